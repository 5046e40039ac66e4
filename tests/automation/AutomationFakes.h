// Test doubles of the parts the automation component reaches outside its
// library: the engine configuration object, the console window (which records
// every script it is asked to run and lets a test inject console lines), the
// script holder and the operator dialogs.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "automation/ConsoleWindow.h"
#include "automation/RAzaver.h"
#include "automation/RAzaverEngineLink.h"
#include "automation/RAzaverUtils.h"
#include "platform/classes/Exception.h"

namespace tmx::test {

// The process's event loop owner, created once.
inline QCoreApplication& App() {
  static int argc = 1;
  static char name[] = "automation_tests";
  static char* argv[] = {name, nullptr};
  if (QCoreApplication::instance() == nullptr) new QCoreApplication(argc, argv);  // lives for the process
  return *QCoreApplication::instance();
}

// An empty folder of the current test, under the temporary folder.
inline std::filesystem::path FreshTestFolder(const std::string& prefix) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                    (prefix + "_" + std::to_string(::getpid()) + "_" +
                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

// Runs pending events until `done` holds or `rounds` passes have run.
template <class Pred>
bool PumpUntil(Pred done, int rounds = 4000) {
  for (int i = 0; i < rounds && !done(); ++i) SleepNoFreeze(1);
  return done();
}

// A fresh temporary folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tmx_automation_XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

class FakeEngineConfig : public IRAzaverEngineConfig {
 public:
  bool HasSettingsFile() const override { return hasSettingsFile; }
  bool ErrorInt() const override { return errorInt; }
  std::string LogConsole() const override { return logFolder; }
  bool LogConsoleActive() const override { return logActive; }
  void UpdateIniFile(const std::string& section, const std::string& key, const std::string& value) override {
    iniWrites.push_back(section + "|" + key + "|" + value);
  }
  void FreeEngine() override { freed = true; }
  std::string PathJS() const override { return pathJS; }
  std::string ScriptUrl() const override { return scriptUrl; }
  std::string WebClientUrl() const override { return webClientUrl; }
  std::string WebClientRefusal() const override { return webClientRefusal; }
  bool PathJsOverdue() const override { return overdue; }
  void UpdateDateIniFile() override { ++stamps; }
  void SetError() override { errorInt = true; }

  bool hasSettingsFile = true;
  bool errorInt = false;
  std::string logFolder;
  bool logActive = false;
  bool freed = false;
  std::vector<std::string> iniWrites;
  std::string pathJS, scriptUrl, webClientUrl, webClientRefusal;
  bool overdue = false;
  int stamps = 0;
};

// Registers a fake engine configuration for the scope of a test.
class ScopedEngine {
 public:
  ScopedEngine() { SetEngineConfig(&config); }
  ~ScopedEngine() { SetEngineConfig(nullptr); }
  FakeEngineConfig config;
};

struct ScriptRun {
  std::string script;
  bool direct;
  std::string sendTag;  // the confirmation asked for (empty: none)
};

// A console window without a browser: it records the operations and scripts
// and reports its state as the real window does through its notifications.
class FakeConsoleWindow : public IConsoleWindow {
 public:
  bool Conectado() const override { return connected; }
  void Connect() override {
    ops.push_back("Connect");
    if (failConnect) throw Exception("browser not created");
  }
  void DisConnect() override { ops.push_back("DisConnect"); }
  void StartQrCode(TFormQrCodeType type, bool view) override {
    ops.push_back("StartQrCode " + std::to_string(type) + (view ? " show" : " hidden"));
  }
  void StopQrCode(TFormQrCodeType type) override { ops.push_back("StopQrCode " + std::to_string(type)); }
  void StopWebBrowser() override { ops.push_back("StopWebBrowser"); }
  void ReloaderWeb() override { ops.push_back("ReloaderWeb"); }
  void SetZoom(int value) override { ops.push_back("SetZoom " + std::to_string(value)); }
  void SetOwner(RAzaver* owner) override {
    FOwner = owner;
    ops.push_back("SetOwner");
  }
  void SetMonitorLowBattery(bool monitor) override { monitorBattery = monitor; }
  void StopQrCodeTimer() override { ops.push_back("StopQrCodeTimer"); }
  void PostRequestClose() override {
    ops.push_back("PostRequestClose");
    if (closesOnRequest) {
      SendNotificationCenterDirect(Th_Disconnecting, nullptr);
      SendNotificationCenterDirect(Th_Destroying, nullptr);
      SendNotificationCenterDirect(Th_Destroy, nullptr);
    }
  }
  void StartSentinel() override { ops.push_back("StartSentinel"); }
  void ShutdownDragAndDrop() override { ops.push_back("ShutdownDragAndDrop"); }
  void PostBrowserDestroy() override { ops.push_back("PostBrowserDestroy"); }
  bool Showing() const override { return showing; }
  void ShowConsole() override { ops.push_back("ShowConsole"); }
  bool QrCodeFormShowing() const override { return false; }
  void ShowQrCodeForm(TFormQrCodeType) override { ops.push_back("ShowQrCodeForm"); }

  // Hooks of the dispatcher.
  void HideQrCodeWindow() override { ++qrHidden; }
  void StopConnectAndMonitorTimers() override { ops.push_back("StopTimers"); }
  void ResetEvents() override { ops.push_back("ResetEvents"); }
  void LineDropped(TTypeHeader kind, const std::string& value) override {
    ++linesDropped;
    TConsoleMessageDispatcher::LineDropped(kind, value);
  }

  // The page writes that it has taken the message of `run`.
  void ConfirmSend(const ScriptRun& run) {
    ConsoleMessage(R"({"name":"sendConfirmed","result":")" + run.sendTag + R"("})");
  }
  // The page writes that it has taken the message of `run` and holds it
  // pending, and later that it has left (ConfirmedSendScript's lines).
  void ConfirmPending(const ScriptRun& run) {
    ConsoleMessage(R"({"name":"sendConfirmed","result":")" + run.sendTag + R"( pending"})");
  }
  void ReportLeft(const ScriptRun& run) {
    ConsoleMessage(R"({"name":"sendLeft","result":")" + run.sendTag + R"("})");
  }

  std::vector<std::string> Scripts() const {
    std::vector<std::string> out;
    for (const ScriptRun& run : runs) out.push_back(run.script);
    return out;
  }

  // The scripts run so far, numbered and cut short, for a failure's message.
  std::string RunsText() const {
    constexpr std::size_t kShown = 240;
    std::string text;
    for (std::size_t i = 0; i < runs.size(); ++i) {
      const std::string& script = runs[i].script;
      text += "\n  runs[" + std::to_string(i) + "]: " + script.substr(0, kShown) +
              (script.size() > kShown ? " ..." : "");
    }
    return text;
  }

  bool connected = true;
  bool failConnect = false;
  bool hasBrowser = true;
  bool closesOnRequest = true;
  bool monitorBattery = false;
  bool showing = false;
  int qrHidden = 0;
  int linesDropped = 0;  // lines the window dropped past its bound (and told of)
  std::vector<std::string> ops;
  std::vector<ScriptRun> runs;
  std::vector<bool> onGuiThread;

 protected:
  bool RunInMainFrame(const std::string& script, bool direct, const std::string&, int) override {
    if (!hasBrowser) return false;
    runs.push_back({script, direct, TakeSendTag()});
    onGuiThread.push_back(QThread::currentThread() == QCoreApplication::instance()->thread());
    return true;
  }
};

class FakeScriptHolder : public IRAzaverJS {
 public:
  void UpdateNow() override {
    if (onUpdate) onUpdate();
  }
  bool Ready() const override { return ready; }
  std::string ScriptText() const override { return script; }
  std::string Refusal() const override { return refusal; }
  bool ready = true;
  std::string script;
  std::string refusal;
  std::function<void()> onUpdate;  // each load (each start of a login)
};

class FakeDialogs : public IRAzaverDialogs {
 public:
  void Warning(const std::string& text) override { shown.push_back("Warning: " + text); }
  void Error(const std::string& caption, const std::string& text) override {
    shown.push_back("Error: " + caption + ": " + text);
  }
  bool Confirm(const std::string& question) override {
    shown.push_back("Confirm: " + question);
    return answer;
  }
  void ShowWaitWindow(const std::string& caption, const std::string&, TCloseQueryEvent check) override {
    shown.push_back("Wait: " + caption);
    closeCheck = std::move(check);
    closesWhenShown = WaitWindowCloses();
  }
  // The wait window's close check, asked as a close would ask it.
  bool WaitWindowCloses() {
    bool canClose = true;
    if (closeCheck) closeCheck(nullptr, canClose);
    return canClose;
  }
  void CloseWaitWindow() override { shown.push_back("CloseWait"); }
  std::string ApplicationTitle() override { return "Tramontix"; }

  bool answer = true;
  std::vector<std::string> shown;
  TCloseQueryEvent closeCheck;
  bool closesWhenShown = true;
};

// A PNG data URL of a noisy picture (its Base64 part is well over 3000 bytes).
inline std::string PngDataUrl(int seed) {
  QImage image(120, 120, QImage::Format_RGB32);
  QRandomGenerator random(seed);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, random.generate() | 0xFF000000);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return "data:image/png;base64," + png.toBase64().toStdString();
}

// Runs `node --check` on a script; fails the test when node is missing.
inline bool IsValidJavaScript(const std::string& script, std::string* diagnostics = nullptr) {
  static const bool hasNode = std::system("node --version > /dev/null 2>&1") == 0;
  if (!hasNode) {
    ADD_FAILURE() << "node is not installed (scripts/install-deps installs nodejs)";
    return false;
  }
  TempDir dir;
  const std::string file = dir.File("call.js");
  std::ofstream(file, std::ios::binary) << script << "\n";
  const std::string out = dir.File("out.txt");
  const int rc = std::system(("node --check '" + file + "' > '" + out + "' 2>&1").c_str());
  if (diagnostics != nullptr) {
    std::ifstream in(out);
    diagnostics->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return rc == 0;
}

// Checks many scripts with one node run (each wrapped in its own function);
// on failure each is checked alone so that the test names the broken one.
inline void ExpectValidJavaScript(const std::vector<std::string>& scripts) {
  std::string batch;
  for (std::size_t i = 0; i < scripts.size(); ++i)
    batch += "function call" + std::to_string(i) + "() {\n" + scripts[i] + "\n}\n";
  if (IsValidJavaScript(batch)) return;
  for (const std::string& script : scripts) {
    std::string diagnostics;
    EXPECT_TRUE(IsValidJavaScript(script, &diagnostics)) << script << "\n" << diagnostics;
  }
}

// Evaluates a script with node and returns what it prints (for checking the
// value a generated call passes).
inline std::string RunJavaScript(const std::string& script) {
  TempDir dir;
  const std::string file = dir.File("run.js");
  std::ofstream(file, std::ios::binary) << script << "\n";
  const std::string out = dir.File("out.txt");
  if (std::system(("node '" + file + "' > '" + out + "' 2>&1").c_str()) != 0) return "<node failed>";
  std::ifstream in(out);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The page answers the last question a delivery check asked about the chat
// `chatId`: the question's script runs over an automation script whose
// getAllMessagesInChat gives `messages` (the chat's messages as the script
// serialises them; null: the script has no such call), and the line it
// writes reaches the window. Answers the line.
inline std::string AnswerSentMessages(FakeConsoleWindow& page, const std::string& chatId,
                                      const nlohmann::json& messages) {
  const std::string call = "getAllMessagesInChat(\"" + chatId + "\"";
  for (auto run = page.runs.rbegin(); run != page.runs.rend(); ++run) {
    if (run->script.find(call) == std::string::npos ||
        run->script.find(R"(name:"chatSentMessages")") == std::string::npos)
      continue;
    const std::string script = "var window = {WAPI: {getAllMessagesInChat: function () { " +
                               (messages.is_null() ? std::string("throw new Error('missing');")
                                                   : "return Promise.resolve(" + messages.dump() + ");") +
                               " }}};\n" + run->script;
    std::string line = RunJavaScript(script);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    page.ConsoleMessage(line);
    return line;
  }
  ADD_FAILURE() << "the page was not asked about " << chatId;
  return {};
}

inline bool AsksWebClientReady(const ScriptRun& run) {
  return run.script.find(R"(name:"webClientReady")") != std::string::npos;
}

// The page answers the last question whether its web client is ready: the
// question runs over a page whose script and store are there, or not yet.
// Once ready, the questions (asked as often as the component's timer
// fired) are taken out of the page's runs, which keep the sends and the
// questions about chats.
inline void AnswerWebClientReady(FakeConsoleWindow& page, bool ready = true) {
  const auto question = std::find_if(page.runs.rbegin(), page.runs.rend(), AsksWebClientReady);
  if (question == page.runs.rend()) {
    ADD_FAILURE() << "the page was not asked whether its web client is ready";
    return;
  }
  std::string line = RunJavaScript(
      std::string(ready ? "var window = {WAPI: {}, Store: {Chat: {}}};\n" : "var window = {};\n") +
      question->script);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  page.ConsoleMessage(line);
  if (ready) std::erase_if(page.runs, AsksWebClientReady);
}

// The line of the page's monitor that reports the chat `chatId` unread
// with the contact's message `messageId`.
inline std::string UnreadReportLine(const std::string& chatId, const std::string& messageId,
                                    const std::string& body) {
  const nlohmann::json chat = {
      {"id", chatId},
      {"isGroup", false},
      {"messages",
       nlohmann::json::array(
           {{{"id", messageId}, {"body", body}, {"t", 1700000000}, {"sender", {{"id", chatId}}}}})}};
  const nlohmann::json result = {{"result", nlohmann::json::array({chat})}};
  return nlohmann::json({{"name", "getUnreadMessages"}, {"result", result.dump()}}).dump();
}

// The page's monitor reports the chat `chatId` unread with the contact's
// message `messageId`.
inline void ReportUnread(FakeConsoleWindow& page, const std::string& chatId, const std::string& messageId,
                         const std::string& body) {
  page.ConsoleMessage(UnreadReportLine(chatId, messageId, body));
}

// A message of a chat as the automation script serialises it: ours (or the
// contact's) text, or our file with its caption and name.
// `ack` is the web client's mark of where the message is: -1 failed, 0
// pending in the page, 1 on its server, 2 delivered, 3 read.
inline nlohmann::json ChatText(const std::string& body, long long t, bool fromMe = true, int ack = 1) {
  return {{"id", (fromMe ? "true_x_" : "false_x_") + std::to_string(t)}, {"fromMe", fromMe},
          {"type", "chat"}, {"body", body}, {"t", t}, {"ack", ack}};
}
inline nlohmann::json ChatFile(const std::string& fileName, const std::string& caption, long long t) {
  return {{"id", "true_x_f" + std::to_string(t)}, {"fromMe", true}, {"type", "image"},
          {"body", "/9j/4AAQSkZJRgABAQ"},  // the client's thumbnail
          {"caption", caption}, {"filename", fileName}, {"t", t}, {"ack", 2}};
}

}  // namespace tmx::test
