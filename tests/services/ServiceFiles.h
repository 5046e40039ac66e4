// What the services tests read of files and processes: a file's text, and the processes whose command
// line names a folder of a test's own.
#pragma once

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace tmx::test {

inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The processes whose command line (its words joined by spaces) holds `part`.
inline std::vector<int> ProcessesHolding(const std::string& part) {
  std::vector<int> pids;
  for (const std::filesystem::directory_entry& process : std::filesystem::directory_iterator("/proc")) {
    const std::string pid = process.path().filename();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = ReadFile(process.path() / "cmdline");
    for (char& c : command)
      if (c == '\0') c = ' ';
    if (command.find(part) != std::string::npos) pids.push_back(std::stoi(pid));
  }
  return pids;
}

}  // namespace tmx::test
