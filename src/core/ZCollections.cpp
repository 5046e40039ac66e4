/*
 * Implements an ordered list of counted interface references, a read-only wrapper around such a
 * list, a forward iterator and a map. The map is two parallel lists: a key is found by linear
 * search, and its index selects the value, so both lists must change together. Searches compare by
 * the item's own Equals when it offers IZComparable and by identity otherwise. Bad indexes and
 * attempts to change a read-only wrapper raise an exception, while a failed search gives -1 or
 * null.
 */
#include "src/core/ZCollections.h"

#include <cstdio>
#include <utility>

#include "src/core/ZMessages.h"

namespace tmx {

namespace {

// Equality rule of the collections: by value when the item offers
// IZComparable, by identity otherwise.
bool ItemMatches(const Ref<IInterface>& Item, const Ref<IZComparable>& Comparable,
                 const Ref<IInterface>& Stored) {
  if (Comparable) return Comparable->Equals(Stored);
  return Item.get() == Stored.get();
}

// Returns the first match. The interface is looked up once on the searched item, so its Equals
// decides, not that of the stored items. A null item is never found, even when the list holds one.
int FindItem(const IZCollection& Col, const Ref<IInterface>& Item) {
  const int count = Col.GetCount();
  if (count == 0 || !Item) return -1;
  const Ref<IZComparable> comparable = Supports<IZComparable>(Item.get());
  for (int i = 0; i < count; ++i)
    if (ItemMatches(Item, comparable, Col.Get(i))) return i;
  return -1;
}

// Two hex digits for each byte of a pointer, padded with zeros: with 8-byte pointers, 1A2B becomes
// 0000000000001A2B. The extra char in the buffer holds the terminator.
std::string AddressText(const void* P) {
  char text[2 * sizeof(void*) + 1];
  std::snprintf(text, sizeof text, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(P)));
  return text;
}

}  // namespace

// ---- TZCollection

void TZCollection::CheckIndex(int Index, int Limit) const {
  // Limit is exclusive. Insert passes the count plus one, which also admits the position just past
  // the last item.
  if (Index < 0 || Index >= Limit) {
    char text[96];
    std::snprintf(text, sizeof text, SListIndexError, Index);
    throw Exception(text);
  }
}

// The growth step depends on the present capacity: starting from 0 it goes 4, 8, 12, 28, 44, 60,
// 76, 95. FCapacity is the list's own figure, and the vector may reserve more.
void TZCollection::Grow() {
  int delta = 4;
  if (FCapacity > 64)
    delta = FCapacity / 4;
  else if (FCapacity > 8)
    delta = 16;
  FCapacity += delta;
  FList.reserve(static_cast<std::size_t>(FCapacity));
}

Ref<IInterface> TZCollection::Get(int Index) const {
  CheckIndex(Index, GetCount());
  return FList[static_cast<std::size_t>(Index)];
}

void TZCollection::Put(int Index, const Ref<IInterface>& Item) {
  CheckIndex(Index, GetCount());
  FList[static_cast<std::size_t>(Index)] = Item;
}

int TZCollection::IndexOf(const Ref<IInterface>& Item) const {
  return FindItem(*this, Item);
}

Ref<IZIterator> TZCollection::GetIterator() {
  return MakeRef<TZIterator>(Ref<IZCollection>(this));
}

// An empty list gives null here, whereas Get raises for a bad index.
Ref<IInterface> TZCollection::First() const {
  return FList.empty() ? nullptr : FList.front();
}

Ref<IInterface> TZCollection::Last() const {
  return FList.empty() ? nullptr : FList.back();
}

int TZCollection::Add(const Ref<IInterface>& Item) {
  if (GetCount() == FCapacity) Grow();
  FList.push_back(Item);
  return GetCount() - 1;
}

void TZCollection::Insert(int Index, const Ref<IInterface>& Item) {
  // Checked before growing, so a bad index leaves the list as it was.
  CheckIndex(Index, GetCount() + 1);
  if (GetCount() == FCapacity) Grow();
  FList.insert(FList.begin() + Index, Item);
}

// Takes out only the first match and returns the index it had, or -1 when nothing matched.
int TZCollection::Remove(const Ref<IInterface>& Item) {
  const int index = IndexOf(Item);
  if (index >= 0) Delete(index);
  return index;
}

