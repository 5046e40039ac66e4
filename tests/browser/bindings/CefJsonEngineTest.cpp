// The engine JSON helper over the fake engine: typed reads, parse failures,
// and files that are UTF-8 both ways.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <fstream>
#include <iterator>

#include "browser/bindings/CefJson.h"
#include "tests/browser/bindings/FakeEngine.h"

namespace tmx {
namespace {

// Initialising a namespace-scope constant registers the environment before main runs the tests,
// which is when Google Test needs it. Google Test takes ownership of the object.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

// Opens in binary mode so the bytes are compared as stored. A file that cannot be opened yields an
// empty string.
std::string ReadFile(const std::string& aName) {
  std::ifstream file(aName, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

class CefJsonTest : public test::FakeEngineTest {};

// A reader that finds another type or no entry returns false and also resets its output, so a
// caller never goes on with a stale value.
TEST_F(CefJsonTest, TypedReadersTakeOnlyTheirType) {
  Ref<ICefValue> value =
      TCEFJson::Parse(R"({"i": 7, "d": 1.5, "s": "ção", "b": true, "o": {"x": 1}, "l": [1]})");
  ASSERT_TRUE(value);
  Ref<ICefDictionaryValue> dict = value->GetDictionary();
  // The starting values differ from the reset values, so a reset can be told from an output left
  // alone.
  int i = -1;
  double d = -1;
  std::string s = "x";
  bool b = false;
  EXPECT_TRUE(TCEFJson::ReadInteger(dict, "i", i));
  EXPECT_EQ(i, 7);
  // 1.5 is not cut down to 1: the read fails and i falls from 7 to 0.
  EXPECT_FALSE(TCEFJson::ReadInteger(dict, "d", i));
  EXPECT_EQ(i, 0);
  // The other direction is strict too: the integer 7 is not widened to a double.
  EXPECT_FALSE(TCEFJson::ReadDouble(dict, "i", d));
  EXPECT_EQ(d, 0.0);
  EXPECT_TRUE(TCEFJson::ReadDouble(dict, "d", d));
  EXPECT_EQ(d, 1.5);
  EXPECT_TRUE(TCEFJson::ReadString(dict, "s", s));
  EXPECT_EQ(s, "ção");
  EXPECT_FALSE(TCEFJson::ReadString(dict, "missing", s));
  EXPECT_EQ(s, "");
  EXPECT_TRUE(TCEFJson::ReadBoolean(dict, "b", b));
  EXPECT_TRUE(b);
  Ref<ICefDictionaryValue> inner;
  Ref<ICefListValue> list;
  EXPECT_TRUE(TCEFJson::ReadDictionary(dict, "o", inner));
  EXPECT_TRUE(TCEFJson::ReadList(dict, "l", list));
  // The list still holds the result of the line before, so this shows a failed read clearing it.
  EXPECT_FALSE(TCEFJson::ReadList(dict, "o", list));
  EXPECT_FALSE(list);
  // Filled first so that the read from a nil dictionary has something to clear.
  Ref<ICefValue> none = TCEFJson::Parse("{}");
  EXPECT_FALSE(TCEFJson::ReadValue(nullptr, "i", none));
  EXPECT_FALSE(none);
}

TEST_F(CefJsonTest, ParseFailuresAreNil) {
  EXPECT_FALSE(TCEFJson::Parse("{not json"));
  EXPECT_FALSE(TCEFJson::Parse("x", 0));
  EXPECT_FALSE(TCEFJson::Parse(nullptr, 4));
  const char buffer[] = "[1, 2]";
  // The array is 7 bytes with its terminator; the length passed is the 6 bytes of text.
  EXPECT_TRUE(TCEFJson::Parse(buffer, sizeof buffer - 1));
  std::string error;
  EXPECT_FALSE(TCEFJson::ParseAndReturnError("[1,", JSON_PARSER_RFC, error));
  EXPECT_FALSE(error.empty());
}

TEST_F(CefJsonTest, WriteIntoAStringList) {
  Ref<ICefValue> value = TCEFJson::Parse(R"({"a": [1, 2]})");
  // The cast names the overload that a bare nullptr would leave open.
  EXPECT_FALSE(TCEFJson::Write(value->GetDictionary(), static_cast<TStrings*>(nullptr)));
  TStringList lines;
  lines.Add("old");
  EXPECT_FALSE(TCEFJson::Write(Ref<ICefValue>(), &lines));
  EXPECT_EQ(lines.Count(), 1) << "an empty text leaves the list alone";
  EXPECT_TRUE(TCEFJson::Write(value, &lines));
  EXPECT_GT(lines.Count(), 1) << "pretty-printed";
  // Parsing succeeds only if "old" is gone, so Write replaces the list's content and does not
  // append to it.
  EXPECT_EQ(TCEFJson::Parse(lines.Text())->GetDictionary()->GetList("a")->GetSize(), 2u);
}

TEST_F(CefJsonTest, FilesAreUtf8AndAFailedParseIsAFailure) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string name = dir.path().toStdString() + "/prefs.json";
  Ref<ICefValue> value = TCEFJson::Parse(R"({"nome": "São João"})");
  ASSERT_TRUE(TCEFJson::SaveToFile(value, name));
  EXPECT_NE(ReadFile(name).find("São João"), std::string::npos) << "UTF-8 on disk";

  Ref<ICefValue> loaded;
  ASSERT_TRUE(TCEFJson::LoadFromFile(name, loaded));
  std::string text;
  EXPECT_TRUE(TCEFJson::ReadString(loaded->GetDictionary(), "nome", text));
  EXPECT_EQ(text, "São João");

  // The temporary stream closes at the end of the statement, so the truncated text is on disk
  // before it is loaded.
  std::ofstream(dir.path().toStdString() + "/bad.json") << "{\"a\": ";
  EXPECT_FALSE(TCEFJson::LoadFromFile(dir.path().toStdString() + "/bad.json", loaded));
  // The earlier successful load had filled this Ref; a failed parse must empty it.
  EXPECT_FALSE(loaded);
  EXPECT_FALSE(TCEFJson::LoadFromFile(dir.path().toStdString() + "/none.json", loaded));
  EXPECT_FALSE(TCEFJson::LoadFromFile("", loaded));

  const std::string empty = dir.path().toStdString() + "/empty.json";
  EXPECT_FALSE(TCEFJson::SaveToFile(Ref<ICefValue>(), empty));
  EXPECT_FALSE(std::ifstream(empty).good()) << "no file for an empty text";
  // Missing directories are not created; the save reports failure.
  EXPECT_FALSE(TCEFJson::SaveToFile(value, dir.path().toStdString() + "/no/such/dir/x.json"));
}

}  // namespace
}  // namespace tmx
