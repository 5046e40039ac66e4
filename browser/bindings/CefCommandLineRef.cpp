/*
 * Passes calls on to an engine command line through the function pointers of its C structure and
 * turns the results into the program's own types. Raw structures from the engine go through
 * UnWrap, while the instance methods work on the pointer from CommandLine(), which is also passed
 * as the structure's self argument. Text goes in through a CefStringView and comes back through
 * CefStringFreeAndGet. Lists and switch maps are filled by the engine in a container created here,
 * then read out; both forms of GetSwitches share ReadSwitches for that.
 */
#include "browser/bindings/CefCommandLineRef.h"

#include "browser/bindings/CefStringList.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"

namespace tmx {

// The structure must be the reference-counted base followed by 20 pointers, matching the 20 engine
// functions called through CommandLine() below. With 8-byte pointers that is 160 bytes after the
// base. A CEF header that adds or drops an entry stops the build here.
static_assert(sizeof(cef_command_line_t) == sizeof(cef_base_ref_counted_t) + 20 * sizeof(void*));

Ref<ICefCommandLine> TCefCommandLineRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefCommandLineRef, ICefCommandLine>(aData);
}

Ref<ICefCommandLine> TCefCommandLineRef::New() {
  // The create function lives in the engine library, so it must not be called before that is
  // loaded; callers have to expect null.
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_command_line_create());
}

Ref<ICefCommandLine> TCefCommandLineRef::Global() {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_command_line_get_global());
}

bool TCefCommandLineRef::IsValid() {
  // The C interface answers with an int, so any non-zero value counts as true; the other yes/no
  // queries convert in the same way.
  return CommandLine()->is_valid(CommandLine()) != 0;
}
bool TCefCommandLineRef::IsReadOnly() {
  return CommandLine()->is_read_only(CommandLine()) != 0;
}
Ref<ICefCommandLine> TCefCommandLineRef::Copy() {
  return UnWrap(CommandLine()->copy(CommandLine()));
}

void TCefCommandLineRef::InitFromArgv(int aArgc, const char* const* aArgv) {
  CommandLine()->init_from_argv(CommandLine(), aArgc, aArgv);
}

void TCefCommandLineRef::InitFromString(const std::string& aCommandLine) {
  // A named local keeps the view alive until the engine call has returned.
  const CefStringView commandLine(aCommandLine);
  CommandLine()->init_from_string(CommandLine(), commandLine);
}

void TCefCommandLineRef::Reset() {
  CommandLine()->reset(CommandLine());
}

std::string TCefCommandLineRef::GetCommandLineString() {
  // The engine returns a string that the caller has to free, so it goes straight into the helper
  // and the raw pointer is not kept.
  return CefStringFreeAndGet(CommandLine()->get_command_line_string(CommandLine()));
}

void TCefCommandLineRef::GetArgv(TStrings* aArgs) {
  if (aArgs == nullptr) return;
  // The engine writes into the list behind the handle, so the list has to exist before the call
  // and stay alive until its entries are copied out.
  Ref<ICefStringList> args = MakeRef<TCefStringListOwn>();
  CommandLine()->get_argv(CommandLine(), args->GetHandle());
  args->CopyToStrings(aArgs);
}

std::string TCefCommandLineRef::GetProgram() {
  return CefStringFreeAndGet(CommandLine()->get_program(CommandLine()));
}

void TCefCommandLineRef::SetProgram(const std::string& aProg) {
  const CefStringView prog(aProg);
  CommandLine()->set_program(CommandLine(), prog);
}

bool TCefCommandLineRef::HasSwitches() {
  return CommandLine()->has_switches(CommandLine()) != 0;
}

bool TCefCommandLineRef::HasSwitch(const std::string& aName) {
  const CefStringView name(aName);
  return CommandLine()->has_switch(CommandLine(), name) != 0;
}

