/*
 * Builds text parsing, name=value access, line moves and stream transfer on a few overridable
 * storage calls, then supplies a vector-backed list that can stay sorted. Compound edits open an
 * UpdateScope, and updateCount_ holds back change events until the outermost scope closes. Both
 * text parsers copy their input, clear the list and feed Add, so a sorted list orders or drops the
 * parsed lines by its own rules. Lookups compare through the virtual CompareStrings, and the
 * binary search relies on the lines being ordered by that same comparison.
 */
#include "platform/classes/Classes.h"

#include <algorithm>
#include <exception>

#include "platform/classes/Streams.h"
#include "platform/classes/SysUtils.h"

namespace tmx {

namespace {

// Control characters 1 to 31 and the space are blanks; NUL is not, so JoinDelimited tests for it
// separately. Bytes of multi-byte UTF-8 characters do not match, being negative where char is
// signed and above the space where it is unsigned.
bool IsBlank(char c) {
  return c >= 1 && c <= ' ';
}

// Keeps an update of a list open for a scope and ends it even when the work raises.
// The change notification at the end may raise (a list that parses its text
// rejects it); that error reaches the caller unless another one is already
// on its way out.
class UpdateScope {
 public:
  // Records how many exceptions are in flight now, so the destructor can tell a new one from one
  // that was already unwinding when the scope opened. If BeginUpdate raises, the destructor does
  // not run.
  explicit UpdateScope(TStrings& list) : list_(list), unwinding_(std::uncaught_exceptions()) {
    list_.BeginUpdate();
  }
  // Destructors are noexcept by default; without noexcept(false) an error from EndUpdate would
  // terminate the program instead of reaching the caller.
  ~UpdateScope() noexcept(false) {
    if (std::uncaught_exceptions() == unwinding_) {
      list_.EndUpdate();
      return;
    }
    // An exception leaving a destructor during unwinding terminates the process, so this one is
    // dropped and the original carries on.
    try {
      list_.EndUpdate();
    } catch (...) {
    }
  }
  UpdateScope(const UpdateScope&) = delete;
  UpdateScope& operator=(const UpdateScope&) = delete;

