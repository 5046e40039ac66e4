// A scripted stand-in for the child browser on the DevTools pipe: it reads commands on fd 3 and writes
// messages on fd 4 (each ended by a NUL byte), step by step as its arguments say:
//   read            reads one command and keeps its id (@ID@ in what is sent next stands for it)
//   send TEXT       sends TEXT as one message
//   answer-all      answers every command that follows with an empty result, until the pipe closes
//   console BYTES   sends a console event whose text is BYTES long
//   flood           sends bytes and never ends the message
//   stall           reads nothing more, and never ends by itself
//   print TEXT      writes TEXT and a new line to its standard output
// After the last step it reads what comes until the command pipe closes, then ends, as the browser does.
#include <unistd.h>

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
      const std::string text(std::strtoul(argv[++k], nullptr, 10), 'c');
      SendMessage("{\"method\":\"Runtime.consoleAPICalled\",\"params\":{\"text\":\"" + text + "\"}}", id);
    } else if (step == "flood") {
      const std::string bytes(1 << 16, 'x');
      while (WriteAll(bytes)) {
      }
      return 0;
    } else if (step == "stall") {
      while (true) ::pause();
    } else if (step == "print" && k + 1 < argc) {
      std::printf("%s\n", argv[++k]);
      std::fflush(stdout);
    }
  }
  while (ReadCommand(command)) {
  }
  return 0;
}
