// The dataset framework over an in-memory row source: states, navigation,
// editing, bookmarks, calculated and lookup fields, data links and events.
#include <gtest/gtest.h>

#include <langinfo.h>

#include <cmath>

#include "platform/dataset/DataLinks.h"
#include "platform/dataset/DataSet.h"
#include "tests/platform/dataset/MemoryDataSet.h"

namespace tmx {
namespace {

using test::TMemoryDataSet;

// Returns a closed dataset, so a test can attach events or fields before opening it. Ids count
// from 1, and names start over after the fourth row.
std::unique_ptr<TMemoryDataSet> People(int rows = 3) {
  std::vector<std::vector<Variant>> data;
  const char* names[] = {"ana", "bia", "caio", "duda"};
  for (int i = 0; i < rows; ++i) data.push_back({Variant(i + 1), Variant(std::string(names[i % 4]))});
  return std::make_unique<TMemoryDataSet>(
      std::vector<test::Column>{{"id", ftInteger}, {"name", ftString, 20}}, std::move(data));
}

// Moves the cursor: after the walk the dataset stands at Eof, so a caller that cares about the
// current record must reposition it.
std::vector<std::string> Names(TDataSet& ds) {
  std::vector<std::string> out;
  for (ds.First(); !ds.Eof(); ds.Next()) out.push_back(ds.FieldByName("name")->AsString());
  return out;
}

TEST(DataSetTest, OpenPositionsOnTheFirstRecordAndNavigates) {
  auto ds = People();
  ds->Open();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_TRUE(ds->Bof());
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->Fields()[0]->AsInteger(), 1);
  ds->Next();
  ds->Next();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "caio");
  ds->Next();  // past the last record: EOF, the record stays
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "caio");
  // The failed Next left the cursor on the third record, so one step back reaches the second,
  // "bia".
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "bia");
  ds->Last();
  // Last sets Eof at once, whereas walking there with Next takes one extra call beyond the last
  // record.
  EXPECT_TRUE(ds->Eof());
  EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 3);
  ds->First();
  EXPECT_TRUE(ds->Bof());
  // Returns the distance really moved: from the first of three records only two of the five steps
  // are possible.
  EXPECT_EQ(ds->MoveBy(5), 2);
  EXPECT_EQ(Names(*ds), (std::vector<std::string>{"ana", "bia", "caio"}));
}

TEST(DataSetTest, EmptyDataSetIsBofAndEofAndItsFieldsReadEmpty) {
  auto ds = People(0);
  ds->Open();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_TRUE(ds->Bof());
  EXPECT_TRUE(ds->Eof());
  // Without a record the fields still exist and read as null, "" or 0 instead of raising.
  EXPECT_TRUE(ds->FieldByName("name")->IsNull());
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "");
  EXPECT_EQ(ds->FieldByName("id")->AsInteger(), 0);
}

TEST(DataSetTest, ClosingDestroysDefaultFieldsButPersistentFieldsReadEmpty) {
  auto ds = People();
  ds->Open();
  EXPECT_EQ(ds->FieldCount(), 2);
  ds->Close();
  // Fields that Open created itself disappear on closing, so a pointer to one must not be kept
  // across Close.
  EXPECT_EQ(ds->FieldCount(), 0);
  EXPECT_THROW(ds->FieldByName("name"), EDatabaseError);

  // A field attached before Open suppresses the default ones, which is why the count below is 1
  // although the source has two columns. This field survives closing and can be read again after
  // the next Open.
  auto* name = new TStringField(ds.get());
  name->SetFieldName("name");
  name->SetSize(20);
  name->SetDataSet(ds.get());
  EXPECT_EQ(name->AsString(), "");  // closed: no value
  ds->Open();
  EXPECT_EQ(ds->FieldCount(), 1);
  EXPECT_EQ(name->AsString(), "ana");
  ds->Close();
  EXPECT_EQ(name->AsString(), "");
  EXPECT_TRUE(name->IsNull());
}