void TZCollection::Exchange(int Index1, int Index2) {
  CheckIndex(Index1, GetCount());
  CheckIndex(Index2, GetCount());
  std::swap(FList[static_cast<std::size_t>(Index1)], FList[static_cast<std::size_t>(Index2)]);
}

void TZCollection::Delete(int Index) {
  CheckIndex(Index, GetCount());
  FList.erase(FList.begin() + Index);
}

// Pops from the back so that items are released in a fixed order, last one first. FCapacity
// returns to 0 along with the storage, so the next Add starts growing from the smallest step.
void TZCollection::Clear() {
  while (!FList.empty()) FList.pop_back();
  FList.shrink_to_fit();
  FCapacity = 0;
}

// A null or empty argument gives false, not true.
bool TZCollection::ContainsAll(const Ref<IZCollection>& Col) const {
  const int count = Col ? Col->GetCount() : 0;
  if (count == 0) return false;
  for (int i = 0; i < count; ++i)
    if (!Contains(Col->Get(i))) return false;
  return true;
}

bool TZCollection::AddAll(const Ref<IZCollection>& Col) {
  // The count is taken once before the loop, so adding a list to itself ends: [A,B] becomes
  // [A,B,A,B].
  const int count = Col ? Col->GetCount() : 0;
  for (int i = 0; i < count; ++i) Add(Col->Get(i));
  return count > 0;
}

bool TZCollection::RemoveAll(const Ref<IZCollection>& Col) {
  bool removed = false;
  const int count = Col ? Col->GetCount() : 0;
  // Remove stands to the left of the || so that it still runs after an earlier item has set the
  // flag.
  for (int i = 0; i < count; ++i) removed = Remove(Col->Get(i)) >= 0 || removed;
  return removed;
}

// Order matters: items are compared pairwise at equal positions. Identical references match at
// once, and other pairs need the item of this list to offer IZComparable.
bool TZCollection::Equals(const Ref<IInterface>& Value) const {
  if (TZAbstractObject::Equals(Value)) return true;
  const Ref<IZCollection> other = Supports<IZCollection>(Value.get());
  if (!other || other->GetCount() != GetCount()) return false;
  for (int i = 0; i < GetCount(); ++i) {
    const Ref<IInterface>& item = FList[static_cast<std::size_t>(i)];
    const Ref<IInterface> theirs = other->Get(i);
    if (item.get() == theirs.get()) continue;
    const Ref<IZComparable> comparable = Supports<IZComparable>(item.get());
    if (!comparable || !comparable->Equals(theirs)) return false;
  }
  return true;
}

// Items that can clone themselves are copied; the others are shared between both lists.
Ref<IInterface> TZCollection::Clone() const {
  Ref<TZCollection> copy = MakeRef<TZCollection>();
  for (const auto& item : FList) {
    const Ref<IZClonnable> clonnable = Supports<IZClonnable>(item.get());
    copy->Add(clonnable ? clonnable->Clone() : item);
  }
  return Ref<IZCollection>(copy);
}

UnicodeString TZCollection::ToString() const {
  UnicodeString text = u"[";
  for (std::size_t i = 0; i < FList.size(); ++i) {
    if (i > 0) text += u',';
    const Ref<IZObject> object = Supports<IZObject>(FList[i].get());
    if (object) {
      text += object->ToString();
    } else {
      const std::string address = "<" + AddressText(FList[i].get()) + ">";
      // The address text is plain ASCII, so each char widens directly to one UTF-16 unit.
      text.append(address.begin(), address.end());
    }
  }
  return text + u"]";
}

bool TZCollection::ImplementsGuid(const TGUID& IId) const {
  return GuidIsOneOf<IZCollection, IZClonnable>(IId) || TZAbstractObject::ImplementsGuid(IId);
}

// ---- TZUnmodifiableCollection

TZUnmodifiableCollection::TZUnmodifiableCollection(const Ref<IZCollection>& Collection)
    : FCollection(Collection) {}

// The changing methods of the wrapper all end here. Those with a result have no return statement,
// which works only because this one always throws.
void TZUnmodifiableCollection::RaiseImmutable() {
  throw Exception(SImmutableOpIsNotAllowed);
}

