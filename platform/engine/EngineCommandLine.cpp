// Command lines: a program, switches ("--name" or "--name=value", in order of appearance) and
// arguments. A lone "--" ends the switches; everything after it is an argument.
#include "platform/engine/EngineCommandLine.h"

#include <mutex>
#include <utility>
#include <vector>

namespace tmx::engine {

namespace {

// Names are unique and held without their dashes; a switch without a value has an empty string as
// its value.
struct CommandLineData {
  std::u16string program;
  // A vector and not a map, because the order of appearance has to survive into Argv and
  // get_switches.
  std::vector<std::pair<std::u16string, std::u16string>> switches;
  std::vector<std::u16string> arguments;
};

bool StartsWith(const std::u16string& s, const std::u16string& prefix) {
  return s.size() >= prefix.size() && s.compare(0, prefix.size(), prefix) == 0;
}

// A repeated name takes the new value but keeps its first place: `--a=1 --b --a=2` ends as a=2, b.
void AddSwitch(CommandLineData& d, const std::u16string& name, const std::u16string& value) {
  for (auto& sw : d.switches) {
    if (sw.first == name) {
      sw.second = value;
      return;
    }
  }
  d.switches.emplace_back(name, value);
}

// A switch name as the engine keeps it: without its leading "--" (or "-").
std::u16string SwitchName(const std::u16string& name) {
  // The longer prefix is tried first; the other way round, "--lang" would come out as "-lang".
  if (StartsWith(name, u"--")) return name.substr(2);
  if (StartsWith(name, u"-")) return name.substr(1);
  return name;
}

// Parses one token after the program; returns false once "--" was seen (the rest are arguments).
bool ParseToken(CommandLineData& d, const std::u16string& token, bool switches_allowed) {
  // Just the first "--" is dropped. Once switches are off, a further "--" falls through to the
  // last branch and is kept as an argument.
  if (switches_allowed && token == u"--") return false;
  std::u16string body;
  // "--lang=en" leaves the body "lang=en" and "-v" leaves "v". A lone "-" and an empty token match
  // neither form and become arguments.
  if (switches_allowed && StartsWith(token, u"--") && token.size() > 2) {
    body = token.substr(2);
  } else if (switches_allowed && token.size() > 1 && token[0] == u'-' && token[1] != u'-') {
    body = token.substr(1);
  } else {
    d.arguments.push_back(token);
    // Passes the flag on unchanged, so an argument does not end the switches: in `app file --v`, v
    // is still a switch.
    return switches_allowed;
  }
  // The first "=" divides, so "a=b=c" gives the name a and the value "b=c". "a=" gives an empty
  // value and is held just like plain "a".
  auto eq = body.find(u'=');
  if (eq == std::u16string::npos) {
    AddSwitch(d, body, {});
  } else {
    AddSwitch(d, body.substr(0, eq), body.substr(eq + 1));
  }
  return true;
}

// Replaces the old contents, program included, even when there are no tokens. The first token is
// the program whatever it looks like, so a "--x" in that place is not a switch.
void ParseTokens(CommandLineData& d, const std::vector<std::u16string>& tokens) {
  d = CommandLineData{};
  if (tokens.empty()) return;
  d.program = tokens[0];
  bool switches_allowed = true;
  for (size_t i = 1; i < tokens.size(); ++i) switches_allowed = ParseToken(d, tokens[i], switches_allowed);
}

// Splits a command-line string on blanks, honouring double quotes.
std::vector<std::u16string> SplitCommandLine(const std::u16string& text) {
  std::vector<std::u16string> tokens;
  std::u16string current;
  bool quoted = false;
  // Tells an empty quoted token from no token: `a "" b` gives three tokens, the middle one empty,
  // while two blanks in a row add none.
  bool has_token = false;
  for (char16_t c : text) {
    if (c == u'"') {
      // A quote is dropped wherever it stands and only switches the state, so `--x="a b"` becomes
      // the single token `--x=a b`. Without a closing quote, the rest of the text belongs to the
      // current token.
      quoted = !quoted;
      has_token = true;
    } else if ((c == u' ' || c == u'\t') && !quoted) {
      if (has_token) tokens.push_back(current);
      current.clear();
      has_token = false;
    } else {
      current.push_back(c);
      has_token = true;
    }
  }
  // The last token has no blank after it that would have stored it.
  if (has_token) tokens.push_back(current);
  return tokens;
}

// The whole token is wrapped, so `--x=a b` is written as `"--x=a b"`, which SplitCommandLine reads
// back as one token.
std::u16string Quoted(const std::u16string& s) {
  if (s.find_first_of(u" \t") == std::u16string::npos) return s;
  return u"\"" + s + u"\"";
}

// Puts all switches before the arguments, even when they were mixed in the input: `app file --v`
// comes out as `app --v file`.
std::vector<std::u16string> Argv(const CommandLineData& d) {
  std::vector<std::u16string> argv{d.program};
  for (auto& [name, value] : d.switches)
    argv.push_back(value.empty() ? u"--" + name : u"--" + name + u"=" + value);
  if (!d.arguments.empty()) {
    // An argument that starts with a dash would turn into a switch when the tokens are parsed
    // again, so "--" then goes before all arguments: program app with the argument -n gives app,
    // --, -n.
    bool needs_terminator = false;
    for (auto& arg : d.arguments) needs_terminator |= !arg.empty() && arg[0] == u'-';
    if (needs_terminator) argv.push_back(u"--");
  }
  for (auto& arg : d.arguments) argv.push_back(arg);
  return argv;
}

// The program's calls read through Data(), a copy taken under the lock, and write through
// Change(), which holds the lock for the whole change. A reader sees the line before or after a
// change, not halfway through one.
class CommandLineImpl : public ApiObject<cef_command_line_t> {
 public:
  explicit CommandLineImpl(bool read_only) : read_only_(read_only) {
    using C = cef_command_line_t;
    C* a = Api();
    a->is_valid = Catching([](C* self) -> int { return Me(self) ? 1 : 0; });
    a->is_read_only = Catching([](C* self) -> int {
      auto* me = Me(self);
      return me && me->read_only_ ? 1 : 0;
    });
    a->copy = Catching([](C* self) -> C* {
      return Guarded("cef_command_line_t.copy", static_cast<C*>(nullptr), [&]() -> C* {
        auto* me = Me(self);
        if (!me) return nullptr;
        // The copy is writable even when it is taken from the read-only global line. Nobody else
        // holds it yet, so its data_ is set without its lock.
        auto* copy = new CommandLineImpl(false);
        copy->data_ = me->Data();
        return copy->Api();
      });
    });
    a->init_from_argv = Catching([](C* self, int argc, const char* const* argv) {
      Change(self, [&](CommandLineData& d) {
        std::vector<std::u16string> tokens;
        // A null argv gives no tokens and so an empty line. A null entry becomes an empty token,
        // which keeps the later ones in their places.
        for (int i = 0; argv && i < argc; ++i) tokens.push_back(FromUtf8(argv[i] ? argv[i] : ""));
        ParseTokens(d, tokens);
      });
    });
    a->init_from_string = Catching([](C* self, const cef_string_t* command_line) {
      Change(self, [&](CommandLineData& d) { ParseTokens(d, SplitCommandLine(ToU16(command_line))); });
    });
    // The program stays; switches and arguments go.
    a->reset = Catching([](C* self) {
      Change(self, [](CommandLineData& d) {
        d.switches.clear();
        d.arguments.clear();
      });
    });
    a->get_argv = Catching([](C* self, cef_string_list_t argv) {
      GuardedVoid("cef_command_line_t.get_argv", [&] {
        auto* me = Me(self);
        if (!me) return;
        // The token list lives until the loop ends, so the views into its strings stay valid while
        // they are appended.
        for (auto& token : Argv(me->Data())) {
          cef_string_t v = View(token);
          cef_string_list_append(argv, &v);
        }
      });
    });
    a->get_command_line_string = Catching([](C* self) -> cef_string_userfree_t {
      return Guarded("cef_command_line_t.get_command_line_string",
                     static_cast<cef_string_userfree_t>(nullptr), [&]() -> cef_string_userfree_t {
                       auto* me = Me(self);
                       if (!me) return nullptr;
                       std::u16string text;
                       for (auto& token : Argv(me->Data())) {
                         if (!text.empty()) text += u" ";
                         text += Quoted(token);
                       }
                       return NewUserFree(text, true);
                     });
    });
    a->get_program = Catching([](C* self) -> cef_string_userfree_t {
      auto* me = Me(self);
      return me ? NewUserFree(me->Data().program, true) : nullptr;
    });
    a->set_program = Catching([](C* self, const cef_string_t* program) {
      Change(self, [&](CommandLineData& d) { d.program = ToU16(program); });
    });
    a->has_switches = Catching([](C* self) -> int {
      auto* me = Me(self);
      return me && !me->Data().switches.empty() ? 1 : 0;
    });
    a->has_switch = Catching([](C* self, const cef_string_t* name) -> int {
      auto* me = Me(self);
      if (!me) return 0;
      std::u16string n = ToU16(name);
      // The name has to be in its stored form, without dashes and in the same case. Data() returns
      // a temporary, but the loop binds to a member of it, which keeps the whole copy alive until
      // the loop ends.
      for (auto& sw : me->Data().switches) {
        if (sw.first == n) return 1;
      }
      return 0;
    });
    a->get_switch_value = Catching([](C* self, const cef_string_t* name) -> cef_string_userfree_t {
      return Guarded("cef_command_line_t.get_switch_value", static_cast<cef_string_userfree_t>(nullptr),
                     [&]() -> cef_string_userfree_t {
                       auto* me = Me(self);
                       if (!me) return nullptr;
                       std::u16string n = ToU16(name);
                       for (auto& sw : me->Data().switches) {
                         if (sw.first == n) return NewUserFree(sw.second, true);
                       }
                       return nullptr;
                     });
    });
    a->get_switches = Catching([](C* self, cef_string_map_t switches) {
      GuardedVoid("cef_command_line_t.get_switches", [&] {
        auto* me = Me(self);
        if (!me) return;
        for (auto& [name, value] : me->Data().switches) {
          cef_string_t k = View(name);
          cef_string_t v = View(value);
          cef_string_map_append(switches, &k, &v);
        }
      });
    });
    a->append_switch = Catching([](C* self, const cef_string_t* name) {
      // With the dashes taken off, "--lang" and "lang" reach the same entry. The empty value
      // replaces an earlier one: after lang=en, appending lang clears "en".
      Change(self, [&](CommandLineData& d) { AddSwitch(d, SwitchName(ToU16(name)), {}); });
    });
    a->append_switch_with_value = Catching([](C* self, const cef_string_t* name, const cef_string_t* value) {
      Change(self, [&](CommandLineData& d) { AddSwitch(d, SwitchName(ToU16(name)), ToU16(value)); });
    });
    a->has_arguments = Catching([](C* self) -> int {
      auto* me = Me(self);
      return me && !me->Data().arguments.empty() ? 1 : 0;
    });
    a->get_arguments = Catching([](C* self, cef_string_list_t arguments) {
      GuardedVoid("cef_command_line_t.get_arguments", [&] {
        auto* me = Me(self);
        if (!me) return;
        for (auto& arg : me->Data().arguments) {
          cef_string_t v = View(arg);
          cef_string_list_append(arguments, &v);
        }
      });
    });
    a->append_argument = Catching([](C* self, const cef_string_t* argument) {
      // Nothing is parsed here: text that starts with a dash stays an argument, and Argv writes
      // the "--" that protects it.
      Change(self, [&](CommandLineData& d) { d.arguments.push_back(ToU16(argument)); });
    });
    a->prepend_wrapper = Catching([](C* self, const cef_string_t* wrapper) {
      Change(self, [&](CommandLineData& d) {
        std::vector<std::u16string> parts = SplitCommandLine(ToU16(wrapper));
        // A wrapper that is empty or just blanks leaves the line as it was.
        if (parts.empty()) return;
        // The wrapper's first word becomes the program; its other words and the old program lead the
        // arguments.
        CommandLineData rebuilt;
        // Built aside, because the old program, switches and arguments in `d` are still read while
        // the new line is filled.
        rebuilt.program = parts[0];
        rebuilt.switches = d.switches;
        rebuilt.arguments.assign(parts.begin() + 1, parts.end());
        rebuilt.arguments.push_back(d.program);
        for (auto& arg : d.arguments) rebuilt.arguments.push_back(arg);
        d = std::move(rebuilt);
      });
    });
  }