TEST(DataSetTest, EditPostWritesAndCancelRestores) {
  auto ds = People();
  ds->Open();
  ds->Next();
  ds->Edit();
  EXPECT_EQ(ds->State(), dsEdit);
  ds->FieldByName("name")->SetAsString("beatriz");
  EXPECT_TRUE(ds->Modified());
  ds->Post();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "beatriz");
  // Rows() shows the stored data, here the second record's name column. Checking it besides the
  // field proves that Post wrote the value through to the source.
  EXPECT_EQ(ds->Rows()[1][1].AsString(), "beatriz");

  ds->Edit();
  ds->FieldByName("name")->SetAsString("zz");
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "beatriz");
  // The cancelled text must appear neither in the field nor in the stored row.
  EXPECT_EQ(ds->Rows()[1][1].AsString(), "beatriz");
}

TEST(DataSetTest, AFailedOpenLeavesTheDataSetClosedAndReopenable) {
  auto ds = People();
  ds->failOpen = true;
  int afterOpen = 0;
  ds->AfterOpen = [&](TDataSet*) { ++afterOpen; };
  EXPECT_THROW(ds->Open(), EDatabaseError);
  // An open that throws halfway must undo its own state. Otherwise the dataset would look open
  // without data, and the retry below could not start cleanly.
  EXPECT_FALSE(ds->Active());
  EXPECT_EQ(ds->State(), dsInactive);
  EXPECT_EQ(afterOpen, 0);
  ds->failOpen = false;
  ds->Open();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "ana");
}

TEST(DataSetTest, SettingAFieldOutsideEditRaises) {
  auto ds = People();
  ds->Open();
  EXPECT_THROW(ds->FieldByName("name")->SetAsString("x"), EDatabaseError);
}

TEST(DataSetTest, EditingAnEmptyDataSetStartsAnInsert) {
  auto ds = People(0);
  ds->Open();
  // There is no record to edit, so the call begins a new one instead.
  ds->Edit();
  EXPECT_EQ(ds->State(), dsInsert);
  ds->FieldByName("id")->SetAsInteger(7);
  ds->FieldByName("name")->SetAsString("new");
  ds->Post();
  EXPECT_FALSE(ds->IsEmpty());
  // The dataset was at both ends while empty. Posting its first record must clear the Eof flag, or
  // a loop over the records would skip it.
  EXPECT_FALSE(ds->Eof());
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "new");
  ASSERT_EQ(ds->Rows().size(), 1u);
}

TEST(DataSetTest, InsertPutsTheRecordAtTheCursorAndCancelReturnsToTheFormerOne) {
  auto ds = People();
  ds->Open();
  ds->Next();
  ds->Insert();
  EXPECT_TRUE(ds->FieldByName("name")->IsNull());
  ds->Cancel();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "bia");

  // The cursor is on "bia" again, so the new record goes in front of it, between "ana" and "bia".
  ds->Insert();
  ds->FieldByName("id")->SetAsInteger(9);
  ds->FieldByName("name")->SetAsString("ines");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "ines");
  EXPECT_EQ(Names(*ds), (std::vector<std::string>{"ana", "ines", "bia", "caio"}));

  // Names left the cursor at the end, but Append adds after the last record wherever the cursor
  // stands.
  ds->Append();
  ds->FieldByName("name")->SetAsString("zeca");
  ds->Post();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "zeca");
  EXPECT_EQ(Names(*ds).back(), "zeca");
}

TEST(DataSetTest, DeleteRemovesTheRecordAndMovesToTheNext) {
  auto ds = People();
  ds->Open();
  ds->Next();
  ds->Delete();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "caio");
  // This deletes the last record, "caio". With nothing after it, the cursor falls back to the
  // previous one, "ana".
  ds->Delete();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "ana");
  ds->Delete();
  EXPECT_TRUE(ds->IsEmpty());
  EXPECT_THROW(ds->Delete(), EDatabaseError);
}

