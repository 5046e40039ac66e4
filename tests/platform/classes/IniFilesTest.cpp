#include "platform/classes/IniFiles.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/classes/Classes.h"
#include "platform/classes/DateUtils.h"

namespace tmx {
namespace {

namespace fs = std::filesystem;

class TIniFileTest : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("tmx_ini_" + std::to_string(getpid()) + "_" +
                                        testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    path_ = (dir_ / "ConfRAzaver.ini").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  void WriteFile(const std::string& bytes) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  std::string ReadFile() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  fs::path dir_;
  std::string path_;
};

TEST_F(TIniFileTest, ReadsWithWindowsRules) {
  WriteFile(
      "\xEF\xBB\xBF; settings\r\n"
      "[Razaver Comp]\r\n"
      "  Ultima interação = 01/01/1500 05:00:00  \r\n"
      "Quoted=\"  spaced  \"\r\n"
      "Single='x'\r\n"
      "Half=\"x\r\n"
      "Empty=\r\n"
      "a=b=c\r\n"
      ";Commented=1\r\n"
      "no equals sign\r\n"
      "Empty=second\r\n"
      "[ Path Defines ]\r\n"
      "GPU=1\r\n");
  TIniFile ini(path_);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  } cases[] = {
      {"Razaver Comp", "Ultima interação", "01/01/1500 05:00:00"},
      {"RAZAVER COMP", "ULTIMA INTERAÇÃO", "01/01/1500 05:00:00"},
      {"razaver comp", "  ultima interação ", "01/01/1500 05:00:00"},
      {"Razaver Comp", "Quoted", "  spaced  "},
      {"Razaver Comp", "Single", "x"},
      {"Razaver Comp", "Half", "\"x"},
      {"Razaver Comp", "Empty", ""},  // the first of two, even though empty
      {"Razaver Comp", "a", "b=c"},
      {"Razaver Comp", "Commented", "default"},
      {"Razaver Comp", "no equals sign", "default"},
      {"Razaver Comp", "GPU", "default"},
      {"path defines", "gpu", "1"},
      {"Missing", "GPU", "default"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected) << c.section << "/" << c.key;
  EXPECT_TRUE(ini.SectionExists("PATH DEFINES"));
  EXPECT_FALSE(ini.SectionExists("Informacao"));
  EXPECT_TRUE(ini.ValueExists("razaver comp", "EMPTY"));
  EXPECT_FALSE(ini.ValueExists("razaver comp", "Commented"));
}

TEST_F(TIniFileTest, MissingFileGivesDefaultsAndFirstWriteCreatesIt) {
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadString("TRAMONTIX", "HOST", "localhost"), "localhost");
  EXPECT_EQ(ini.ReadInteger("TRAMONTIX", "PORT", 3306), 3306);
  EXPECT_FALSE(fs::exists(path_));
  ini.WriteString("TRAMONTIX", "HOST", "db.local");
  ini.WriteInteger("TRAMONTIX", "PORT", 3307);
  EXPECT_EQ(ReadFile(), "[TRAMONTIX]\nHOST=db.local\nPORT=3307\n");
}

TEST_F(TIniFileTest, WritesKeepCommentsBlankLinesAndSpelling) {
  WriteFile(
      "; top comment\r\n"
      "[Informacao]\r\n"
      "Valor True=1\r\n"
      "\r\n"
      "; about paths\r\n"
      "[Path Defines]\r\n"
      "GPU=1\r\n");
  TIniFile ini(path_);
  ini.WriteString("informacao", "VALOR TRUE", "0");    // replaces, keeps "Valor True"
  ini.WriteString("Informacao", "Valor False", "0");   // after the last key, before the blank
  ini.WriteString("Razaver Comp", "Caminho JS", "x");  // new section at the end
  EXPECT_EQ(ReadFile(),
            "; top comment\r\n"
            "[Informacao]\r\n"
            "Valor True=0\r\n"
            "Valor False=0\r\n"
            "\r\n"
            "; about paths\r\n"
            "[Path Defines]\r\n"
            "GPU=1\r\n"
            "[Razaver Comp]\r\n"
            "Caminho JS=x\r\n");
  ini.DeleteKey("path defines", "gpu");
  ini.EraseSection("INFORMACAO");
  EXPECT_EQ(ReadFile(),
            "; top comment\r\n"
            "[Path Defines]\r\n"
            "[Razaver Comp]\r\n"
            "Caminho JS=x\r\n");
}

TEST_F(TIniFileTest, EveryWriteIsOnDiskAtOnceAndSeenByOtherObjects) {
  TIniFile writer(path_);
  TIniFile reader(path_);
  writer.WriteString("S", "Ultima interação", "12/12/26 05:00:00");
  EXPECT_EQ(reader.ReadString("s", "ULTIMA INTERAÇÃO", ""), "12/12/26 05:00:00");
  reader.WriteString("S", "Other", "1");
  writer.WriteString("S", "Third", "3");  // must not lose the reader's line
  EXPECT_EQ(ReadFile(), "[S]\nUltima interação=12/12/26 05:00:00\nOther=1\nThird=3\n");
  // A rewrite that keeps the size and the time stamp (another program, a
  // coarse file-system clock) is still seen, and not undone by a later write.
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);
  std::string changed = ReadFile();
  changed.replace(changed.find("Other=1"), 7, "Other=2");
  {
    std::ofstream out(path_, std::ios::binary | std::ios::in | std::ios::out);
    out << changed;
  }
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  EXPECT_EQ(writer.ReadString("S", "Other", ""), "2");
  writer.WriteString("S", "Third", "4");
  EXPECT_EQ(ReadFile(), "[S]\nUltima interação=12/12/26 05:00:00\nOther=2\nThird=4\n");
  // No temporary file is left behind.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++files;
  EXPECT_EQ(files, 1);
}