std::string TCefCommandLineRef::GetSwitchValue(const std::string& aName) {
  const CefStringView name(aName);
  // An empty result can mean a switch without a value or a switch that is absent; HasSwitch tells
  // the two apart.
  return CefStringFreeAndGet(CommandLine()->get_switch_value(CommandLine(), name));
}

Ref<ICefStringMap> TCefCommandLineRef::ReadSwitches() {
  Ref<ICefStringMap> switches = MakeRef<TCefStringMapOwn>();
  CommandLine()->get_switches(CommandLine(), switches->GetHandle());
  return switches;
}

bool TCefCommandLineRef::GetSwitches(TStrings* aSwitches) {
  if (aSwitches == nullptr) return false;
  try {
    const Ref<ICefStringMap> switches = ReadSwitches();
    const std::size_t count = switches->GetSize();
    // Entries are added to what the list already holds, as it is not cleared here. With "=" as
    // separator, key "lang" and value "de" give "lang=de", while key "mute" with an empty value
    // gives just "mute". A pair with both parts empty adds no line.
    for (std::size_t i = 0; i < count; ++i) {
      const std::string key = switches->GetKey(i);
      const std::string value = switches->GetValue(i);
      if (!key.empty() && !value.empty())
        aSwitches->Add(key + aSwitches->NameValueSeparator() + value);
      else if (!key.empty())
        aSwitches->Add(key);
      else if (!value.empty())
        aSwitches->Add(value);
    }
    // The result reflects the size of the map, not the number of lines added.
    return count > 0;
  } catch (const Exception& e) {
    // The handler decides: true rethrows the exception, false ends in the plain false below. Lines
    // added before the failure stay in the caller's list.
    if (CustomExceptionHandler("TCefCommandLineRef.GetSwitches", e)) throw;
  }
  return false;
}

bool TCefCommandLineRef::GetSwitches(TStringList* aSwitchKeys, TStringList* aSwitchValues) {
  if (aSwitchKeys == nullptr || aSwitchValues == nullptr) return false;
  try {
    const Ref<ICefStringMap> switches = ReadSwitches();
    const std::size_t count = switches->GetSize();
    for (std::size_t i = 0; i < count; ++i) {
      // Both lists grow by one entry per switch, even for an empty value, so that equal positions
      // belong together. This holds for the whole lists only if they had the same length on entry.
      aSwitchKeys->Add(switches->GetKey(i));
      aSwitchValues->Add(switches->GetValue(i));
    }
    return count > 0;
  } catch (const Exception& e) {
    if (CustomExceptionHandler("TCefCommandLineRef.GetSwitches", e)) throw;
  }
  return false;
}

void TCefCommandLineRef::AppendSwitch(const std::string& aName) {
  const CefStringView name(aName);
  CommandLine()->append_switch(CommandLine(), name);
}

void TCefCommandLineRef::AppendSwitchWithValue(const std::string& aName, const std::string& aValue) {
  const CefStringView name(aName);
  const CefStringView value(aValue);
  CommandLine()->append_switch_with_value(CommandLine(), name, value);
}

bool TCefCommandLineRef::HasArguments() {
  return CommandLine()->has_arguments(CommandLine()) != 0;
}

void TCefCommandLineRef::GetArguments(TStrings* aArguments) {
  if (aArguments == nullptr) return;
  Ref<ICefStringList> arguments = MakeRef<TCefStringListOwn>();
  CommandLine()->get_arguments(CommandLine(), arguments->GetHandle());
  arguments->CopyToStrings(aArguments);
}

void TCefCommandLineRef::AppendArgument(const std::string& aArgument) {
  const CefStringView argument(aArgument);
  CommandLine()->append_argument(CommandLine(), argument);
}

void TCefCommandLineRef::PrependWrapper(const std::string& aWrapper) {
  const CefStringView wrapper(aWrapper);
  CommandLine()->prepend_wrapper(CommandLine(), wrapper);
}

}  // namespace tmx