TEST(DataSetTest, PostErrorEventChoosesRetryOrFail) {
  auto ds = People();
  ds->Open();
  int calls = 0;
  // The handler decides through the action it receives by reference. Asking for a retry makes Post
  // try again, so one refusal gives one event and two attempts.
  ds->OnPostError = [&](TDataSet*, EDatabaseError& e, TDataAction& action) {
    ++calls;
    EXPECT_STREQ(e.what(), "post refused");
    action = daRetry;
  };
  ds->Edit();
  ds->FieldByName("name")->SetAsString("again");
  ds->failNextPost = true;
  ds->Post();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(ds->postAttempts, 2);
  EXPECT_EQ(ds->Rows()[0][1].AsString(), "again");

  // Without a handler the error reaches the caller, and the typed value stays in the edit so it
  // can be corrected or cancelled.
  ds->OnPostError = nullptr;
  ds->Edit();
  ds->FieldByName("name")->SetAsString("lost?");
  ds->failNextPost = true;
  EXPECT_THROW(ds->Post(), EDatabaseError);
  EXPECT_EQ(ds->State(), dsEdit);  // a failed post keeps the edit
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "lost?");
  ds->Cancel();
}

TEST(DataSetTest, CheckBrowseModePostsAModifiedEditBeforeScrolling) {
  auto ds = People();
  ds->Open();
  ds->Edit();
  ds->FieldByName("name")->SetAsString("ana2");
  // Moving away would lose the pending edit, so the change is posted first and only then does the
  // cursor move to "bia".
  ds->Next();
  EXPECT_EQ(ds->State(), dsBrowse);
  EXPECT_EQ(ds->Rows()[0][1].AsString(), "ana2");
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "bia");
}

TEST(DataSetTest, BookmarksFindTheRecordAgain) {
  auto ds = People();
  ds->Open();
  ds->Next();
  const TBookmark mark = ds->Bookmark();
  ds->Last();
  ds->GotoBookmark(mark);
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "bia");
  // Back from past the end (a walk to Eof), the record stands inside the
  // rows again: the next move moves.
  for (ds->First(); !ds->Eof(); ds->Next()) {
  }
  // The jump must also clear the Eof flag left by the walk. If it stayed set, a loop testing Eof
  // would stop on a record in the middle.
  ds->GotoBookmark(mark);
  EXPECT_FALSE(ds->Eof());
  EXPECT_FALSE(ds->Bof());
  ds->Next();
  EXPECT_NE(ds->FieldByName("name")->AsString(), "bia");
  ds->GotoBookmark(mark);
  ds->Prior();
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "ana");
}

TEST(DataSetTest, ScrollEventsRunAroundEveryMove) {
  auto ds = People();
  std::vector<std::string> log;
  ds->BeforeScroll = [&](TDataSet*) { log.push_back("before"); };
  // Logging a field's value instead of a fixed word shows that the new record is already loaded
  // when the event runs.
  ds->AfterScroll = [&](TDataSet* d) { log.push_back(d->FieldByName("name")->AsString()); };
  ds->AfterOpen = [&](TDataSet*) { log.push_back("open"); };
  ds->Open();
  ds->Next();
  // Opening runs the after-scroll event for the first record but no before-scroll event, as there
  // was no record to leave.
  EXPECT_EQ(log, (std::vector<std::string>{"open", "ana", "before", "bia"}));
}