 private:
  TStrings& list_;
  int unwinding_;
};

}  // namespace

// ---- TStrings -----------------------------------------------------------------

void TStrings::CheckIndex(int index, int limit) const {
  // The limit is exclusive: Count() admits existing lines, while Count() + 1 also admits the
  // position just past the end, for an insertion.
  if (index < 0 || index >= limit)
    throw EStringListError("List index out of bounds (" + std::to_string(index) + ")");
}

// Default replacement by deleting and reinserting. The object is read first because it goes away
// with the deleted line.
void TStrings::Put(int index, const std::string& s) {
  void* object = GetObject(index);
  const std::string line = s;  // `s` may be a line of this list, moved by Delete
  UpdateScope update(*this);
  Delete(index);
  InsertObject(index, line, object);
}

// Fallback for lists that store no objects: the index is still checked, and each valid line
// reports a null object.
void* TStrings::GetObject(int index) const {
  CheckIndex(index, Count());
  return nullptr;
}

void TStrings::PutObject(int index, void*) {
  CheckIndex(index, Count());
}

void TStrings::InsertObject(int index, const std::string& s, void* object) {
  UpdateScope update(*this);
  Insert(index, s);
  PutObject(index, object);
}

int TStrings::Add(const std::string& s) {
  const int index = Count();
  Insert(index, s);
  return index;
}

// Uses the index Add returns rather than assuming the end, since an override of Add may place the
// line elsewhere.
int TStrings::AddObject(const std::string& s, void* object) {
  UpdateScope update(*this);
  const int index = Add(s);
  PutObject(index, object);
  return index;
}

void TStrings::AddStrings(const TStrings& strings) {
  // Reading and appending on the same list would keep raising Count(), and the loop would never
  // reach the end.
  if (&strings == this) {  // adding a list to itself: copy first
    std::vector<std::pair<std::string, void*>> lines;
    for (int i = 0; i < strings.Count(); ++i) lines.emplace_back(strings.Get(i), strings.GetObject(i));
    UpdateScope update(*this);
    for (const auto& [text, object] : lines) AddObject(text, object);
    return;
  }
  UpdateScope update(*this);
  for (int i = 0; i < strings.Count(); ++i) AddObject(strings.Get(i), strings.GetObject(i));
}

// Takes over the text format settings as well as the lines. A sorted destination keeps its own
// order and duplicate rule, because the lines arrive through AddObject.
void TStrings::Assign(const TStrings& source) {
  if (&source == this) return;
  UpdateScope update(*this);
  Clear();
  delimiter_ = source.delimiter_;
  quoteChar_ = source.quoteChar_;
  nameValueSeparator_ = source.nameValueSeparator_;
  strictDelimiter_ = source.strictDelimiter_;
  lineBreak_ = source.lineBreak_;
  AddStrings(source);
}

void TStrings::Exchange(int index1, int index2) {
  CheckIndex(index1, Count());
  CheckIndex(index2, Count());
  if (index1 == index2) return;
  // Both parts of the first line are saved before the first Put overwrites them.
  const std::string text1 = Get(index1);
  void* object1 = GetObject(index1);
  UpdateScope update(*this);
  Put(index1, Get(index2));
  PutObject(index1, GetObject(index2));
  Put(index2, text1);
  PutObject(index2, object1);
}

// newIndex is the position after the removal: moving 0 to 2 in a, b, c first leaves b, c, then
// inserts at 2 and gives b, c, a.
void TStrings::Move(int curIndex, int newIndex) {
  if (curIndex == newIndex) return;
  CheckIndex(curIndex, Count());
  CheckIndex(newIndex, Count());
  const std::string text = Get(curIndex);
  void* object = GetObject(curIndex);
  UpdateScope update(*this);
  Delete(curIndex);
  InsertObject(newIndex, text, object);
}

int TStrings::IndexOf(const std::string& s) const {
  for (int i = 0; i < Count(); ++i)
    if (CompareStrings(Get(i), s) == 0) return i;
  return -1;
}

int TStrings::IndexOfObject(const void* object) const {
  for (int i = 0; i < Count(); ++i)
    if (GetObject(i) == object) return i;
  return -1;
}

// Lines without a separator have no name and are passed over. Only the first separator counts, so
// "a=b=c" is named "a".
int TStrings::IndexOfName(const std::string& name) const {
  for (int i = 0; i < Count(); ++i) {
    const std::string& line = Get(i);
    const size_t sep = line.find(nameValueSeparator_);
    if (sep != std::string::npos && CompareStrings(line.substr(0, sep), name) == 0) return i;
  }
  return -1;
}

int TStrings::CompareStrings(const std::string& a, const std::string& b) const {
  return CompareText(a, b);
}

std::string TStrings::GetTextStr() const {
  std::string text;
  for (int i = 0; i < Count(); ++i) {
    text += Get(i);
    text += lineBreak_;
  }
  return text;
}

// Splits at CR LF, LF or CR whatever lineBreak_ holds. "a\r\n\r\nb" gives "a", "" and "b"; a break
// at the very end adds no empty line, so text from GetTextStr with the default break does not grow
// by a line.
void TStrings::SetTextStr(const std::string& source) {
  const std::string text = source;  // `source` may be a line of this list, freed by Clear
  UpdateScope update(*this);
  Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = start;
    while (end < text.size() && text[end] != '\r' && text[end] != '\n') ++end;
    Add(text.substr(start, end - start));
    // CR LF must be taken as one break, or each such pair would yield an extra empty line.
    if (end + 1 < text.size() && text[end] == '\r' && text[end + 1] == '\n')
      end += 2;
    else if (end < text.size())
      ++end;
    start = end;
  }
}

std::string TStrings::JoinDelimited(char delimiter, char quote) const {
  // A single empty line is written as two quotes, because an empty result already stands for a
  // list without lines.
  if (Count() == 1 && Get(0).empty()) return std::string(2, quote);
  std::string result;
  for (int i = 0; i < Count(); ++i) {
    if (i > 0) result += delimiter;
    const std::string& item = Get(i);
    const bool needsQuotes = std::any_of(item.begin(), item.end(), [&](char c) {
      return c == '\0' || c == delimiter || c == quote || (!strictDelimiter_ && IsBlank(c));
    });
    if (!needsQuotes) {
      result += item;
      continue;
    }
    result += quote;
    for (char c : item) {
      // Inner quotes are doubled so that the reader can tell them from the closing one: a"b
      // becomes "a""b".
      if (c == quote) result += quote;
      result += c;
    }
    result += quote;
  }
  return result;
}

