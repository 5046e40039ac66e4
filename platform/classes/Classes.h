// String lists: lines of UTF-8 text, each with an optional opaque pointer,
// name=value access, sorting, and change notification.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/classes/Exception.h"
#include "platform/classes/Object.h"

namespace tmx {

class TStream;

class EStringListError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EStringListError"; }
};

enum TDuplicates { dupIgnore, dupAccept, dupError };

// The list interface. Subclasses supply the storage (Get, Count, Insert,
// Delete, Clear and the object slots); everything else is built on those.
class TStrings : public TObject {
 public:
  TStrings() = default;
  TStrings(const TStrings&) = delete;
  TStrings& operator=(const TStrings&) = delete;

  virtual int Count() const = 0;
  virtual const std::string& Get(int index) const = 0;
  virtual void Put(int index, const std::string& s);
  virtual void* GetObject(int index) const;
  virtual void PutObject(int index, void* object);
  virtual void Insert(int index, const std::string& s) = 0;
  void InsertObject(int index, const std::string& s, void* object);
  virtual void Delete(int index) = 0;
  virtual void Clear() = 0;

  const std::string& Strings(int index) const { return Get(index); }
  void SetStrings(int index, const std::string& s) { Put(index, s); }
  const std::string& operator[](int index) const { return Get(index); }
  void* Objects(int index) const { return GetObject(index); }
  void SetObjects(int index, void* object) { PutObject(index, object); }

  // Appends (or, in a sorted list, inserts in order); returns the index.
  virtual int Add(const std::string& s);
  virtual int AddObject(const std::string& s, void* object);
  void AddStrings(const TStrings& strings);
  // Replaces the lines (and objects) with those of `source`, in one update.
  virtual void Assign(const TStrings& source);
  void Exchange(int index1, int index2);
  void Move(int curIndex, int newIndex);

  // Index of the first line equal to `s` (letter case as CompareStrings), or -1.
  virtual int IndexOf(const std::string& s) const;
  int IndexOfObject(const void* object) const;
  // Index of the first line whose name is `name`, or -1.
  virtual int IndexOfName(const std::string& name) const;

  // Lines joined with LineBreak, each followed by one; setting splits at
  // CR LF, LF or CR.
  std::string Text() const { return GetTextStr(); }
  void SetText(const std::string& text) { SetTextStr(text); }
  const std::string& LineBreak() const noexcept { return lineBreak_; }
  void SetLineBreak(std::string lineBreak) { lineBreak_ = std::move(lineBreak); }

  // The lines as one delimited text: an item holding the delimiter, the quote
  // character or (unless StrictDelimiter) a blank is quoted, quotes doubled.
  std::string DelimitedText() const;
  void SetDelimitedText(const std::string& text);
  // DelimitedText with "," and '"'.
  std::string CommaText() const;
  void SetCommaText(const std::string& text);
  char Delimiter() const noexcept { return delimiter_; }
  void SetDelimiter(char c) { delimiter_ = c; }
  char QuoteChar() const noexcept { return quoteChar_; }
  void SetQuoteChar(char c) { quoteChar_ = c; }
  // When false, blanks separate items too and are trimmed around them.
  bool StrictDelimiter() const noexcept { return strictDelimiter_; }
  void SetStrictDelimiter(bool value) { strictDelimiter_ = value; }

  // name=value lines. Names compare as CompareStrings does (without regard to
  // letter case unless the list is case-sensitive).
  char NameValueSeparator() const noexcept { return nameValueSeparator_; }
  void SetNameValueSeparator(char c) { nameValueSeparator_ = c; }
  // The name of line `index`; empty when the line has no separator.
  std::string Names(int index) const;
  // The value of the first line named `name`; empty when there is none.
  std::string Values(const std::string& name) const;
  // Replaces the value of `name`, appends "name=value" when there is no such
  // line, and deletes the line when `value` is empty.
  void SetValue(const std::string& name, const std::string& value);
  // The text after the first separator of line `index` (empty without one).
  std::string ValueFromIndex(int index) const;
  void SetValueFromIndex(int index, const std::string& value);

  // Updates nest; the list reports its changes once, when the outermost
  // update ends.
  void BeginUpdate();
  void EndUpdate();
  int UpdateCount() const noexcept { return updateCount_; }

  void LoadFromFile(const std::string& fileName);
  void SaveToFile(const std::string& fileName) const;
  void LoadFromStream(TStream& stream);
  void SaveToStream(TStream& stream) const;

  // Compares two lines or names the way this list does.
  virtual int CompareStrings(const std::string& a, const std::string& b) const;

 protected:
  virtual std::string GetTextStr() const;
  virtual void SetTextStr(const std::string& text);
  // Called with true when the outermost update begins and false when it ends.
  virtual void SetUpdateState(bool updating);
  void CheckIndex(int index, int limit) const;

 private:
  std::string JoinDelimited(char delimiter, char quote) const;
  void SplitDelimited(const std::string& text, char delimiter, char quote);

  int updateCount_ = 0;
  std::string lineBreak_ = "\r\n";
  char delimiter_ = ',';
  char quoteChar_ = '"';
  char nameValueSeparator_ = '=';
  bool strictDelimiter_ = false;
};

using TStringListSortCompare = std::function<int(const class TStringList& list, int index1, int index2)>;

// The string list: lines in memory, optionally sorted, with change events.
class TStringList : public TStrings {
 public:
  TStringList() = default;
  ~TStringList() override;

  int Count() const override { return static_cast<int>(items_.size()); }
  const std::string& Get(int index) const override;
  void Put(int index, const std::string& s) override;
  void* GetObject(int index) const override;
  void PutObject(int index, void* object) override;
  void Insert(int index, const std::string& s) override;
  void Delete(int index) override;
  void Clear() override;

  int Add(const std::string& s) override;
  int AddObject(const std::string& s, void* object) override;
  int IndexOf(const std::string& s) const override;

  // Binary search of a sorted list: true when found, `index` the first match
  // or the place where `s` would go.
  virtual bool Find(const std::string& s, int& index) const;
  virtual void Sort();
  virtual void CustomSort(const TStringListSortCompare& compare);

  bool Sorted() const noexcept { return sorted_; }
  void SetSorted(bool value);
  // Applies to a sorted list only: what Add does with a line already there.
  TDuplicates Duplicates() const noexcept { return duplicates_; }
  void SetDuplicates(TDuplicates value) { duplicates_ = value; }
  bool CaseSensitive() const noexcept { return caseSensitive_; }
  void SetCaseSensitive(bool value);

  int CompareStrings(const std::string& a, const std::string& b) const override;

  // Raised before and after each change (for a batch: when it begins and ends).
  TNotifyEvent OnChange;
  TNotifyEvent OnChanging;

 protected:
  virtual void Changed();
  virtual void Changing();
  void SetUpdateState(bool updating) override;
  // Inserts without the sorted-list check (the insertion point is known).
  virtual void InsertItem(int index, const std::string& s, void* object);

 private:
  struct Item {
    std::string text;
    void* object = nullptr;
  };

  std::vector<Item> items_;
  TDuplicates duplicates_ = dupIgnore;
  bool sorted_ = false;
  bool caseSensitive_ = false;
};

}  // namespace tmx