TEST_F(TIniFileTest, TypedValues) {
  WriteFile(
      "[T]\n"
      "dec=42\nneg= -7\nhex=$1F\nhex2=0x10\nallbits=$FFFFFFFF\nbad=12a\nbig=99999999999\n"
      "twosigns=--5\nsignhex=$-5\n"
      "yes=1\nno=0\nword=True\n"
      "f1=1.5\nf2=2,25\nf3=abc\nf4=+-1.5\n"
      "d1=27/08/2024 13:05:09\nd2=01/01/1500 05:00:00\nd3=not a date\n");
  TIniFile ini(path_);
  EXPECT_EQ(ini.ReadInteger("T", "dec", 0), 42);
  EXPECT_EQ(ini.ReadInteger("T", "neg", 0), -7);
  EXPECT_EQ(ini.ReadInteger("T", "hex", 0), 31);
  EXPECT_EQ(ini.ReadInteger("T", "hex2", 0), 16);
  EXPECT_EQ(ini.ReadInteger("T", "allbits", 0), -1);
  EXPECT_EQ(ini.ReadInteger("T", "bad", 5), 5);
  EXPECT_EQ(ini.ReadInteger("T", "big", 5), 5);
  EXPECT_EQ(ini.ReadInteger("T", "twosigns", 5), 5);
  EXPECT_EQ(ini.ReadInteger("T", "signhex", 5), 5);
  EXPECT_EQ(ini.ReadInteger("T", "missing", 5), 5);
  EXPECT_TRUE(ini.ReadBool("T", "yes", false));
  EXPECT_FALSE(ini.ReadBool("T", "no", true));
  EXPECT_TRUE(ini.ReadBool("T", "word", true));  // not a number: the default
  EXPECT_FALSE(ini.ReadBool("T", "word", false));
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f1", 0), 1.5);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f2", 0), 2.25);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f3", 9), 9);
  EXPECT_DOUBLE_EQ(ini.ReadFloat("T", "f4", 9), 9);
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("T", "d1", 0), EncodeDateTime(2024, 8, 27, 13, 5, 9, 0));
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("T", "d2", 0), EncodeDateTime(1500, 1, 1, 5, 0, 0, 0));
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("T", "d3", 3.5), 3.5);

  ini.WriteBool("W", "GPU", true);
  ini.WriteBool("W", "Log Severity", false);
  ini.WriteFloat("W", "f", 0.1);
  ini.WriteDateTime("W", "d", EncodeDateTime(2026, 12, 12, 5, 0, 0, 0));
  EXPECT_EQ(ini.ReadString("W", "GPU", ""), "1");
  EXPECT_EQ(ini.ReadString("W", "Log Severity", ""), "0");
  EXPECT_EQ(ini.ReadString("W", "f", ""), "0.1");
  EXPECT_EQ(ini.ReadString("W", "d", ""), "12/12/2026 05:00:00");
  EXPECT_DOUBLE_EQ(ini.ReadDateTime("W", "d", 0), EncodeDateTime(2026, 12, 12, 5, 0, 0, 0));
}