  // Returns a copy, so the lock is free while the caller walks it or calls out.
  CommandLineData Data() {
    std::lock_guard lock(mutex_);
    return data_;
  }

  static CommandLineImpl* Me(cef_command_line_t* self) { return From<CommandLineImpl>(self); }

  // Does nothing on a read-only line. `change` runs with mutex_ held, and std::mutex is not
  // recursive, so it must not call Data() or Change() on the same object.
  template <class F>
  static void Change(cef_command_line_t* self, F&& change) {
    GuardedVoid("cef_command_line_t", [&] {
      auto* me = Me(self);
      if (!me || me->read_only_) return;
      std::lock_guard lock(me->mutex_);
      change(me->data_);
    });
  }

  std::mutex mutex_;
  CommandLineData data_;
  // Atomic because the functions for the global line set it without taking mutex_, while other
  // threads may be testing it in Change.
  std::atomic<bool> read_only_;
};

// A static inside a function is made on first use, so the global line can be asked for before this
// file's own statics are initialised.
std::mutex& GlobalMutex() {
  static std::mutex m;
  return m;
}
CommandLineImpl*& GlobalLine() {
  static CommandLineImpl* line = nullptr;
  return line;
}

// The global command line goes with the library when the program never shut the engine down.
// What the release needs is made first, so that it is still there when this object goes.
struct GlobalLineCleanup {
  // Statics are destroyed in the reverse order of their construction, so touching these here makes
  // them outlast this object.
  GlobalLineCleanup() {
    GlobalMutex();
    GlobalLine();
    GlobalStats();
  }
  ~GlobalLineCleanup() { ReleaseGlobalCommandLine(); }
} global_line_cleanup;

}  // namespace

// The line is made on the first request and is empty until InitGlobalCommandLine fills it. One
// lock covers finding it and taking the reference, so ReleaseGlobalCommandLine on another thread
// cannot delete it in between.
cef_command_line_t* GlobalCommandLine() {
  std::lock_guard lock(GlobalMutex());
  CommandLineImpl*& line = GlobalLine();
  if (!line) line = new CommandLineImpl(true);
  return line->Out();
}

// Opens the line just for the parse, since Change refuses a read-only one. It ends read-only
// whatever it was before, so SetGlobalCommandLineWritable(true) has to come after this call.
void InitGlobalCommandLine(int argc, char** argv) {
  cef_command_line_t* line = GlobalCommandLine();
  auto* impl = ApiObject<cef_command_line_t>::From<CommandLineImpl>(line);
  impl->read_only_ = false;
  line->init_from_argv(line, argc, argv);
  impl->read_only_ = true;
  ReleaseStruct(line);
}

// Pointers to the global line that the program already holds are affected too, because the flag
// belongs to the one shared object.
void SetGlobalCommandLineWritable(bool writable) {
  cef_command_line_t* line = GlobalCommandLine();
  ApiObject<cef_command_line_t>::From<CommandLineImpl>(line)->read_only_ = !writable;
  ReleaseStruct(line);
}

// Drops the engine's own reference; others who hold one keep the old object. With the pointer
// cleared, a second call does nothing, and a later GlobalCommandLine() starts a new, empty line.
void ReleaseGlobalCommandLine() {
  std::lock_guard lock(GlobalMutex());
  CommandLineImpl*& line = GlobalLine();
  if (line) line->Release();
  line = nullptr;
}

// `present` tells a switch without a value from one that is absent. The text is copied out of `v`
// before `v` is freed, and `hold` gives the line back on return.
std::u16string GlobalSwitchValue(const std::u16string& name, bool* present) {
  cef_command_line_t* line = GlobalCommandLine();
  Adopt<cef_command_line_t> hold(line);
  cef_string_t n = View(name);
  if (present) *present = line->has_switch(line, &n) != 0;
  cef_string_userfree_t v = line->get_switch_value(line, &n);
  std::u16string value = ToU16(v);
  cef_string_userfree_utf16_free(v);
  return value;
}

// Converts a copy of the switches, so later changes to the line do not show in the result.
std::vector<std::pair<std::string, std::string>> GlobalSwitches() {
  cef_command_line_t* line = GlobalCommandLine();
  auto* impl = ApiObject<cef_command_line_t>::From<CommandLineImpl>(line);
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [name, value] : impl->Data().switches) out.emplace_back(ToUtf8(name), ToUtf8(value));
  ReleaseStruct(line);
  return out;
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

// The new line is empty and writable, unlike the global one, and its reference belongs to the
// caller.
CEF_EXPORT cef_command_line_t* cef_command_line_create(void) {
  return Guarded("cef_command_line_create", static_cast<cef_command_line_t*>(nullptr),
                 [] { return (new CommandLineImpl(false))->Api(); });
}

CEF_EXPORT cef_command_line_t* cef_command_line_get_global(void) {
  return Guarded("cef_command_line_get_global", static_cast<cef_command_line_t*>(nullptr),
                 [] { return GlobalCommandLine(); });
}

}  // extern "C"
