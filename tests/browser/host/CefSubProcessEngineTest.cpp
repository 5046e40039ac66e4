// The executable as the engine starts it: with "--type=renderer" it runs the
// engine's sub-process to its end, exits with the engine's exit code and
// never initialises the engine (so no window can be made); without the switch
// it becomes the browser process.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "browser/host/CefApplicationCore.h"

namespace tmx {
namespace {

struct ProbeRun {
  int exitCode = -1;
  std::string output;
};

// Runs the probe with the arguments, the environment settings (a prefix of "NAME=value " pairs)
// given, and standard error joined to its output.
ProbeRun RunProbe(const std::string& aArguments, const std::string& aEnvironment = "") {
  ProbeRun run;
  const std::string command = aEnvironment + TMX_SUBPROCESS_PROBE + " " + aArguments + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = ::pclose(pipe);
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  return run;
}

std::string StatusLine(TCefAplicationStatus aStatus, TCefProcessType aType) {
  return "status=" + std::to_string(aStatus) + " type=" + std::to_string(aType) + "\n";
}

TEST(CefSubProcessTest, RendererRunsToItsEndWithoutInitialisingTheEngine) {
  const ProbeRun run = RunProbe("--type=renderer --lang=pt-BR");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(StatusLine(asLoaded, ptRenderer)), std::string::npos) << run.output;
}

TEST(CefSubProcessTest, SubProcessEndsWithTheEnginesExitCode) {
  const ProbeRun run = RunProbe("--type=gpu-process", "TMX_FAKE_SUBPROCESS_EXIT_CODE=7 ");
  EXPECT_EQ(run.exitCode, 7) << run.output;
  EXPECT_NE(run.output.find(StatusLine(asLoaded, ptGPU)), std::string::npos) << run.output;
}

TEST(CefSubProcessTest, UnknownProcessTypeAlsoEndsWithTheEngine) {
  const ProbeRun run = RunProbe("--type=ppapi");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_NE(run.output.find(StatusLine(asLoaded, ptOther)), std::string::npos) << run.output;
}

TEST(CefSubProcessTest, WithoutTheSwitchTheProgramIsTheBrowserProcess) {
  const ProbeRun run = RunProbe("");
  EXPECT_EQ(run.exitCode, 3) << run.output;
  EXPECT_NE(run.output.find(StatusLine(asInitialized, ptBrowser)), std::string::npos) << run.output;
}

}  // namespace
}  // namespace tmx
