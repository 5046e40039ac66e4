// The process's own command line (read-only for the program, as the engine's is).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

// The global command line, with one reference for the caller.
cef_command_line_t* GlobalCommandLine();
void InitGlobalCommandLine(int argc, char** argv);
// Writable only while the application may add its switches (before initialisation).
void SetGlobalCommandLineWritable(bool writable);
void ReleaseGlobalCommandLine();
std::u16string GlobalSwitchValue(const std::u16string& name, bool* present = nullptr);
std::vector<std::pair<std::string, std::string>> GlobalSwitches();

}  // namespace tmx::engine
