// A scripted stand-in for the child browser on the DevTools pipe: it reads commands on fd 3 and writes
// messages on fd 4 (each ended by a NUL byte), step by step as its arguments say:
//   read            reads one command and keeps its id (@ID@ in what is sent next stands for it)
//   send TEXT       sends TEXT as one message
//   answer-all      answers every command that follows with an empty result, until the pipe closes
//   console BYTES   sends a console event whose text is BYTES long
//   console-many COUNT BYTES   sends COUNT such events
//   values-many COUNT VALUES  sends COUNT console events whose arguments are VALUES numbers of one digit
//   huge-drag BYTES sends a drag of the page of session "S1" whose text is BYTES long
//   items-drag COUNT  sends a drag of the page of session "S1" of COUNT items of one character of text
//   huge-reply BYTES  answers the command read last with a result holding a text BYTES long
//   nest DEPTH      sends a console event whose arrays and objects nest DEPTH levels deep
//   nest-reply DEPTH  answers the command read last with a result nesting DEPTH levels deep
//   brackets COUNT  sends a console event whose text is a quote and COUNT opening brackets
//   flood           sends bytes and never ends the message
//   stall           reads nothing more, and never ends by itself
//   busy MS         works the processor for MS milliseconds, reading and writing nothing (a browser
//                   building a long message)
//   busy-child MS   has a child process of its own work the processor for MS milliseconds, and waits
//                   for it (a browser whose renderer builds a page's drag)
//   starved-child MS
//                   the same, its child at the lowest priority on one processor beside a process outside
//                   the peer's tree working there as long (a renderer that a busy machine gives next to
//                   no processor time)
//   close-replies   closes its end of the messages' pipe (and lives on)
//   print TEXT      writes TEXT and a new line to its standard output
// After the last step it reads what comes until the command pipe closes, then ends, as the browser does.
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr int kCommands = 3;
constexpr int kReplies = 4;

bool ReadCommand(std::string& command) {
  command.clear();
  char c;
  while (true) {
    const ssize_t n = ::read(kCommands, &c, 1);
    if (n <= 0) return false;
    if (c == '\0') return true;
    command.push_back(c);
  }
}

std::string ConsoleEvent(const std::string& text) {
  return "{\"method\":\"Runtime.consoleAPICalled\",\"params\":{\"text\":\"" + text + "\"}}";
}

// `depth` levels in all: the message's object, its params, their args, and arrays within.
std::string NestedEvent(size_t depth) {
  const size_t arrays = depth > 3 ? depth - 3 : 0;
  return "{\"method\":\"Runtime.consoleAPICalled\",\"params\":{\"text\":\"deep\",\"args\":[" +
         std::string(arrays, '[') + std::string(arrays, ']') + "]}}";
}

// The same in a reply: the message's object, its result, and arrays within.
std::string NestedReply(size_t depth) {
  const size_t arrays = depth > 2 ? depth - 2 : 0;
  return "{\"id\":@ID@,\"result\":{\"value\":" + std::string(arrays, '[') + std::string(arrays, ']') + "}}";
}

size_t Number(const char* text) {
  return std::strtoul(text, nullptr, 10);
}

std::string IdOf(const std::string& command) {
  const size_t at = command.find("\"id\":");
  if (at == std::string::npos) return "0";
  size_t end = at + 5;
  while (end < command.size() && (std::isdigit(static_cast<unsigned char>(command[end])) != 0)) ++end;
  return command.substr(at + 5, end - at - 5);
}

bool WriteAll(const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(kReplies, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

bool SendMessage(std::string text, const std::string& id) {
  for (size_t at; (at = text.find("@ID@")) != std::string::npos;) text.replace(at, 4, id);
  text.push_back('\0');
  return WriteAll(text);
}

// Works the processor for `ms` milliseconds.
void Work(size_t ms) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  volatile unsigned long work = 0;
  while (std::chrono::steady_clock::now() < until)
    for (int n = 0; n < 100000; ++n) work = work + static_cast<unsigned long>(n);
}

}  // namespace