// Reads one item per round, quoted or plain. With a comma and double quotes, the text a,"b ""c""",
// gives three items: a, then b "c", then an empty one. A quote that is never closed runs to the
// end of the text.
void TStrings::SplitDelimited(const std::string& source, char delimiter, char quote) {
  const std::string text = source;  // `source` may be a line of this list, freed by Clear
  UpdateScope update(*this);
  Clear();
  const size_t n = text.size();
  size_t p = 0;
  auto skipBlanks = [&] {
    if (!strictDelimiter_)
      while (p < n && IsBlank(text[p])) ++p;
  };
  // Outside strict mode a blank ends the item too, so "a b" gives two items; in strict mode it
  // gives one.
  auto readPlain = [&](std::string& item) {
    while (p < n && text[p] != delimiter && (strictDelimiter_ || !IsBlank(text[p]))) item += text[p++];
  };
  skipBlanks();
  while (p < n) {
    std::string item;
    if (text[p] == quote) {
      for (++p; p < n; ++p) {
        if (text[p] != quote) {
          // A doubled quote stands for one quote character; the extra step here and the loop's own
          // step pass over both.
          item += text[p];
        } else if (p + 1 < n && text[p + 1] == quote) {
          item += quote;
          ++p;
        } else {
          ++p;
          break;
        }
      }
    }
    readPlain(item);  // text after a closing quote belongs to the item
    Add(item);
    skipBlanks();
    if (p < n && text[p] == delimiter) {
      ++p;
      // The loop ends once p reaches n, so the empty item after a final delimiter has to be added
      // here.
      if (p == n) Add(std::string());  // a trailing delimiter ends with an empty item
      skipBlanks();
    }
  }
}

std::string TStrings::DelimitedText() const {
  return JoinDelimited(delimiter_, quoteChar_);
}
void TStrings::SetDelimitedText(const std::string& text) {
  SplitDelimited(text, delimiter_, quoteChar_);
}
std::string TStrings::CommaText() const {
  return JoinDelimited(',', '"');
}
void TStrings::SetCommaText(const std::string& text) {
  SplitDelimited(text, ',', '"');
}

std::string TStrings::Names(int index) const {
  const std::string& line = Get(index);
  const size_t sep = line.find(nameValueSeparator_);
  return sep == std::string::npos ? std::string() : line.substr(0, sep);
}

std::string TStrings::Values(const std::string& name) const {
  const int index = IndexOfName(name);
  return index < 0 ? std::string() : ValueFromIndex(index);
}

// An empty value means removal, so this method cannot store a line such as "name=".
void TStrings::SetValue(const std::string& name, const std::string& value) {
  int index = IndexOfName(name);
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  const std::string line = name + nameValueSeparator_ + value;
  if (index < 0)
    Add(line);
  else
    Put(index, line);
}

std::string TStrings::ValueFromIndex(int index) const {
  const std::string& line = Get(index);
  const size_t sep = line.find(nameValueSeparator_);
  return sep == std::string::npos ? std::string() : line.substr(sep + 1);
}

void TStrings::SetValueFromIndex(int index, const std::string& value) {
  if (value.empty()) {
    if (index >= 0) Delete(index);
    return;
  }
  // A negative index appends a line with an empty name, such as "=5".
  if (index < 0) {
    Add(nameValueSeparator_ + value);
    return;
  }
  Put(index, Names(index) + nameValueSeparator_ + value);
}

void TStrings::BeginUpdate() {
  // Runs while the count is still 0, because TStringList::Changing stays silent during an update.
  // If the call raises, the count is unchanged and no update is left open.
  if (updateCount_ == 0) SetUpdateState(true);
  ++updateCount_;
}

void TStrings::EndUpdate() {
  // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go negative.
  if (updateCount_ == 0) return;
  // The count drops before the call so that Changed, reached through SetUpdateState, sees 0 and
  // reports.
  --updateCount_;
  if (updateCount_ == 0) SetUpdateState(false);
}

void TStrings::SetUpdateState(bool) {}

// Loads from the current position to the end, not from the start of the stream. A position beyond
// the end counts as no text and clears the list.
void TStrings::LoadFromStream(TStream& stream) {
  const std::int64_t size = stream.Size() - stream.Position();
  std::string text(static_cast<size_t>(std::max<std::int64_t>(size, 0)), '\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size()));
  // Drops a UTF-8 byte order mark, which would otherwise become part of the first line. Shorter
  // texts simply compare unequal.
  if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
  SetTextStr(text);
}

void TStrings::SaveToStream(TStream& stream) const {
  const std::string text = GetTextStr();
  stream.WriteBuffer(text.data(), static_cast<std::int64_t>(text.size()));
}

void TStrings::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TStrings::SaveToFile(const std::string& fileName) const {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// ---- TStringList --------------------------------------------------------------

TStringList::~TStringList() {
  OnChange = nullptr;
  OnChanging = nullptr;
}

const std::string& TStringList::Get(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].text;
}

void TStringList::Put(int index, const std::string& s) {
  // Replacing a line in place could break the order that Find relies on.
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count());
  Changing();
  items_[static_cast<size_t>(index)].text = s;
  Changed();
}

