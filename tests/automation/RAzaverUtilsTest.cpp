/*
 * Checks the console log and a set of small helpers: the base64 prefix, the digit filter, the JSON
 * formatter, the wait that keeps events running and the developer warning. The log tests work on
 * real files: the fixture points the engine configuration at a temporary folder, LogAdd takes its
 * folder and its switch from there, and the tests read the file back as raw bytes. The other tests
 * need no fixture.
 */
#include "automation/RAzaverUtils.h"

#include <gtest/gtest.h>

#include <QMetaObject>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

#include "AutomationFakes.h"
#include "platform/classes/DateUtils.h"
#include "platform/classes/Exception.h"

namespace tmx::test {
namespace {

std::string ReadAll(const std::string& path) {
  // Binary mode keeps each CR LF as written. A file that cannot be opened reads as an empty
  // string.
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> LogFiles(const std::string& folder) {
  std::vector<std::string> files;
  // Iterating over a missing folder would throw, so it counts as a folder without files.
  if (!std::filesystem::exists(folder)) return files;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    files.push_back(entry.path().string());
  return files;
}

// Bytes of one "CONSOLE" entry: two line breaks, the header with its line break, the text.
std::size_t LogEntrySize(const std::string& text) {
  // Only the length of the pattern matters: each date and time field is two characters wide, as in
  // a real header. That makes 4 + 33 bytes around the text.
  return 4 + std::string("[dd/mm/yy hh:nn:ss - CONSOLE]  \r\n").size() + text.size();
}

class ConsoleLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The file name is appended directly to the folder, so the closing slash is needed. LogAdd
    // does not create the folder, hence the next line.
    engine_.config.logFolder = dir_.Path() + "/LogRazaver/";
    std::filesystem::create_directories(engine_.config.logFolder);
    engine_.config.logActive = true;
  }
  std::string CurrentLogFile() const {
    // The name changes with the hour: entries at 14:01 and 14:59 of one day share the file that
    // ends in "_14.log".
    return engine_.config.logFolder + "ConsoleMessage" + FormatDateTime("yymmdd_HH", Now()) + ".log";
  }

  // Declared before engine_, so the folder is destroyed after the configuration that names it.
  TempDir dir_;
  ScopedEngine engine_;
};

TEST_F(ConsoleLogTest, EntriesOfOneHourGoToOneFileInWholeCrLfLines) {
  LogAdd("first", "CONSOLE");
  LogAdd("second", "");
  LogAdd("third", "TChatList");

  const auto files = LogFiles(engine_.config.logFolder);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0], CurrentLogFile());
  const std::string text = ReadAll(files[0]);
  // "CONSOLE" entries get one more empty line; a caption puts the text on its own line.
  EXPECT_EQ(text.rfind("\r\n\r\n[", 0), 0u) << text;
  // The "[" after the line break belongs to the next entry: the break is written in front of an
  // entry, not behind it.
  EXPECT_NE(text.find(" - CONSOLE]  \r\nfirst\r\n["), std::string::npos) << text;
  EXPECT_NE(text.find("]  second\r\n["), std::string::npos) << text;
  EXPECT_NE(text.find(" - TChatList]  \r\nthird"), std::string::npos) << text;
  EXPECT_TRUE(text.ends_with("\r\nthird")) << "an entry ends with its text";
}

TEST_F(ConsoleLogTest, NonAsciiCharactersAreWrittenAsOneQuestionMarkEach) {
  // In UTF-8 the accented letters take two bytes each and the euro sign three, so one mark for
  // each shows that characters are counted, not bytes.
  LogAdd("Olá, coração €", "");
  EXPECT_NE(ReadAll(CurrentLogFile()).find("Ol?, cora??o ?"), std::string::npos);
}

