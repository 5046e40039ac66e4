/*
 * Exercises the string lists: editing, lookup, sorting, splitting and joining of text, name=value
 * lines, change notification and files. Contents are usually copied into a vector and compared
 * whole, so that a misplaced line shows up along with its neighbours. Small subclasses check what
 * the base classes promise to their heirs: one supplies bare storage, and others override the
 * change notification to see when it arrives and what happens if it throws. Batches matter
 * throughout the notification tests, because the closing notification waits until the outermost
 * update ends.
 */
#include "platform/classes/Classes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace tmx {
namespace {

// Goes through the base class, so it serves any TStrings. The lines are copied, and the result
// stays valid when the list changes later.
std::vector<std::string> Lines(const TStrings& list) {
  std::vector<std::string> lines;
  for (int i = 0; i < list.Count(); ++i) lines.push_back(list[i]);
  return lines;
}

using L = std::vector<std::string>;

TEST(TStringListTest, AddInsertDeleteIndexOf) {
  TStringList list;
  EXPECT_EQ(list.Add("b"), 0);
  EXPECT_EQ(list.Add("c"), 1);
  list.Insert(0, "a");
  // Inserting at a position equal to the count appends.
  list.Insert(3, "d");
  EXPECT_EQ(Lines(list), (L{"a", "b", "c", "d"}));
  list.Delete(1);
  EXPECT_EQ(Lines(list), (L{"a", "c", "d"}));
  EXPECT_EQ(list.IndexOf("C"), 1);  // case-insensitive by default
  EXPECT_EQ(list.IndexOf("x"), -1);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOf("C"), -1);
  list.SetStrings(0, "A");
  EXPECT_EQ(list.Strings(0), "A");
  // Three lines are left, so Delete accepts 0 to 2 and Insert 0 to 3.
  EXPECT_THROW(list.Delete(3), EStringListError);
  EXPECT_THROW(list.Insert(5, "x"), EStringListError);
  EXPECT_THROW(list.Get(-1), EStringListError);
  list.Clear();
  EXPECT_EQ(list.Count(), 0);
}

// The objects are addresses of local variables: the list carries the pointers along with their
// lines and must not free them.
TEST(TStringListTest, ObjectsFollowTheirLines) {
  TStringList list;
  int a = 1, b = 2;
  list.AddObject("a", &a);
  list.AddObject("b", &b);
  // A line inserted without an object gets a null one and pushes the later pairs down together.
  list.Insert(0, "none");
  EXPECT_EQ(list.Objects(0), nullptr);
  EXPECT_EQ(list.Objects(1), &a);
  EXPECT_EQ(list.IndexOfObject(&b), 2);
  list.Exchange(1, 2);
  EXPECT_EQ(Lines(list), (L{"none", "b", "a"}));
  EXPECT_EQ(list.Objects(1), &b);
  // The line is taken out and put back at the target index: none, b, a becomes a, none, b.
  list.Move(2, 0);
  EXPECT_EQ(Lines(list), (L{"a", "none", "b"}));
  EXPECT_EQ(list.Objects(0), &a);
  TStringList copy;
  copy.Assign(list);
  EXPECT_EQ(Lines(copy), Lines(list));
  EXPECT_EQ(copy.Objects(2), &b);
}

