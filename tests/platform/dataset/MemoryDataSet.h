// A dataset over rows held in memory, for testing the framework: each record
// buffer is a Record (row number, bookmark flag, one Variant per field), and
// the native value buffers are converted to and from those Variants.
#pragma once

#include <cstring>
#include <memory>
#include <vector>

#include "platform/dataset/DataSet.h"
#include "platform/dataset/NativeValues.h"

namespace tmx::test {

// Serves a fixed set of columns and a vector of rows as an open dataset, with cursor_ as its only
// position. Opening turns the columns into field definitions and binds the fields. GetRecord then
// moves the cursor and copies one row into a Record, field reads and writes work on that copy, and
// InternalPost carries it back into rows_. Rows are indexed by FieldNo() - 1 and a Record's values
// by the field's Index(), so every copy between the two has to translate.
struct Column {
  std::string name;
  TFieldType type;
  int size = 0;
};

class TMemoryDataSet : public TDataSet {
 public:
  struct Record {
    int row = -1;  // 0-based row index; -1 for a new record
    TBookmarkFlag flag = bfCurrent;
    std::vector<Variant> values;  // one per field, in field order
  };

  TMemoryDataSet(std::vector<Column> columns, std::vector<std::vector<Variant>> rows)
      : TDataSet(nullptr), columns_(std::move(columns)), rows_(std::move(rows)) {
    // A bookmark is the bare row index, so this size must match the sizeof(int) copies in
    // GetBookmarkData, SetBookmarkData and InternalGotoBookmark.
    SetBookmarkSize(sizeof(int));
  }
  // Closes here because once this destructor ends, virtual calls from the base no longer reach
  // InternalClose above it.
  ~TMemoryDataSet() override { Close(); }

  std::vector<std::vector<Variant>>& Rows() { return rows_; }
  // Makes one InternalPost throw. The flag is cleared before the throw, so a retry goes through,
  // and postAttempts counts the refused post too.
  bool failNextPost = false;
  int postAttempts = 0;

  std::unique_ptr<TStream> CreateBlobStream(TField* field, TBlobStreamMode mode) override {
    auto stream = std::make_unique<TMemoryStream>();
    if (mode == bmRead) {
      const TBytes bytes = Current(field).IsNull() ? TBytes{} : Current(field).AsBytes();
      if (!bytes.empty()) stream->WriteBuffer(bytes.data(), static_cast<std::int64_t>(bytes.size()));
      // Writing leaves the position at the end, so it is rewound for the reader. A null field
      // gives an empty stream.
      stream->SetPosition(0);
      return stream;
    }
    // Written bytes reach the record when the stream goes.
    struct Writer : TMemoryStream {
      // Both pointers are borrowed: the stream must be destroyed while the dataset and field still
      // exist and a record is active, since Store looks the record up only then.
      TMemoryDataSet* owner;
      TField* field;
      ~Writer() override {
        TBytes bytes(static_cast<const std::uint8_t*>(Memory()),
                     static_cast<const std::uint8_t*>(Memory()) + Size());
        owner->Store(field, Variant::FromBytes(bytes));
      }
    };
    auto writer = std::make_unique<Writer>();
    writer->owner = this;
    writer->field = field;
    return writer;
  }

  // A false result means null or no record. A null buffer only asks whether there is a value;
  // otherwise the buffer must have room for the field's native form.
  bool GetFieldData(TField* field, void* buffer) override {
    Record* record = ActiveRecord(field);
    if (!record) return false;
    const Variant& v = record->values[static_cast<std::size_t>(field->Index())];
    if (v.IsNull() || v.IsEmpty()) return false;
    if (buffer) ToNative(field, v, buffer);
    return true;
  }

  void SetFieldData(TField* field, const void* buffer) override {
    if (State() != dsEdit && State() != dsInsert && State() != dsCalcFields) DatabaseError(SNotEditing, this);
    // Validation comes before Store, so a value refused by an exception leaves the record as it
    // was. A null buffer stores Null.
    field->Validate(buffer);
    Store(field, buffer ? FromNative(field, buffer) : Variant::Null());
  }