TEST_F(TIniFileTest, SectionListings) {
  WriteFile("[A]\nk1=v1\n;c=1\nK2=\n[b]\nx=1\n[a]\nk3=v3\n");
  TIniFile ini(path_);
  TStringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list.Text(), "A\r\nb\r\n");
  ini.ReadSection("a", list);
  EXPECT_EQ(list.Text(), "k1\r\nK2\r\n");
  ini.ReadSectionValues("A", list);
  EXPECT_EQ(list.Text(), "k1=v1\r\nK2=\r\n");
  ini.ReadSection("none", list);
  EXPECT_EQ(list.Count(), 0);
}

TEST_F(TIniFileTest, RejectsWritesThatWouldBreakTheFile) {
  TIniFile ini(path_);
  ini.WriteString("S", "k", "v");
  const std::string before = ReadFile();
  EXPECT_THROW(ini.WriteString("S", "k", "two\nlines"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "a=b", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S", "  ", "v"), EIniFileException);
  EXPECT_THROW(ini.WriteString("S]x", "k", "v"), EIniFileException);
  EXPECT_EQ(ReadFile(), before);
}

TEST_F(TIniFileTest, AFileThatCannotBeReadIsNeverReplaced) {
  // Without read permission (a folder stands in when the permission does not
  // bind, as for the super-user) a write must not replace the file with
  // only the new line.
  WriteFile("[S]\nkeep=1\n");
  ::chmod(path_.c_str(), 0200);
  TIniFile ini(path_);
  bool readable = true;
  try {
    ini.WriteString("S", "new", "2");
  } catch (const EIniFileException&) {
    readable = false;
  }
  ::chmod(path_.c_str(), 0644);
  EXPECT_NE(ReadFile().find("keep=1"), std::string::npos) << ReadFile();
  if (readable) {
    EXPECT_EQ(ReadFile(), "[S]\nkeep=1\nnew=2\n");
  }

  const std::string folder = (dir_ / "folder.ini").string();
  fs::create_directories(folder);
  TIniFile onFolder(folder);
  EXPECT_EQ(onFolder.ReadString("S", "k", "default"), "default");
  EXPECT_THROW(onFolder.WriteString("S", "k", "v"), EIniFileException);
  EXPECT_TRUE(fs::is_directory(folder));
}

TEST_F(TIniFileTest, WritingThroughALinkUpdatesTheLinkedFile) {
  WriteFile("[S]\nkeep=1\n");
  const std::string link = (dir_ / "link.ini").string();
  fs::create_symlink(path_, link);
  TIniFile ini(link);
  ini.WriteString("S", "new", "2");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFile(), "[S]\nkeep=1\nnew=2\n");
}

TEST_F(TIniFileTest, UnwritableFileRaisesAndKeepsItsContent) {
  const std::string missingDir = (dir_ / "missing" / "x.ini").string();
  TIniFile ini(missingDir);
  EXPECT_THROW(ini.WriteString("S", "k", "v"), EIniFileException);
  EXPECT_EQ(ini.ReadString("S", "k", "default"), "default");  // the failed write is not pretended
}

}  // namespace
}  // namespace tmx