TEST(DataSetTest, CalculatedAndLookupFieldsAreFilledForEachRecord) {
  // Only codes 1 and 2 exist here, so the third person, with id 3, has no match and the lookup
  // field must read null.
  auto cities = std::make_unique<TMemoryDataSet>(
      std::vector<test::Column>{{"code", ftInteger}, {"city", ftString, 20}},
      std::vector<std::vector<Variant>>{{Variant(1), Variant(std::string("Recife"))},
                                        {Variant(2), Variant(std::string("Natal"))}});
  cities->Open();
  auto ds = People();
  for (const char* n : {"id", "name"}) {
    // Adding any field by hand suppresses the default ones, so the two data columns have to be
    // created explicitly beside the calculated and lookup fields.
    TFieldDef def(n, std::string(n) == "id" ? ftInteger : ftString, std::string(n) == "id" ? 0 : 20, 0);
    TField* f = def.CreateField(ds.get(), ds.get());
    (void)f;
  }
  auto* upper = new TStringField(ds.get());
  upper->SetFieldName("upper");
  upper->SetFieldKind(fkCalculated);
  upper->SetDataSet(ds.get());
  auto* city = new TStringField(ds.get());
  city->SetFieldName("city");
  city->SetFieldKind(fkLookup);
  city->SetLookupDataSet(cities.get());
  // KeyFields names a field of this dataset, and LookupKeyFields its counterpart in the other one.
  // For the second record, id 2 is matched with code 2 and the result field yields "Natal".
  city->SetKeyFields("id");
  city->SetLookupKeyFields("code");
  city->SetLookupResultField("city");
  city->SetDataSet(ds.get());
  // Sets a field while the dataset is only browsing, which a data field would refuse; a calculated
  // field may be written during this event.
  ds->OnCalcFields = [](TDataSet* d) {
    d->FieldByName("upper")->SetAsString(d->FieldByName("name")->AsString() + "!");
  };
  ds->Open();
  EXPECT_EQ(upper->AsString(), "ana!");
  EXPECT_EQ(city->AsString(), "Recife");
  ds->Next();
  EXPECT_EQ(upper->AsString(), "bia!");
  EXPECT_EQ(city->AsString(), "Natal");
  ds->Next();
  EXPECT_TRUE(city->IsNull());
  // A changed data field recalculates at once.
  ds->Edit();
  ds->FieldByName("name")->SetAsString("carla");
  // The new text is visible before Post, so the calculation reads the record being edited.
  EXPECT_EQ(upper->AsString(), "carla!");
  ds->Cancel();
  // The lookup dataset is destroyed before the field that refers to it. The field must drop its
  // pointer, or its next use would reach freed memory.
  cities.reset();  // the lookup field forgets a destroyed lookup dataset
  EXPECT_EQ(city->LookupDataSet(), nullptr);
}

TEST(DataSetTest, LookupFieldWithoutItsInformationRefusesToOpen) {
  auto ds = People();
  ds->FieldDefs().Add("id", ftInteger);
  auto* f = new TStringField(ds.get());
  f->SetFieldName("x");
  f->SetFieldKind(fkLookup);
  f->SetDataSet(ds.get());
  // The field names neither a lookup dataset nor keys. Open must report this and leave the dataset
  // inactive instead of failing later on a record.
  EXPECT_THROW(ds->Open(), EDatabaseError);
  EXPECT_FALSE(ds->Active());
}

// Turns each notification into a word, so a test can compare both which ones arrived and in what
// order.
class RecordingLink : public TDataLink {
 public:
  std::vector<std::string> log;

 protected:
  void ActiveChanged() override { log.push_back(Active() ? "active" : "inactive"); }
  // A null field means that the record as a whole changed; otherwise the notification is about
  // that single field.
  void RecordChanged(TField* field) override {
    log.push_back(field ? "field " + field->FieldName() : "record");
  }
  void EditingChanged() override { log.push_back(Editing() ? "editing" : "not editing"); }
};

TEST(DataSetTest, DataLinksHearStateRecordAndFieldChanges) {
  auto ds = People();
  TDataSource source(nullptr);
  source.SetDataSet(ds.get());
  RecordingLink link;
  link.SetDataSource(&source);
  ds->Open();
  ds->Next();
  ds->Edit();
  ds->FieldByName("name")->SetAsString("x");
  ds->Cancel();
  ds->Close();
  EXPECT_EQ(link.log, (std::vector<std::string>{"active", "record", "editing", "record", "field name",
                                                "not editing", "record", "inactive"}));
  // Disabled controls hear one change when enabled again.
  link.log.clear();
  ds->Open();
  ds->DisableControls();
  ds->Next();
  ds->Next();
  ds->EnableControls();
  // The two moves made while controls were disabled are reported as one "record", sent on
  // enabling.
  EXPECT_EQ(link.log, (std::vector<std::string>{"active", "record"}));
}