 protected:
  TRecordBuffer AllocRecordBuffer() override { return reinterpret_cast<TRecordBuffer>(new Record); }
  void FreeRecordBuffer(TRecordBuffer& buffer) override {
    // The cast back to Record is needed so that its destructor releases the vector of values.
    delete reinterpret_cast<Record*>(buffer);
    buffer = nullptr;
  }
  int GetRecordSize() override { return sizeof(Record); }
  void InternalInitRecord(TRecordBuffer buffer) override {
    Record* r = Rec(buffer);
    r->row = -1;
    r->values.assign(static_cast<std::size_t>(FieldCount()), Variant::Null());
  }
  TGetResult GetRecord(TRecordBuffer buffer, TGetMode mode, bool) override {
    const int count = static_cast<int>(rows_.size());
    switch (mode) {
      case gmNext:
        // With 3 rows, cursor -1 advances to row 0, while cursor 2 returns grEOF and stays at 2,
        // so a failed move never shifts the position.
        if (cursor_ + 1 >= count) return grEOF;
        ++cursor_;
        break;
      case gmPrior:
        if (cursor_ - 1 < 0) return grBOF;
        --cursor_;
        break;
      case gmCurrent:
        // Pulls a cursor beyond either end back onto a row: with 3 rows, 3 becomes 2 and -1
        // becomes 0. With no rows it ends at -1 and reports grError.
        if (cursor_ >= count) cursor_ = count - 1;
        if (cursor_ < 0) {
          if (count == 0) return grError;
          cursor_ = 0;
        }
        break;
    }
    Record* r = Rec(buffer);
    r->row = cursor_;
    r->flag = bfCurrent;
    r->values.assign(static_cast<std::size_t>(FieldCount()), Variant::Null());
    // Fields without a positive FieldNo have no column behind them and keep the Null assigned
    // above.
    for (int i = 0; i < FieldCount(); ++i)
      if (Fields()[i]->FieldNo() > 0)
        r->values[static_cast<std::size_t>(i)] =
            rows_[static_cast<std::size_t>(cursor_)][static_cast<std::size_t>(Fields()[i]->FieldNo() - 1)];
    // Runs after the copy, so that calculations find the row's data values already in the buffer.
    GetCalcFields(buffer);
    return grOK;
  }
  void ClearCalcFields(TRecordBuffer buffer) override {
    for (int i = 0; i < FieldCount(); ++i)
      if (Fields()[i]->FieldKind() != fkData)
        Rec(buffer)->values[static_cast<std::size_t>(i)] = Variant::Null();
  }
  void GetBookmarkData(TRecordBuffer buffer, void* data) override {
    std::memcpy(data, &Rec(buffer)->row, sizeof(int));
  }
  void SetBookmarkData(TRecordBuffer buffer, const void* data) override {
    std::memcpy(&Rec(buffer)->row, data, sizeof(int));
  }
  TBookmarkFlag GetBookmarkFlag(TRecordBuffer buffer) override { return Rec(buffer)->flag; }
  void SetBookmarkFlag(TRecordBuffer buffer, TBookmarkFlag value) override { Rec(buffer)->flag = value; }
  void InternalGotoBookmark(const void* bookmark) override { std::memcpy(&cursor_, bookmark, sizeof(int)); }
  void InternalSetToRecord(TRecordBuffer buffer) override {
    // A new record has row -1 and no place in rows_, so the cursor stays put.
    if (Rec(buffer)->row >= 0) cursor_ = Rec(buffer)->row;
  }
  void InternalOpen() override {
    cursor_ = -1;
    // Definitions must exist before default fields are created from them, and the fields before
    // they are bound.
    InternalInitFieldDefs();
    if (DefaultFields()) CreateFields();
    BindFields(true);
  }
  void InternalClose() override {
    if (DefaultFields()) DestroyFields();
  }
  bool IsCursorOpen() override { return true; }
  void InternalInitFieldDefs() override {
    FieldDefs().Clear();
    for (const Column& c : columns_) FieldDefs().Add(c.name, c.type, c.size);
  }
  // First and last park the cursor just outside the rows, so that the next gmNext or gmPrior lands
  // on the first or last row.
  void InternalFirst() override { cursor_ = -1; }
  void InternalLast() override { cursor_ = static_cast<int>(rows_.size()); }
  void InternalPost() override {
    ++postAttempts;
    if (failNextPost) {
      failNextPost = false;
      throw EDatabaseError("post refused");
    }
    Record* r = Rec(ActiveBuffer());
    std::vector<Variant> row(columns_.size(), Variant::Null());
    for (int i = 0; i < FieldCount(); ++i)
      if (Fields()[i]->FieldNo() > 0)
        row[static_cast<std::size_t>(Fields()[i]->FieldNo() - 1)] = r->values[static_cast<std::size_t>(i)];
    if (State() == dsEdit) {
      rows_[static_cast<std::size_t>(r->row)] = row;
    } else {
      // A record flagged bfEOF is appended; otherwise it goes in before the cursor's row. With 3
      // rows and cursor 1, the new row becomes index 1 and the old one moves to 2. An empty set
      // has cursor -1, which is raised to 0.
      const int at = r->flag == bfEOF ? static_cast<int>(rows_.size()) : std::max(cursor_, 0);
      rows_.insert(rows_.begin() + at, row);
      cursor_ = at;
    }
  }
  void InternalAddRecord(TRecordBuffer, bool) override {}
  void InternalDelete() override {
    rows_.erase(rows_.begin() + cursor_);
    // The cursor now names the row that followed the deleted one. Deleting index 2 of 3 steps back
    // to 1, and deleting the sole row leaves -1.
    if (cursor_ >= static_cast<int>(rows_.size())) cursor_ = static_cast<int>(rows_.size()) - 1;
  }
  int GetRecordCount() override { return static_cast<int>(rows_.size()); }
  int GetRecNo() override { return cursor_ + 1; }
  bool Locate(const std::string& keyFields, const Variant& keyValues, TLocateOptions) override {
    TField* f = FieldByName(keyFields);
    for (std::size_t i = 0; i < rows_.size(); ++i)
      if (rows_[i][static_cast<std::size_t>(f->FieldNo() - 1)] == keyValues) {
        cursor_ = static_cast<int>(i);
        // The cursor alone does not change the loaded buffers, so they are refetched around the
        // found row. Without a match neither is touched.
        Resync(SetOf(rmExact));
        return true;
      }
    return false;
  }
  // Scans rows_ directly, leaving cursor and buffers alone, and returns the first match's value or
  // Null.
  Variant Lookup(const std::string& keyFields, const Variant& keyValues,
                 const std::string& resultFields) override {
    const int key = FieldDefs().Find(keyFields)->FieldNo() - 1;
    const int result = FieldDefs().Find(resultFields)->FieldNo() - 1;
    for (const auto& row : rows_)
      if (row[static_cast<std::size_t>(key)] == keyValues) return row[static_cast<std::size_t>(result)];
    return Variant::Null();
  }