void TZUnmodifiableCollection::Put(int, const Ref<IInterface>&) {
  RaiseImmutable();
}
int TZUnmodifiableCollection::Add(const Ref<IInterface>&) {
  RaiseImmutable();
}
void TZUnmodifiableCollection::Insert(int, const Ref<IInterface>&) {
  RaiseImmutable();
}
int TZUnmodifiableCollection::Remove(const Ref<IInterface>&) {
  RaiseImmutable();
}
void TZUnmodifiableCollection::Exchange(int, int) {
  RaiseImmutable();
}
void TZUnmodifiableCollection::Delete(int) {
  RaiseImmutable();
}
void TZUnmodifiableCollection::Clear() {
  RaiseImmutable();
}
bool TZUnmodifiableCollection::AddAll(const Ref<IZCollection>&) {
  RaiseImmutable();
}
bool TZUnmodifiableCollection::RemoveAll(const Ref<IZCollection>&) {
  RaiseImmutable();
}

Ref<IZIterator> TZUnmodifiableCollection::GetIterator() {
  // Built on the wrapper and not on FCollection, so the iterator holds the read-only view.
  return MakeRef<TZIterator>(Ref<IZCollection>(this));
}

// The new wrapper refers to the same underlying collection; no items are copied.
Ref<IInterface> TZUnmodifiableCollection::Clone() const {
  return Ref<IZCollection>(MakeRef<TZUnmodifiableCollection>(FCollection));
}

bool TZUnmodifiableCollection::ImplementsGuid(const TGUID& IId) const {
  return GuidIsOneOf<IZCollection, IZClonnable>(IId) || TZAbstractObject::ImplementsGuid(IId);
}

// ---- TZIterator

Ref<IInterface> TZIterator::Next() {
  // The count is read on each call, so items appended meanwhile are visited too. Deleting an
  // already visited item shifts the rest: after the first Next, deleting index 0 makes the
  // following call skip one item. A stored null looks the same as the end.
  if (FCurrentIndex >= FCollection->GetCount()) return nullptr;
  return FCollection->Get(FCurrentIndex++);
}

bool TZIterator::ImplementsGuid(const TGUID& IId) const {
  return IId == IZIterator::IID || TZAbstractObject::ImplementsGuid(IId);
}

// ---- TZHashMap

TZHashMap::TZHashMap() : TZHashMap(MakeRef<TZCollection>(), MakeRef<TZCollection>()) {}

// Both lists must pair up by position. The read-only views wrap these same lists, not copies.
TZHashMap::TZHashMap(const Ref<IZCollection>& Keys, const Ref<IZCollection>& Values)
    : FKeys(Keys),
      FReadOnlyKeys(MakeRef<TZUnmodifiableCollection>(Keys)),
      FValues(Values),
      FReadOnlyValues(MakeRef<TZUnmodifiableCollection>(Values)) {}

Ref<IInterface> TZHashMap::Get(const Ref<IInterface>& Key) const {
  const int index = FKeys->IndexOf(Key);
  // Null can mean a missing key or a stored null value.
  return index >= 0 ? FValues->Get(index) : nullptr;
}

void TZHashMap::Put(const Ref<IInterface>& Key, const Ref<IInterface>& Value) {
  const int index = FKeys->IndexOf(Key);
  if (index >= 0) {
    // A known key keeps its place and its original key object; only the value is replaced.
    FValues->Put(index, Value);
  } else {
    FKeys->Add(Key);
    FValues->Add(Value);
  }
}

bool TZHashMap::Remove(const Ref<IInterface>& Key) {
  const int index = FKeys->IndexOf(Key);
  if (index < 0) return false;
  // Both deletions use the same index; leaving one out would pair later keys with the wrong
  // values.
  FKeys->Delete(index);
  FValues->Delete(index);
  return true;
}

void TZHashMap::Clear() {
  FKeys->Clear();
  FValues->Clear();
}

// Cloning a list keeps its order, so keys and values still pair up by index in the new map.
Ref<IInterface> TZHashMap::Clone() const {
  Ref<IZCollection> keys = Supports<IZCollection>(FKeys->Clone().get());
  Ref<IZCollection> values = Supports<IZCollection>(FValues->Clone().get());
  return Ref<IZHashMap>(Ref<TZHashMap>::Adopt(new TZHashMap(keys, values)));
}

bool TZHashMap::ImplementsGuid(const TGUID& IId) const {
  return GuidIsOneOf<IZHashMap, IZClonnable>(IId) || TZAbstractObject::ImplementsGuid(IId);
}

}  // namespace tmx