TEST(DataSetTest, MasterLinkReportsMasterRecordChangesAndRefusesCircles) {
  auto master = People();
  TDataSource source(nullptr);
  source.SetDataSet(master.get());
  auto detail = People(1);
  detail->Open();
  TMasterDataLink link(detail.get());
  int changes = 0, disables = 0;
  link.OnMasterChange = [&](TObject*) { ++changes; };
  link.OnMasterDisable = [&](TObject*) { ++disables; };
  link.SetFieldNames("id");
  link.SetDataSource(&source);
  disables = 0;  // naming the fields of an inactive link disabled it
  master->Open();
  // Opening the master counts as a change, since the detail then has a first master record to
  // follow. Closing it further down reports a disable instead.
  EXPECT_EQ(changes, 1);
  ASSERT_EQ(link.Fields().size(), 1u);
  master->Next();
  EXPECT_EQ(changes, 2);
  master->Close();
  EXPECT_EQ(disables, 1);

  TDataSource self(nullptr);
  struct Linked : TMemoryDataSet {
    using TMemoryDataSet::TMemoryDataSet;
    TDataSource* src = nullptr;
    TDataSource* GetDataSource() const override { return src; }
  } linked({{"id", ftInteger}}, {});
  // The dataset already names this source as its master. Attaching the source to the same dataset
  // would make it follow itself, so that is refused.
  linked.src = &self;
  EXPECT_THROW(self.SetDataSet(&linked), EDatabaseError);
}

// A float read as an integer is rounded; one no integer of the asked width
// holds is refused, never wrapped into another number.
TEST(DataSetTest, FloatFieldReadAsIntegerRoundsOrRefuses) {
  const double huge = 1e30;
  TMemoryDataSet ds({{"v", ftFloat}}, {{Variant(2.5)}, {Variant(-2.5)}, {Variant(3e9)}, {Variant(huge)}});
  ds.Open();
  TField* v = ds.FieldByName("v");
  // A half is rounded away from zero here: 2.5 gives 3 and -2.5 gives -3. Variant rounds 2.5 to
  // the even 2, so the two conversions are not interchangeable.
  EXPECT_EQ(v->AsInteger(), 3);
  ds.Next();
  EXPECT_EQ(v->AsInteger(), -3);
  EXPECT_EQ(v->AsLargeInt(), -3);
  ds.Next();
  // 3e9 exceeds the 32-bit maximum of 2147483647 but fits 64 bits, so only the narrower read is
  // refused. 1e30 fits neither.
  EXPECT_THROW(v->AsInteger(), EDatabaseError);
  EXPECT_EQ(v->AsLargeInt(), 3000000000LL);
  ds.Next();
  EXPECT_THROW(v->AsInteger(), EDatabaseError);
  EXPECT_THROW(v->AsLargeInt(), EDatabaseError);
}

// An integer field takes a floating value only when it is whole and within
// the field's width, as it takes text: 1.5 is refused (never rounded to 2),
// as "1.5" is, and the record keeps its former value.
TEST(DataSetTest, IntegerFieldTakesOnlyAWholeFloat) {
  TMemoryDataSet ds({{"i", ftInteger}, {"b", ftLargeint}}, {{Variant(7), Variant(7LL)}});
  ds.Open();
  ds.Edit();
  TField* i = ds.FieldByName("i");
  TField* b = ds.FieldByName("b");
  // 0.49999999999999994 lies just below a half, and adding 0.5 to it in double arithmetic gives 1,
  // so a test for whole numbers built on that would go wrong. NaN and infinity must be refused
  // before any cast, as converting them to an integer is undefined.
  for (double Value : {1.5, -2.5, 0.49999999999999994, 3e9, 1e30, std::nan(""), HUGE_VAL}) {
    EXPECT_THROW(i->SetAsFloat(Value), EDatabaseError) << Value;
    EXPECT_EQ(i->AsInteger(), 7) << Value;
  }
  EXPECT_THROW(i->SetAsString("1.5"), EConvertError);
  // This is 2 to the power 63, one above the largest 64-bit integer. That maximum becomes the same
  // double when converted, so a range check has to exclude equality.
  EXPECT_THROW(b->SetAsFloat(9223372036854775808.0), EDatabaseError);
  i->SetAsFloat(-2147483648.0);
  // Written as a subtraction because 2147483648 does not fit an int, so the lowest value cannot be
  // formed by negating a plain int literal.
  EXPECT_EQ(i->AsInteger(), -2147483647 - 1);
  i->SetAsFloat(-0.0);
  EXPECT_EQ(i->AsInteger(), 0);
  b->SetAsFloat(9007199254740992.0);
  EXPECT_EQ(b->AsLargeInt(), 9007199254740992LL);
}