int main(int argc, char** argv) {
  std::string id = "0", command;
  for (int k = 1; k < argc; ++k) {
    const std::string step = argv[k];
    if (step == "read") {
      if (!ReadCommand(command)) return 0;
      id = IdOf(command);
    } else if (step == "send" && k + 1 < argc) {
      SendMessage(argv[++k], id);
    } else if (step == "answer-all") {
      while (ReadCommand(command)) SendMessage("{\"id\":" + IdOf(command) + ",\"result\":{}}", id);
      return 0;
    } else if (step == "console" && k + 1 < argc) {
      SendMessage(ConsoleEvent(std::string(Number(argv[++k]), 'c')), id);
    } else if (step == "console-many" && k + 2 < argc) {
      const size_t count = Number(argv[++k]);
      const std::string event = ConsoleEvent(std::string(Number(argv[++k]), 'c'));
      for (size_t n = 0; n < count; ++n)
        if (!SendMessage(event, id)) return 0;
    } else if (step == "values-many" && k + 2 < argc) {
      const size_t count = Number(argv[++k]);
      std::string values(2 * Number(argv[++k]), '0');
      for (size_t at = 1; at < values.size(); at += 2) values[at] = ',';
      values.pop_back();
      const std::string event =
          "{\"method\":\"Runtime.consoleAPICalled\",\"params\":{\"text\":\"v\",\"args\":[" + values + "]}}";
      for (size_t n = 0; n < count; ++n)
        if (!SendMessage(event, id)) return 0;
    } else if (step == "huge-drag" && k + 1 < argc) {
      SendMessage("{\"method\":\"Input.dragIntercepted\",\"params\":{\"data\":{\"items\":[{\"mimeType\":"
                  "\"text/plain\",\"data\":\"" + std::string(Number(argv[++k]), 'c') +
                      "\"}],\"dragOperationsMask\":-1}},\"sessionId\":\"S1\"}",
                  id);
    } else if (step == "items-drag" && k + 1 < argc) {
      const std::string item = "{\"mimeType\":\"text/plain\",\"data\":\"c\"}";
      std::string items;
      for (size_t n = Number(argv[++k]); n > 0; --n) items += (items.empty() ? "" : ",") + item;
      SendMessage("{\"method\":\"Input.dragIntercepted\",\"params\":{\"data\":{\"items\":[" + items +
                      "],\"dragOperationsMask\":-1}},\"sessionId\":\"S1\"}",
                  id);
    } else if (step == "huge-reply" && k + 1 < argc) {
      SendMessage("{\"id\":@ID@,\"result\":{\"value\":\"" + std::string(Number(argv[++k]), 'c') + "\"}}", id);
    } else if (step == "nest" && k + 1 < argc) {
      SendMessage(NestedEvent(Number(argv[++k])), id);
    } else if (step == "nest-reply" && k + 1 < argc) {
      SendMessage(NestedReply(Number(argv[++k])), id);
    } else if (step == "brackets" && k + 1 < argc) {
      SendMessage(ConsoleEvent("\\\"" + std::string(Number(argv[++k]), '[')), id);
    } else if (step == "flood") {
      const std::string bytes(1 << 16, 'x');
      while (WriteAll(bytes)) {
      }
      return 0;
    } else if (step == "close-replies") {
      ::close(kReplies);
    } else if (step == "stall") {
      while (true) ::pause();
    } else if (step == "busy" && k + 1 < argc) {
      Work(Number(argv[++k]));
    } else if (step == "busy-child" && k + 1 < argc) {
      const size_t ms = Number(argv[++k]);
      const pid_t child = ::fork();
      if (child == 0) {
        Work(ms);
        ::_exit(0);
      }
      if (child > 0) ::waitpid(child, nullptr, 0);
    } else if (step == "starved-child" && k + 1 < argc) {
      const size_t ms = Number(argv[++k]);
      cpu_set_t here;
      CPU_ZERO(&here);
      CPU_SET(::sched_getcpu(), &here);
      // The rival leaves the tree at once: its parent ends before it works, so it is nobody's below us.
      const pid_t parent_of_rival = ::fork();
      if (parent_of_rival == 0) {
        if (::fork() == 0) {
          ::sched_setaffinity(0, sizeof here, &here);
          Work(ms);
        }
        ::_exit(0);
      }
      if (parent_of_rival > 0) ::waitpid(parent_of_rival, nullptr, 0);
      const pid_t child = ::fork();
      if (child == 0) {
        ::sched_setaffinity(0, sizeof here, &here);
        ::setpriority(PRIO_PROCESS, 0, 19);
        Work(ms);
        ::_exit(0);
      }
      if (child > 0) ::waitpid(child, nullptr, 0);
    } else if (step == "print" && k + 1 < argc) {
      std::printf("%s\n", argv[++k]);
      std::fflush(stdout);
    }
  }
  while (ReadCommand(command)) {
  }
  return 0;
}