 private:
  static Record* Rec(TRecordBuffer buffer) { return reinterpret_cast<Record*>(buffer); }
  // Picks the buffer by state: during calculation it is the calc buffer, not the active one, so
  // values land in the record being computed. Browsing an empty set, or a state not listed, gives
  // null.
  Record* ActiveRecord(TField*) {
    switch (State()) {
      case dsCalcFields:
        return Rec(CalcBuffer());
      case dsBrowse:
        return IsEmpty() ? nullptr : Rec(ActiveBuffer());
      case dsEdit:
      case dsInsert:
        return Rec(ActiveBuffer());
      default:
        return nullptr;
    }
  }
  const Variant& Current(TField* field) {
    // Static, because the function returns a reference that must outlive the call.
    static const Variant null = Variant::Null();
    Record* r = ActiveRecord(field);
    return r ? r->values[static_cast<std::size_t>(field->Index())] : null;
  }
  void Store(TField* field, const Variant& v) {
    Record* r = ActiveRecord(field);
    if (!r) DatabaseError("no record", this);
    r->values[static_cast<std::size_t>(field->Index())] = v;
    // Calculated values are filled in while records load and are not user edits, so they raise no
    // change event.
    if (State() != dsCalcFields) DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(field));
  }
  static void ToNative(TField* field, const Variant& v, void* buffer) {
    switch (field->DataType()) {
      case ftString: {
        const std::string s = v.AsString();
        // Copies the terminating NUL as well, which FromNative relies on to find the end.
        std::memcpy(buffer, s.c_str(), s.size() + 1);
        break;
      }
      case ftInteger: {
        const std::int32_t i = v.AsInteger();
        std::memcpy(buffer, &i, 4);
        break;
      }
      case ftLargeint: {
        const std::int64_t i = v.AsInt64();
        std::memcpy(buffer, &i, 8);
        break;
      }
      case ftFloat: {
        const double d = v.AsDouble();
        std::memcpy(buffer, &d, 8);
        break;
      }
      case ftBoolean: {
        // True is written as a 16-bit -1, but FromNative accepts any nonzero value as true.
        const std::int16_t b = v.AsBoolean() ? -1 : 0;
        std::memcpy(buffer, &b, 2);
        break;
      }
      case ftDateTime: {
        // Date-times travel as one double of milliseconds: 0.5 is day 693594 plus 43200000 ms,
        // joined into a single count.
        const double ms = TimeStampToMSecs(DateTimeToTimeStamp(v.AsDateTime()));
        std::memcpy(buffer, &ms, 8);
        break;
      }
      default:
        break;
    }
  }
  static Variant FromNative(TField* field, const void* buffer) {
    switch (field->DataType()) {
      case ftString:
        return Variant(std::string(static_cast<const char*>(buffer)));
      case ftInteger: {
        std::int32_t i;
        std::memcpy(&i, buffer, 4);
        return Variant(i);
      }
      case ftLargeint: {
        std::int64_t i;
        std::memcpy(&i, buffer, 8);
        return Variant(static_cast<long long>(i));
      }
      case ftFloat: {
        double d;
        std::memcpy(&d, buffer, 8);
        return Variant(d);
      }
      case ftBoolean: {
        std::int16_t b;
        std::memcpy(&b, buffer, 2);
        return Variant(b != 0);
      }
      case ftDateTime: {
        double ms;
        std::memcpy(&ms, buffer, 8);
        return Variant::FromDateTime(TimeStampToDateTime(MSecsToTimeStamp(ms)));
      }
      default:
        return Variant::Null();
    }
  }

  std::vector<Column> columns_;
  std::vector<std::vector<Variant>> rows_;
  // -1 is before the first row, rows_.size() is after the last, and anything between is an index
  // into rows_.
  int cursor_ = -1;
};

}  // namespace tmx::test