void* TStringList::GetObject(int index) const {
  CheckIndex(index, Count());
  return items_[static_cast<size_t>(index)].object;
}

void TStringList::PutObject(int index, void* object) {
  CheckIndex(index, Count());
  Changing();
  items_[static_cast<size_t>(index)].object = object;
  Changed();
}

void TStringList::Insert(int index, const std::string& s) {
  if (sorted_) throw EStringListError("Operation not allowed on sorted list");
  CheckIndex(index, Count() + 1);
  InsertItem(index, s, nullptr);
}

void TStringList::InsertItem(int index, const std::string& s, void* object) {
  Changing();
  // The Item copies the text before the vector shifts its elements, so `s` may refer to a line of
  // this list.
  items_.insert(items_.begin() + index, Item{s, object});
  Changed();
}

void TStringList::Delete(int index) {
  CheckIndex(index, Count());
  Changing();
  items_.erase(items_.begin() + index);
  Changed();
}

void TStringList::Clear() {
  // Clearing an empty list fires no events.
  if (items_.empty()) return;
  Changing();
  items_.clear();
  Changed();
}

int TStringList::Add(const std::string& s) {
  return AddObject(s, nullptr);
}

// An unsorted list appends and ignores the duplicate setting. In a sorted one Find supplies the
// position: adding "b" to "a", "c" inserts at 1.
int TStringList::AddObject(const std::string& s, void* object) {
  int index = Count();
  if (sorted_ && Find(s, index)) {
    // The existing line stays as it is, including its object; the object passed in is not stored.
    if (duplicates_ == dupIgnore) return index;
    if (duplicates_ == dupError) throw EStringListError("String list does not allow duplicates");
  }
  InsertItem(index, s, object);
  return index;
}

int TStringList::IndexOf(const std::string& s) const {
  if (!sorted_) return TStrings::IndexOf(s);
  int index;
  return Find(s, index) ? index : -1;
}

// Halves the range [low, high) until it is empty. In "a", "c", "e" a search for "d" tries 1, then
// 2, and ends with index 2 and false. Among equal lines it lands on the first.
bool TStringList::Find(const std::string& s, int& index) const {
  int low = 0;
  int high = Count();
  while (low < high) {  // first line not less than s
    const int mid = low + (high - low) / 2;
    if (CompareStrings(items_[static_cast<size_t>(mid)].text, s) < 0)
      low = mid + 1;
    else
      high = mid;
  }
  index = low;
  return low < Count() && CompareStrings(items_[static_cast<size_t>(low)].text, s) == 0;
}

void TStringList::Sort() {
  CustomSort([](const TStringList& list, int a, int b) {
    return list.CompareStrings(list.items_[static_cast<size_t>(a)].text,
                               list.items_[static_cast<size_t>(b)].text);
  });
}

// The sort is stable, so lines that compare equal keep their order. Items are rearranged only
// after all comparisons are done; a comparison that raises leaves the list untouched.
void TStringList::CustomSort(const TStringListSortCompare& compare) {
  if (items_.size() < 2) return;
  // Sort indexes so that the comparison sees the list as it stands.
  std::vector<int> order(items_.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return compare(*this, a, b) < 0; });
  std::vector<Item> sorted;
  sorted.reserve(items_.size());
  for (int i : order) sorted.push_back(items_[static_cast<size_t>(i)]);
  Changing();
  items_.swap(sorted);
  Changed();
}

void TStringList::SetSorted(bool value) {
  if (sorted_ == value) return;
  // Sorts before the flag is set, so Find is not used on unordered lines. Switching the flag off
  // keeps the current order.
  if (value) Sort();
  sorted_ = value;
}

void TStringList::SetCaseSensitive(bool value) {
  if (caseSensitive_ == value) return;
  caseSensitive_ = value;
  // The order depends on the comparison, so a sorted list must be sorted again before the next
  // binary search.
  if (sorted_) Sort();
}

int TStringList::CompareStrings(const std::string& a, const std::string& b) const {
  return caseSensitive_ ? CompareStr(a, b) : CompareText(a, b);
}

void TStringList::Changed() {
  if (UpdateCount() == 0 && OnChange) OnChange(this);
}

void TStringList::Changing() {
  if (UpdateCount() == 0 && OnChanging) OnChanging(this);
}

// Turns the start and end of an outermost update into one OnChanging and one OnChange, in place of
// a pair for each edit inside it.
void TStringList::SetUpdateState(bool updating) {
  if (updating)
    Changing();
  else
    Changed();
}

}  // namespace tmx