TEST_F(ConsoleLogTest, SwitchedOffOrWithoutFolderOrEngineNothingIsWritten) {
  const std::string folder = dir_.Path() + "/never/";
  engine_.config.logFolder = folder;
  // Each of the three calls lacks one thing: the switch, the folder name, or the configuration
  // itself, which LogAdd must check for before it reads the other two.
  engine_.config.logActive = false;
  LogAdd("x", "CONSOLE");
  engine_.config.logActive = true;
  engine_.config.logFolder.clear();
  LogAdd("x", "CONSOLE");
  SetEngineConfig(nullptr);
  LogAdd("x", "CONSOLE");
  EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST_F(ConsoleLogTest, MissingFolderLosesTheEntryWithoutError) {
  engine_.config.logFolder = dir_.Path() + "/missing/";
  EXPECT_NO_THROW(LogAdd("lost", "CONSOLE"));
  EXPECT_FALSE(std::filesystem::exists(engine_.config.logFolder));
}

TEST_F(ConsoleLogTest, ConcurrentWritersNeverSplitAnEntry) {
  const std::string text(3000, 'x');
  std::vector<std::thread> writers;
  for (int w = 0; w < 4; ++w)
    writers.emplace_back([&, w] {
      for (int i = 0; i < 50; ++i) LogAdd(text + std::to_string(w), "CONSOLE");
    });
  for (std::thread& writer : writers) writer.join();
  const std::string log = ReadAll(CurrentLogFile());
  // Four writers with 50 entries each make 200. An entry counts only if its header is followed
  // directly by all 3000 characters, so text from another thread in between would lower the count.
  int whole = 0;
  for (std::size_t at = log.find("]  \r\n" + text); at != std::string::npos;
       at = log.find("]  \r\n" + text, at + 1))
    ++whole;
  EXPECT_EQ(whole, 200);
  // With its final digit a text has 3001 bytes and an entry 3038, so the file must have 607600
  // bytes. This also catches stray bytes between whole entries.
  EXPECT_EQ(log.size(), 200 * (LogEntrySize(text + "0")));
}

TEST(Base64TypeTest, PrefixFollowsTheExtension) {
  // The extension is lower-cased and copied into the type, even a short one such as "jp". In the
  // last case the only dot is in a folder name, so the extension is empty.
  const std::pair<const char*, const char*> cases[] = {
      {"photo.PNG", "data:image/png;base64,"},  {"doc.pdf", "data:application/pdf;base64,"},
      {"song.ogg", "data:audio/ogg;base64,"},   {"clip.mp4", "data:application/mp4;base64,"},
      {"voice.mp3", "data:audio/mp3;base64,"},  {"film.avi", "data:video/avi;base64,"},
      {"film.MPEG", "data:video/mpeg;base64,"}, {"img.jp", "data:image/jp;base64,"},
      {"icon.ico", "data:image/ico;base64,"},   {"sound.p3", "data:audio/p3;base64,"},
      {"README", "data:application/;base64,"},  {"/tmp/dir.v2/README", "data:application/;base64,"},
  };
  for (const auto& [file, prefix] : cases) EXPECT_EQ(StrExtFile_Base64Type(file), prefix) << file;
}

TEST(TextHelpersTest, DigitsOnlyAndPrettyJson) {
  EXPECT_EQ(TrazApenasNumeros("+55 (81) 9.0000-0000"), "5581900000000");
  EXPECT_EQ(TrazApenasNumeros("sem digitos"), "");
  EXPECT_NE(PrettyJSON(R"({"a":1,"b":[1,2]})").find("\n"), std::string::npos);
  // An array is valid JSON, but only an object is accepted at the top level.
  EXPECT_THROW(PrettyJSON("[1,2]"), Exception);
  EXPECT_THROW(PrettyJSON("not json"), Exception);
}

TEST(SleepNoFreezeTest, PendingEventsRunInsideTheWait) {
  // The queued call needs the application object, so it is made first. The call stays in the queue
  // until events are processed, which even a wait of 0 must do once.
  App();
  bool ran = false;
  QMetaObject::invokeMethod(
      &App(), [&] { ran = true; }, Qt::QueuedConnection);
  SleepNoFreeze(0);
  EXPECT_TRUE(ran);
}

TEST(WarningDesenvTest, ShowsTheDeveloperWarningAndTheText) {
  FakeDialogs dialogs;
  SetRAzaverDialogs(&dialogs);
  WarningDesenv("detalhe");
  // The fake is a local object, so the pointer to it is taken back before the checks, which may
  // leave the test early.
  SetRAzaverDialogs(nullptr);
  ASSERT_EQ(dialogs.shown.size(), 1u);
  EXPECT_EQ(dialogs.shown[0], "Warning: Aviso ao Desenvolvedor VIA IDE\rdetalhe");
}

}  // namespace
}  // namespace tmx::test
