// The engine start through the fake back end: the settings record and the
// browser process's command line built from the application object's
// options, the merge of switches into an engine command line, and a failed
// process run that must not initialise the engine.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "browser/bindings/CefApp.h"
#include "browser/bindings/CefCommandLineRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"

namespace tmx {
namespace {

// Follows the application object's options until they reach the engine, as fields of the settings
// record and as switches on the command line. StartMainProcess covers the whole path of file
// check, library load, process run and initialisation, while the merge tests only load the library
// and call Internal_OnBeforeCommandLineProcessing themselves. MakeApp gives the common ground,
// with no dialogs and no file check, so a test that needs the check turns it on. FakeFlush tells
// from outside whether the engine is running, which is how the failure tests prove that
// initialisation was not reached.
std::unique_ptr<TCefApplicationCore> MakeApp() {
  auto app = std::make_unique<TCefApplicationCore>();
  app->SetShowMessageDlg(false);
  app->SetCheckCEFFiles(false);
  app->SetFrameworkDirPath(TMX_FAKE_ENGINE_DIR);
  return app;
}

// The fake's wait for its UI thread; 0 when the engine is not running.
int FakeFlush() {
  // RTLD_NOLOAD finds the library only if it is already in the process, so asking never loads it.
  // Not loaded and loaded but not running both give 0; a running engine gives 1.
  void* library = ::dlopen((std::string(TMX_FAKE_ENGINE_DIR) + "/libcef.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (library == nullptr) return 0;
  auto flush = reinterpret_cast<int (*)()>(::dlsym(library, "tmx_fake_flush"));
  const int result = flush != nullptr ? flush() : 0;
  ::dlclose(library);
  return result;
}

std::string Text(const cef_string_t& aRecord) {
  return CefString(&aRecord);
}

// The engine's command line as "name=value" lines, then the arguments.
std::string Describe(const Ref<ICefCommandLine>& aCommandLine) {
  TStringList keys;
  TStringList values;
  TStringList arguments;
  // GetSwitches fills two parallel lists: values[i] belongs to keys[i] and is empty for a switch
  // without a value.
  aCommandLine->GetSwitches(&keys, &values);
  aCommandLine->GetArguments(&arguments);
  std::string text;
  // Every item ends with a space, so the expected texts do too: --keep=1 becomes "keep=1 ", a bare
  // --disable-gpu becomes "disable-gpu " and, in the next loop, an argument becomes "[first] ".
  for (int i = 0; i < keys.Count(); ++i) text += keys[i] + (values[i].empty() ? "" : "=" + values[i]) + " ";
  for (int i = 0; i < arguments.Count(); ++i) text += "[" + arguments[i] + "] ";
  return text;
}

TEST(CefApplicationStartTest, BrowserProcessStartsWithTheSettingsAndSwitchesOfItsOptions) {
  auto app = MakeApp();
  const std::string cache = ::testing::TempDir() + "tmx_start_cache";
  app->SetCache(cache);
  app->SetUserAgent("TestAgent/1.0");
  app->SetLocale("pt-BR");
  app->SetLogSeverity(LOGSEVERITY_WARNING);
  app->SetRemoteDebuggingPort(9333);
  app->SetPersistSessionCookies(true);
  app->SetAcceptLanguageList("pt-BR,pt");
  app->SetMuteAudio(true);
  app->SetEnableFeatures("NetworkService");
  // 1.25 is exact as a float, so it is written back without extra digits; the merge cases show
  // 1.1, which is not.
  app->SetForcedDeviceScaleFactor(1.25f);
  app->AddCustomCommandLine("--lang", "pt-BR");

  ASSERT_TRUE(app->StartMainProcess()) << app->LastErrorMessage();
  EXPECT_EQ(app->Status(), asInitialized);
  EXPECT_FALSE(app->StartMainProcess()) << "a second start does nothing";

  const TCefSettings& settings = app->Settings();
  // The engine's C structures carry their own size, and the record has to state the size of the
  // structure compiled here.
  EXPECT_EQ(settings.size, sizeof(cef_settings_t));
  EXPECT_EQ(settings.no_sandbox, 1);
  EXPECT_EQ(settings.multi_threaded_message_loop, 1);
  EXPECT_EQ(settings.external_message_pump, 0);
  EXPECT_EQ(Text(settings.cache_path), cache);
  EXPECT_EQ(Text(settings.user_agent), "TestAgent/1.0");
  EXPECT_EQ(Text(settings.user_agent_product), "");
  EXPECT_EQ(Text(settings.locale), "pt-BR");
  EXPECT_EQ(settings.log_severity, LOGSEVERITY_WARNING);
  EXPECT_EQ(settings.remote_debugging_port, 9333);
  EXPECT_EQ(settings.persist_session_cookies, 1);
  EXPECT_EQ(Text(settings.accept_language_list), "pt-BR,pt");
  EXPECT_EQ(Text(settings.framework_dir_path), app->FrameworkDirPath());

  const Ref<ICefCommandLine> global = TCefCommandLineRef::Global();
  ASSERT_TRUE(global);
  EXPECT_TRUE(global->HasSwitch("disable-gpu"));
  EXPECT_TRUE(global->HasSwitch("disable-gpu-compositing"));
  EXPECT_FALSE(global->HasSwitch("disable-gpu-shader-disk-cache")) << "a cache folder keeps the shader cache";
  EXPECT_TRUE(global->HasSwitch("mute-audio"));
  EXPECT_EQ(global->GetSwitchValue("enable-features"), "NetworkService");
  EXPECT_EQ(global->GetSwitchValue("force-device-scale-factor"), "1.25");
  EXPECT_EQ(global->GetSwitchValue("lang"), "pt-BR");

  app->ShutDown();
  EXPECT_EQ(app->Status(), asShuttingDown);
  app->ShutDown();  // a second call reaches nothing
  EXPECT_EQ(app->Status(), asShuttingDown);
}

TEST(CefApplicationStartTest, EngineReportsItsContextThroughTheBrowserProcessHandler) {
  auto app = MakeApp();
  EXPECT_EQ(app->ChromeVersion(), "106.0.5249.119");
  bool raised = false;
  app->OnContextInitialized = [&] { raised = true; };
  EXPECT_FALSE(app->GlobalContextInitialized());
  ASSERT_TRUE(app->StartMainProcess());
  // The context notification may come after StartMainProcess has returned. raised is a plain bool,
  // so the wait for the fake's UI thread has to stand before it is read.
  FakeFlush();
  EXPECT_TRUE(app->GlobalContextInitialized());
  EXPECT_TRUE(raised);
}

TEST(CefApplicationStartTest, FailedFileCheckListsTheMissingFilesAndKeepsTheWorkingFolder) {
  auto app = MakeApp();
  app->SetCheckCEFFiles(true);
  app->SetSetCurrentDir(true);
  app->SetBrowserSubprocessPath("/nonexistent/tmx-engine-helper");
  // The working folder is noted because SetSetCurrentDir asks the start to change it; a failed
  // start must leave it as it was.
  const std::filesystem::path before = std::filesystem::current_path();
  ::testing::internal::CaptureStderr();
  // The fake's folder holds the library, which reads no other file; the
  // sub-process executable is missing.
  EXPECT_FALSE(app->StartMainProcess());
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(std::filesystem::current_path(), before);
  EXPECT_EQ(app->Status(), asErrorMissingFiles);
  EXPECT_EQ(app->LastErrorMessage().rfind("CEF binaries missing !\r\n\r\nThe missing files are :\r\n", 0), 0u)
      << app->LastErrorMessage();
  EXPECT_NE(app->LastErrorMessage().find("tmx-engine-helper"), std::string::npos);
  EXPECT_EQ(FakeFlush(), 0) << "the engine was initialised";
}

// The files checked are the ones the library's back end reads: the fake
// reads none, so the Qt WebEngine files, absent from its folder, are not
// demanded and the engine starts.
TEST(CefApplicationStartTest, TheFileCheckDemandsOnlyWhatTheLibrarysBackEndReads) {
  // With the file present the start would succeed even if the check demanded it, and the test
  // would prove nothing.
  ASSERT_FALSE(std::filesystem::exists(std::string(TMX_FAKE_ENGINE_DIR) + "/qtwebengine_resources.pak"));
  auto app = MakeApp();
  app->SetCheckCEFFiles(true);
  ASSERT_TRUE(app->StartMainProcess()) << app->LastErrorMessage();
  EXPECT_EQ(FakeFlush(), 1);
  app->ShutDown();
}

// A handler whose structure cannot be handed over: the engine's process run
// fails inside the program.
class TFailingCefApp : public TCustomCefApp {
 public:
  using TCustomCefApp::TCustomCefApp;
  // The exception rises inside the process run, which catches it, reports the text and leaves exit
  // code -1 instead of letting it out of StartMainProcess.
  void* Wrap() override { throw Exception("no structure"); }
};

class TFailingApplication : public TCefApplicationCore {
 public:
  // The type is forced here so that one test program can play both a renderer and a browser
  // process.
  explicit TFailingApplication(TCefProcessType aType) { SetProcessType(aType); }

 protected:
  Ref<ICefApp> CreateAppHandler() override { return MakeRef<TFailingCefApp>(this); }
};

TEST(CefApplicationStartTest, FailedProcessRunNeverGoesOnToInitialiseTheEngine) {
  // A sub-process whose run failed must end, and so must a browser process.
  for (TCefProcessType type : {ptRenderer, ptBrowser}) {
    TFailingApplication app(type);
    app.SetShowMessageDlg(false);
    app.SetCheckCEFFiles(false);
    app.SetFrameworkDirPath(TMX_FAKE_ENGINE_DIR);
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(app.StartMainProcess()) << type;
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(app.Status(), asErrorExecutingProcess) << type;
    EXPECT_EQ(app.ProcessExitCode(), -1) << type;
    EXPECT_NE(report.find("TCefApplicationCore.ExecuteProcess error : no structure"), std::string::npos)
        << type;
    EXPECT_EQ(FakeFlush(), 0) << "the engine was initialised in process type " << type;
  }
}

// The merge into an engine command line, case by case: the engine's line,
// the options, and the line expected afterwards.
struct MergeCase {
  // Becomes the end of the test's name through the last argument of the instantiation, so it has
  // to be unique and made of letters, digits or underscores.
  const char* name;
  std::vector<const char*> argv;
  std::function<void(TCefApplicationCore&)> options;
  std::string expected;
};

class CefCommandLineMergeTest : public ::testing::TestWithParam<MergeCase> {};

TEST_P(CefCommandLineMergeTest, MergesTheOptionsIntoTheEngineCommandLine) {
  const MergeCase& c = GetParam();
  auto app = MakeApp();
  // The command line is an object of the engine, so the entry points must be resolved before New;
  // the engine itself is not started here.
  ASSERT_TRUE(app->LoadCEFlibrary());
  // A null options means the defaults; calling an empty std::function would throw.
  if (c.options) c.options(*app);
  const Ref<ICefCommandLine> line = TCefCommandLineRef::New();
  line->InitFromArgv(static_cast<int>(c.argv.size()), c.argv.data());
  app->Internal_OnBeforeCommandLineProcessing("", line);
  EXPECT_EQ(Describe(line), c.expected);
  EXPECT_EQ(line->GetProgram(), "prog");
}

// The switches a line gets when no option is set. The last one goes away with a cache folder, and
// the text ends with a space because Describe ends each item so.
const std::string kDefaults = "disable-gpu disable-gpu-compositing disable-gpu-shader-disk-cache ";

// Switches already on the line keep their place and the options' switches follow. Feature names
// compare without case: disabling b takes B out of A,B and leaves enable-features=A, while
// disabling A,B leaves nothing and removes the switch. Enabling X next to Y gives Y,X, the
// engine's own first. The float nearest 1.1 is about 1.100000023841858, which fifteen significant
// digits write as 1.10000002384186.
INSTANTIATE_TEST_SUITE_P(
    Cases, CefCommandLineMergeTest,
    ::testing::Values(MergeCase{"Defaults", {"prog"}, nullptr, kDefaults},
                      MergeCase{"CacheKeepsTheShaderCache",
                                {"prog"},
                                [](TCefApplicationCore& a) { a.SetCache("/tmp/x/cache"); },
                                "disable-gpu disable-gpu-compositing "},
                      MergeCase{"PositionalArgumentsStay",
                                {"prog", "first", "--keep=1", "second"},
                                nullptr,
                                "keep=1 " + kDefaults + "[first] [second] "},
                      MergeCase{"DisabledFeatureLeavesTheEnableSwitch",
                                {"prog", "--enable-features=A,B"},
                                [](TCefApplicationCore& a) { a.SetDisableFeatures("b"); },
                                "enable-features=A " + kDefaults + "disable-features=b "},
                      MergeCase{"AllFeaturesDisabledRemoveTheEnableSwitch",
                                {"prog", "--enable-features=A,B"},
                                [](TCefApplicationCore& a) { a.SetDisableFeatures("A,B"); },
                                kDefaults + "disable-features=A,B "},
                      MergeCase{"EnabledFeaturesAreAppended",
                                {"prog", "--enable-features=Y"},
                                [](TCefApplicationCore& a) { a.SetEnableFeatures("X"); },
                                "enable-features=Y,X " + kDefaults},
                      MergeCase{"CustomSwitchReplacesTheTablesValue",
                                {"prog"},
                                [](TCefApplicationCore& a) {
                                  // The option and the custom entry name the same switch; the
                                  // custom value wins, and the switch appears once.
                                  a.SetMuteAudio(true);
                                  a.AddCustomCommandLine("--mute-audio", "0");
                                },
                                kDefaults + "mute-audio=0 "},
                      MergeCase{"CustomSwitchIsAppended",
                                {"prog"},
                                [](TCefApplicationCore& a) { a.AddCustomCommandLine("--mute-audio", "0"); },
                                kDefaults + "mute-audio=0 "},
                      MergeCase{"ScaleFactorIsWrittenWithAPoint",
                                {"prog"},
                                [](TCefApplicationCore& a) { a.SetForcedDeviceScaleFactor(1.1f); },
                                kDefaults + "force-device-scale-factor=1.10000002384186 "}),
    [](const ::testing::TestParamInfo<MergeCase>& info) { return std::string(info.param.name); });

TEST(CefCommandLineMergeRulesTest, OnlyTheBrowserProcessLineIsMerged) {
  auto app = MakeApp();
  ASSERT_TRUE(app->LoadCEFlibrary());
  const Ref<ICefCommandLine> line = TCefCommandLineRef::New();
  const char* argv[] = {"prog", "--a=1"};
  line->InitFromArgv(2, argv);
  // Not even the default switches are added for another process type: --a=1 comes back as it went
  // in.
  app->Internal_OnBeforeCommandLineProcessing("renderer", line);
  EXPECT_EQ(Describe(line), "a=1 ");
}

}  // namespace
}  // namespace tmx