// A float field writes its text with "." under any locale of the desktop
// (the tests run once more under pt_BR, whose separator is ","), and reads
// what it writes; text typed by a person is read in the process's locale
// too, and whole: "2,5" is 2.5 only where "," is the decimal separator, and
// "1.500", thousands under pt_BR, is refused there rather than read as 1.5.
TEST(DataSetTest, NumberFieldsWriteWithAPointAndReadTypedTextInTheLocale) {
  TMemoryDataSet ds({{"f", ftFloat}}, {{Variant(123.45)}});
  ds.Open();
  TField* Field = ds.FieldByName("f");
  EXPECT_EQ(Field->AsString(), "123.45");
  ds.Edit();
  // Asks the C library for the current decimal separator, so the same table serves both runs.
  const bool CommaLocale = std::string(nl_langinfo(RADIXCHAR)) == ",";
  struct TCase {
    const char* Written;
    const char* Read;  // null: refused
    // Differs from the column before it where the separator matters: "1,500" is 1.5 only in a
    // comma locale and "1.500" only in a point locale.
    const char* ReadUnderComma;
  };
  for (const TCase& Case :
       {TCase{"123.45", "123.45", "123.45"}, TCase{"-1.5e-7", "-1.5e-07", "-1.5e-07"},
        TCase{"2,5", nullptr, "2.5"}, TCase{"1,500", nullptr, "1.5"}, TCase{"-0,25e1", nullptr, "-2.5"},
        TCase{" 7.0001 ", "7.0001", "7.0001"}, TCase{"1.500", "1.5", nullptr},
        TCase{"12.345.678", nullptr, nullptr}, TCase{"1,234.5", nullptr, nullptr},
        TCase{"1.234,5", nullptr, nullptr}, TCase{"12.5x", nullptr, nullptr}, TCase{",", nullptr, nullptr}}) {
    const char* Read = CommaLocale ? Case.ReadUnderComma : Case.Read;
    // Gives the field a known value before each case. After a refusal it must still read "-1", so
    // neither a partial parse nor the previous case's result can pass unnoticed.
    Field->SetAsFloat(-1);
    if (Read == nullptr) {
      EXPECT_THROW(Field->SetAsString(Case.Written), EConvertError) << Case.Written;
      EXPECT_EQ(Field->AsString(), "-1") << Case.Written;
    } else {
      Field->SetAsString(Case.Written);
      EXPECT_EQ(Field->AsString(), Read) << Case.Written;
    }
  }
  Field->SetAsFloat(0.1);
  EXPECT_EQ(Field->AsString(), "0.1");
  EXPECT_DOUBLE_EQ(Field->AsFloat(), 0.1);
}

TEST(DataSetTest, FieldValuesOfSeveralFieldsAreAnArray) {
  auto ds = People();
  ds->Open();
  // Field names are separated by semicolons, and the array holds their values in the order named,
  // starting at index 0. One unknown name makes the whole request fail.
  const Variant v = ds->FieldValues("id;name");
  ASSERT_TRUE(v.IsArray());
  EXPECT_EQ(v.Element(0).AsInteger(), 1);
  EXPECT_EQ(v.Element(1).AsString(), "ana");
  EXPECT_THROW(ds->FieldValues("id;nope"), EDatabaseError);
}

TEST(DataSetTest, ValidateShowsTheNewValueToTheEvent) {
  auto ds = People();
  ds->Open();
  std::string seen;
  // While the event runs the field already reads as the new value, though it is not yet accepted.
  // Throwing rejects it, and the field goes back to the last accepted text, "good".
  ds->FieldByName("name")->OnValidate = [&](TField* f) {
    seen = f->AsString();
    if (seen == "bad") throw EDatabaseError("refused");
  };
  ds->Edit();
  ds->FieldByName("name")->SetAsString("good");
  EXPECT_EQ(seen, "good");
  EXPECT_THROW(ds->FieldByName("name")->SetAsString("bad"), EDatabaseError);
  EXPECT_EQ(ds->FieldByName("name")->AsString(), "good");
  ds->Cancel();
}

}  // namespace
}  // namespace tmx