// CR LF counts as one break, and a lone CR or LF as one each, so "a\n\r\nb" has two breaks and an
// empty line between them. A break at the end closes the last line instead of opening another:
// "\r\n" is one empty line, while empty text is no line.
TEST(TStringListTest, TextJoinsWithCrLfAndSplitsAtAnyBreak) {
  struct Case {
    const char* text;
    L lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
      {"a\r\n\r\nb", {"a", "", "b"}},
      {"a\n\nb\n", {"a", "", "b"}},
      {"a\r\rb", {"a", "", "b"}},
      {"a\n\r\nb", {"a", "", "b"}},
      {"\r\n", {""}},
      {"ação\r\nçã", {"ação", "çã"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetText(c.text);
    // PrintToString escapes the control characters, so the breaks can be read in a failure
    // message.
    EXPECT_EQ(Lines(list), c.lines) << testing::PrintToString(std::string(c.text));
  }
  TStringList list;
  list.Add("a");
  list.Add("");
  list.Add("b");
  EXPECT_EQ(list.Text(), "a\r\n\r\nb\r\n");
  list.Clear();
  EXPECT_EQ(list.Text(), "");
}

// A blank, the delimiter or a quote inside a line calls for quotes, and inner quotes are doubled.
// A single empty line is written as a pair of quotes, since bare nothing would read back as an
// empty list; beside other lines it needs none, as in "a,".
TEST(TStringListTest, DelimitedTextQuotesWhatNeedsIt) {
  struct Case {
    L lines;
    const char* comma;
  } cases[] = {
      {{"a", "b", "c"}, "a,b,c"},
      {{"a b", "c"}, "\"a b\",c"},
      {{"x,y", "say \"hi\""}, "\"x,y\",\"say \"\"hi\"\"\""},
      {{""}, "\"\""},
      {{"a", "", "b"}, "a,,b"},
      {{"a", ""}, "a,"},
      {{}, ""},
  };
  for (const auto& c : cases) {
    TStringList list;
    for (const auto& line : c.lines) list.Add(line);
    EXPECT_EQ(list.CommaText(), c.comma);
    // Reading the text back must give the same lines, so writing and parsing have to change
    // together.
    TStringList back;
    back.SetCommaText(c.comma);
    EXPECT_EQ(Lines(back), c.lines) << c.comma;
  }
}

// The apostrophes in the fourth row are ordinary characters because the quote is still the double
// one, so the semicolon between them splits. A quoted item that never closes runs to the end of
// the text.
TEST(TStringListTest, SettingDelimitedText) {
  struct Case {
    char delimiter;
    bool strict;
    const char* text;
    L lines;
  } cases[] = {
      {',', false, "a b, c", {"a", "b", "c"}},  // blanks separate unless strict
      {',', true, "a b, c", {"a b", " c"}},
      {';', true, "host=h;port=1", {"host=h", "port=1"}},
      {';', false, "  'q;1' ; x ", {"'q", "1'", "x"}},
      {',', false, "\"a \"\"b\"\"\",c", {"a \"b\"", "c"}},
      {',', false, "\"unterminated", {"unterminated"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.SetDelimiter(c.delimiter);
    list.SetStrictDelimiter(c.strict);
    list.SetDelimitedText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
  TStringList list;
  list.SetDelimiter(';');
  // With the apostrophe as quote, the delimiter inside the quotes no longer splits.
  list.SetQuoteChar('\'');
  list.SetDelimitedText("'a;b';c");
  EXPECT_EQ(Lines(list), (L{"a;b", "c"}));
  EXPECT_EQ(list.DelimitedText(), "'a;b';c");
  // CommaText does not disturb the list's own delimiter and quote.
  EXPECT_EQ(list.CommaText(), "a;b,c");
  EXPECT_EQ(list.Delimiter(), ';');
  EXPECT_EQ(list.QuoteChar(), '\'');
}

// A value is everything after the first separator, so "a=b" comes back whole. A line without a
// separator has no name and cannot be found by one, unlike "Empty=", which has a name and an empty
// value.
TEST(TStringListTest, NamesAndValuesIgnoreLetterCase) {
  TStringList list;
  list.SetText("HOST=localhost\r\nPort=3306\r\nnovalue\r\nEmpty=\r\nUltima Interação=a=b\r\n");
  EXPECT_EQ(list.Values("host"), "localhost");
  EXPECT_EQ(list.Values("PORT"), "3306");
  EXPECT_EQ(list.Values("ULTIMA INTERAÇÃO"), "a=b");
  EXPECT_EQ(list.Values("novalue"), "");
  EXPECT_EQ(list.Values("missing"), "");
  EXPECT_EQ(list.IndexOfName("empty"), 3);
  EXPECT_EQ(list.IndexOfName("novalue"), -1);
  EXPECT_EQ(list.Names(0), "HOST");
  EXPECT_EQ(list.Names(2), "");
  EXPECT_EQ(list.ValueFromIndex(4), "a=b");
  EXPECT_EQ(list.ValueFromIndex(2), "");

  // The whole line is rewritten, so the name takes the caller's spelling: "Port=3306" becomes
  // "port=3307".
  list.SetValue("port", "3307");  // replaces, keeping the line where it was
  EXPECT_EQ(list[1], "port=3307");
  list.SetValue("user", "root");  // appends
  EXPECT_EQ(list[list.Count() - 1], "user=root");
  list.SetValue("Host", "");  // removes
  EXPECT_EQ(list.IndexOfName("host"), -1);
  list.SetValue("absent", "");  // nothing to remove
  // Five lines at the start, one appended and one removed.
  EXPECT_EQ(list.Count(), 5);
  // Removing the host line moved the port line up to index 0; its name is kept.
  list.SetValueFromIndex(0, "9");
  EXPECT_EQ(list[0], "port=9");

  // The separator is used when a line is read, so it governs the lookups that follow.
  list.SetNameValueSeparator(':');
  list.Add("k:v");
  EXPECT_EQ(list.Values("K"), "v");

  // Case sensitivity covers names as well as whole lines: "K" no longer finds "k".
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.Values("K"), "");
}

TEST(TStringListTest, SortedListsKeepOrderAndHandleDuplicates) {
  TStringList list;
  list.Add("pear");
  list.Add("Apple");
  list.Add("banana");
  // Turning sorting on reorders the lines already there; from then on Add chooses the position and
  // returns it.
  list.SetSorted(true);
  EXPECT_EQ(Lines(list), (L{"Apple", "banana", "pear"}));
  EXPECT_EQ(list.Add("cherry"), 2);
  EXPECT_EQ(Lines(list), (L{"Apple", "banana", "cherry", "pear"}));
  int index = -1;
  EXPECT_TRUE(list.Find("APPLE", index));
  EXPECT_EQ(index, 0);
  // On a miss, the index tells where the line would go: "blueberry" falls after "banana" at 1,
  // hence 2.
  EXPECT_FALSE(list.Find("blueberry", index));
  EXPECT_EQ(index, 2);
  EXPECT_EQ(list.IndexOf("PEAR"), 3);
  // Placing a line by index could break the order that the search relies on, so a sorted list
  // refuses it.
  EXPECT_THROW(list.Insert(0, "x"), EStringListError);
  EXPECT_THROW(list.SetStrings(0, "x"), EStringListError);

  // dupIgnore: the line already there answers.
  EXPECT_EQ(list.Add("BANANA"), 1);
  EXPECT_EQ(list.Count(), 4);
  list.SetDuplicates(dupError);
  // The refusal comes before any change, as the unchanged count shows.
  EXPECT_THROW(list.Add("banana"), EStringListError);
  EXPECT_EQ(list.Count(), 4);
  list.SetDuplicates(dupAccept);
  list.Add("Banana");
  EXPECT_EQ(list.Count(), 5);
  EXPECT_TRUE(list.Find("banana", index));
  EXPECT_EQ(index, 1);  // the first of equal lines

  // Case-sensitive sorting orders upper case first and tells letters apart.
  TStringList cs;
  cs.SetCaseSensitive(true);
  cs.SetSorted(true);
  cs.Add("b");
  cs.Add("B");
  cs.Add("a");
  EXPECT_EQ(Lines(cs), (L{"B", "a", "b"}));
  EXPECT_EQ(cs.IndexOf("A"), -1);

  // Duplicates only apply to sorted lists.
  TStringList plain;
  plain.SetDuplicates(dupError);
  plain.Add("x");
  plain.Add("x");
  EXPECT_EQ(plain.Count(), 2);
}

// Letter case has to be folded beyond ASCII, or the accented capitals would miss the search and
// the second Add would store a duplicate.
TEST(TStringListTest, AccentedLettersCompareWithoutCase) {
  TStringList list;
  list.SetSorted(true);
  list.Add("Ultima interação");
  EXPECT_EQ(list.IndexOf("ULTIMA INTERAÇÃO"), 0);
  EXPECT_EQ(list.Add("ultima INTERAÇÃO"), 0);
  EXPECT_EQ(list.Count(), 1);
}

TEST(TStringListTest, CustomSort) {
  TStringList list;
  list.SetCommaText("10,9,100,1");
  // The comparison receives the list and two indexes, and its sign gives the order. Comparing as
  // numbers puts 9 before 10, which comparing as text would not.
  list.CustomSort([](const TStringList& l, int a, int b) { return std::stoi(l[a]) - std::stoi(l[b]); });
  EXPECT_EQ(Lines(list), (L{"1", "9", "10", "100"}));
}

TEST(TStringListTest, SplittingALineOfTheListItself) {
  // The text is one of the list's own lines, which the split clears first.
  struct Case {
    void (*split)(TStringList& list, const std::string& text);
    const char* line;
    L lines;
  } cases[] = {
      {[](TStringList& l, const std::string& t) { l.SetText(t); },
       "first long line\nsecond long line",
       {"first long line", "second long line"}},
      {[](TStringList& l, const std::string& t) { l.SetCommaText(t); },
       "alpha beta gamma,delta",
       {"alpha", "beta", "gamma", "delta"}},
      {[](TStringList& l, const std::string& t) { l.SetDelimitedText(t); },
       "\"quoted item here\",x",
       {"quoted item here", "x"}},
  };
  for (const auto& c : cases) {
    TStringList list;
    list.Add(c.line);
    // The argument is the stored line itself, so the split must secure the text before it clears
    // the list.
    c.split(list, list[0]);
    EXPECT_EQ(Lines(list), c.lines) << c.line;
  }
}

// The least a TStrings subclass supplies: the storage, no Put of its own.
class VectorStrings : public TStrings {
 public:
  // These overrides are all the base needs: its editing, text and name operations work through
  // them.
  int Count() const override { return static_cast<int>(lines_.size()); }
  // The reference points into the vector and lasts only until the list next changes.
  const std::string& Get(int index) const override {
    CheckIndex(index, Count());
    return lines_[static_cast<size_t>(index)];
  }
  void Insert(int index, const std::string& s) override {
    // The bound is exclusive, so one more than the count allows insertion at the end.
    CheckIndex(index, Count() + 1);
    lines_.insert(lines_.begin() + index, s);
  }
  void Delete(int index) override {
    CheckIndex(index, Count());
    lines_.erase(lines_.begin() + index);
  }
  void Clear() override { lines_.clear(); }

 private:
  std::vector<std::string> lines_;
};

TEST(TStringsTest, BaseOperationsOnPlainStorage) {
  VectorStrings list;
  list.SetText("first line of text\nsecond line of text\nthird line of text");
  list.Exchange(0, 2);
  EXPECT_EQ(Lines(list), (L{"third line of text", "second line of text", "first line of text"}));
  // The new text is itself a line of this list. With no Put here, the base replaces a line through
  // Insert and Delete, which shift the storage under that reference.
  list.SetStrings(0, list[2]);
  EXPECT_EQ(Lines(list), (L{"first line of text", "second line of text", "first line of text"}));
  list.Move(1, 2);
  EXPECT_EQ(Lines(list), (L{"first line of text", "first line of text", "second line of text"}));
  list.SetValue("key", "v");
  EXPECT_EQ(list.Values("KEY"), "v");
}

// The handlers capture this log and the list by reference, so both must stay in place while events
// can still arrive. Each handler also checks that the sender is the list it was attached to.
struct EventLog {
  std::vector<std::string> events;
  void Attach(TStringList& list) {
    list.OnChanging = [this, &list](TObject* sender) {
      EXPECT_EQ(sender, &list);
      events.push_back("changing");
    };
    list.OnChange = [this, &list](TObject* sender) {
      EXPECT_EQ(sender, &list);
      events.push_back("change");
    };
  }
};

// One notification precedes a change and one follows it; an operation that changes nothing sends
// neither.
TEST(TStringListTest, ChangeEventsAroundEachChange) {
  TStringList list;
  EventLog log;
  log.Attach(list);
  list.Add("a");
  EXPECT_EQ(log.events, (L{"changing", "change"}));
  log.events.clear();
  list.Delete(0);
  list.Clear();  // already empty: no change
  EXPECT_EQ(log.events, (L{"changing", "change"}));
}

TEST(TStringListTest, UpdatesReportOncePerBatch) {
  TStringList list;
  EventLog log;
  log.Attach(list);
  list.BeginUpdate();
  list.BeginUpdate();
  list.Add("a");
  list.Add("b");
  list.SetValue("k", "v");
  // The inner end only lowers the count from 2 to 1, so the closing notification is still held
  // back.
  list.EndUpdate();
  EXPECT_EQ(log.events, (L{"changing"}));
  EXPECT_EQ(list.UpdateCount(), 1);
  list.EndUpdate();
  EXPECT_EQ(log.events, (L{"changing", "change"}));
  EXPECT_EQ(list.UpdateCount(), 0);
  list.EndUpdate();  // unbalanced: ignored
  EXPECT_EQ(list.UpdateCount(), 0);

  // Whole-list operations are batches of their own.
  for (auto op : std::vector<std::function<void()>>{[&] { list.SetText("x\r\ny\r\nz"); },
                                                    [&] { list.SetCommaText("1,2"); },
                                                    [&] {
                                                      TStringList other;
                                                      other.Add("o");
                                                      list.Assign(other);
                                                    },
                                                    [&] { list.AddStrings(list); }}) {
    // Clearing the log first lets each operation be judged alone: one pair of events, however many
    // lines it touches.
    log.events.clear();
    op();
    EXPECT_EQ(log.events, (L{"changing", "change"}));
  }
  // Assign left the single line "o", and adding the list to itself doubled it. The number of lines
  // to add has to be settled before adding starts, or the list would keep growing ahead of the
  // loop.
  EXPECT_EQ(Lines(list), (L{"o", "o"}));
}

// A subclass that reacts to its own changes, as lists with parsed content do.
class CountingList : public TStringList {
 public:
  int rebuilds = 0;

 protected:
  void Changed() override {
    // Calls made while an update is open are passed over, so content derived from the lines is
    // rebuilt once, from the finished list.
    if (UpdateCount() == 0) ++rebuilds;
    TStringList::Changed();
  }
};

TEST(TStringListTest, SubclassSeesChangedOncePerBatch) {
  CountingList list;
  // Three lines are stored, yet only one rebuild is due.
  list.SetText("a\r\nb\r\nc");
  EXPECT_EQ(list.rebuilds, 1);
  list.Add("d");
  EXPECT_EQ(list.rebuilds, 2);
}

TEST(TStringListTest, FilesAreUtf8) {
  // The process id keeps test runs going on at the same time from sharing a file.
  const std::string path =
      (std::filesystem::temp_directory_path() / ("tmx_strings_" + std::to_string(getpid()) + ".txt"))
          .string();
  TStringList list;
  list.Add("interação");
  list.Add("");
  list.Add("fim");
  list.SaveToFile(path);
  {
    // Binary mode shows the exact bytes: no byte order mark, and CR LF after every line, the last
    // included.
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    EXPECT_EQ(bytes.str(), "interação\r\n\r\nfim\r\n");
  }
  {
    // The enclosing block closes the stream, so the text is on file before it is loaded.
    std::ofstream out(path, std::ios::binary);
    // Loading must drop the byte order mark, accept a lone LF and take a last line without a
    // break.
    out << "\xEF\xBB\xBFprimeira\nsegunda";
  }
  TStringList back;
  back.LoadFromFile(path);
  EXPECT_EQ(Lines(back), (L{"primeira", "segunda"}));
  std::filesystem::remove(path);
  EXPECT_ANY_THROW(back.LoadFromFile(path));
  EXPECT_EQ(back.Count(), 2);  // a failed load leaves the list alone
}

}  // namespace
}  // namespace tmx

namespace tmx {
namespace {

// A list that rejects some texts in its change notification, as a list that
// parses its text does.
class RejectingList : public TStringList {
 protected:
  void Changed() override {
    // Throwing only outside an update places the error at the end of a batch, when the lines are
    // already stored.
    if (UpdateCount() == 0 && IndexOf("bad") >= 0) throw EStringListError("rejected");
    TStringList::Changed();
  }
};

// SetText and Assign are batches, so the error arises while they close their update. It must pass
// through to the caller, and the update count must still return to zero, or later changes would
// never be reported.
TEST(TStringListTest, AnErrorOfTheChangeNotificationReachesTheCaller) {
  RejectingList list;
  EXPECT_THROW(list.SetText("good\nbad"), EStringListError);
  TStringList source;
  source.Add("bad");
  EXPECT_THROW(list.Assign(source), EStringListError);
  EXPECT_EQ(list.UpdateCount(), 0);
}

}  // namespace
}  // namespace tmx
