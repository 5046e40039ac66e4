/*
 * Tests the counted-object containers: an indexed list, its iterator, a read-only view over a
 * list, and a hash map. Small numbered keys go in through the interface type, and the helpers turn
 * the contents back into plain integers, so that a failed comparison prints readable lists. Keys
 * compare by number, while a second item type has no comparison of its own, which separates lookup
 * by value from lookup by identity. Each test builds its own containers, and within a test the
 * steps build on each other, so reordering them changes the expected results.
 */
#include "src/core/ZCollections.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tmx {
namespace {

// A value object: equal to any other TKey with the same number.
class TKey : public TZAbstractObject, public virtual IZComparable {
 public:
  explicit TKey(int v) : value(v) {}
  // A null or an object of another type makes the cast yield null, so both compare as unequal
  // instead of failing.
  bool Equals(const Ref<IInterface>& Value) const override {
    const auto* other = dynamic_cast<const TKey*>(Value.get());
    return other != nullptr && other->value == value;
  }
  UnicodeString ToString() const override {
    const std::string s = "k" + std::to_string(value);
    return UnicodeString(s.begin(), s.end());
  }
  int value;
};

// A plain counted object that is not an IZObject.
class TThing : public RefCounted {};

// Every call creates a new object, so a lookup with Key(1) can succeed only through Equals, not
// through a shared pointer.
Ref<IInterface> Key(int v) {
  return MakeRef<TKey>(v);
}

// Copies unit by unit, which keeps the text intact only for ASCII; the texts compared here are
// ASCII.
std::string Narrow(const UnicodeString& s) {
  return std::string(s.begin(), s.end());
}

// The slot must hold a TKey: for null or another item type the cast gives null, and reading value
// from it is undefined.
int KeyAt(const IZCollection& col, int i) {
  return dynamic_cast<TKey*>(col.Get(i).get())->value;
}

std::vector<int> Keys(const IZCollection& col) {
  std::vector<int> out;
  for (int i = 0; i < col.GetCount(); ++i) out.push_back(KeyAt(col, i));
  return out;
}

Ref<TZCollection> CollectionOf(std::initializer_list<int> values) {
  Ref<TZCollection> col = MakeRef<TZCollection>();
  for (int v : values) col->Add(Key(v));
  return col;
}

TEST(TZCollectionTest, CapacityGrowsByTheRule) {
  Ref<TZCollection> col = MakeRef<TZCollection>();
  std::vector<int> capacities;
  for (int i = 0; i < 77; ++i) {
    col->Add(nullptr);
    if (capacities.empty() || capacities.back() != col->Capacity()) capacities.push_back(col->Capacity());
  }
  // The steps are 4 up to a capacity of 8, then 16, then a quarter of the capacity once it is past
  // 64: 76 + 76 / 4 = 95. The 77th item is the first that does not fit into 76, hence the loop
  // bound.
  EXPECT_EQ(capacities, (std::vector<int>{4, 8, 12, 28, 44, 60, 76, 95}));
  col->Clear();
  EXPECT_EQ(col->Capacity(), 0);
  EXPECT_EQ(col->GetCount(), 0);
}

TEST(TZCollectionTest, IndexOfByValueForComparablesAndIdentityOtherwise) {
  Ref<TZCollection> col = MakeRef<TZCollection>();
  const Ref<IInterface> thingA = Ref<IInterface>::Adopt(new TThing);
  const Ref<IInterface> thingB = Ref<IInterface>::Adopt(new TThing);
  col->Add(nullptr);
  col->Add(Key(1));
  col->Add(thingA);
  col->Add(Key(1));
  // Null is not searchable: the answer is -1 although slot 0 holds a null.
  EXPECT_EQ(col->IndexOf(nullptr), -1);
  EXPECT_EQ(col->IndexOf(Key(1)), 1);  // a distinct but equal value finds the first
  EXPECT_EQ(col->IndexOf(thingA), 2);
  EXPECT_EQ(col->IndexOf(thingB), -1);
  EXPECT_EQ(col->IndexOf(Key(2)), -1);
  EXPECT_TRUE(col->Contains(Key(1)));
  EXPECT_EQ(MakeRef<TZCollection>()->IndexOf(Key(1)), -1);
}

TEST(TZCollectionTest, EditingOperations) {
  Ref<TZCollection> col = CollectionOf({1, 2, 3});
  col->Delete(0);
  EXPECT_EQ(Keys(*col), (std::vector<int>{2, 3}));
  col->Insert(0, Key(9));
  // An index equal to the count is valid and appends: the list is 9, 2, 3 at this point.
  col->Insert(3, Key(8));
  EXPECT_EQ(Keys(*col), (std::vector<int>{9, 2, 3, 8}));
  col->Exchange(0, 3);
  col->Put(1, Key(5));
  EXPECT_EQ(Keys(*col), (std::vector<int>{8, 5, 3, 9}));
  // Remove returns the index where the item was found, or -1 when there is none.
  EXPECT_EQ(col->Remove(Key(3)), 2);
  EXPECT_EQ(col->Remove(Key(3)), -1);
  EXPECT_EQ(dynamic_cast<TKey*>(col->First().get())->value, 8);
  EXPECT_EQ(dynamic_cast<TKey*>(col->Last().get())->value, 9);
  // Three items are left (8, 5, 9), so index 3 is the first one out of range.
  EXPECT_THROW(col->Get(3), Exception);
  EXPECT_THROW(col->Delete(-1), Exception);
  EXPECT_EQ(MakeRef<TZCollection>()->First(), nullptr);
}

TEST(TZCollectionTest, BulkOperations) {
  Ref<TZCollection> col = CollectionOf({1, 2, 3});
  const Ref<TZCollection> empty = MakeRef<TZCollection>();
  // An empty argument gives false here, unlike the usual rule that a set contains the empty set.
  EXPECT_FALSE(col->ContainsAll(empty));
  EXPECT_FALSE(col->AddAll(empty));
  EXPECT_EQ(col->GetCount(), 3);
  EXPECT_TRUE(col->ContainsAll(CollectionOf({3, 1})));
  EXPECT_FALSE(col->ContainsAll(CollectionOf({3, 4})));
  EXPECT_FALSE(col->RemoveAll(CollectionOf({7, 8})));
  // One match is enough for true: 7 is absent, 2 is removed.
  EXPECT_TRUE(col->RemoveAll(CollectionOf({7, 2})));
  EXPECT_EQ(Keys(*col), (std::vector<int>{1, 3}));
  EXPECT_TRUE(col->AddAll(CollectionOf({4, 5})));
  EXPECT_EQ(Keys(*col), (std::vector<int>{1, 3, 4, 5}));
}

TEST(TZCollectionTest, ToStringJoinsItemTexts) {
  Ref<TZCollection> col = MakeRef<TZCollection>();
  EXPECT_EQ(Narrow(col->ToString()), "[]");
  const Ref<IInterface> thing = Ref<IInterface>::Adopt(new TThing);
  col->Add(Key(7));
  col->Add(thing);
  const std::string text = Narrow(col->ToString());
  EXPECT_EQ(text.rfind("[k7,<", 0), 0u) << text;
  // An item without text of its own appears between angle brackets, with two characters per
  // pointer byte: 7 + 16 = 23 characters in total with 8-byte pointers.
  EXPECT_EQ(text.size(), std::string("[k7,<>]").size() + 2 * sizeof(void*)) << text;
  EXPECT_EQ(text.substr(text.size() - 2), ">]");
}

TEST(TZCollectionTest, CloneClonesClonnableItemsAndSharesOthers) {
  Ref<TZCollection> inner = CollectionOf({1});
  Ref<TZCollection> col = MakeRef<TZCollection>();
  const Ref<IInterface> key = Key(5);
  col->Add(key);
  col->Add(Ref<IZCollection>(inner));
  const Ref<IZCollection> copy = Supports<IZCollection>(col->Clone().get());
  ASSERT_TRUE(copy);
  // The key offers no cloning, so both lists hold the same object; the nested list is copied.
  EXPECT_EQ(copy->Get(0).get(), key.get());
  EXPECT_NE(copy->Get(1).get(), static_cast<IInterface*>(inner.get()));
  // Changing the original inner list after the clone proves the copy is deep: its inner list still
  // has one item.
  inner->Add(Key(2));
  EXPECT_EQ(Supports<IZCollection>(copy->Get(1).get())->GetCount(), 1);
  EXPECT_TRUE(CollectionOf({1, 2})->Equals(Ref<IZCollection>(CollectionOf({1, 2}))));
  // Equality depends on order, not just on the same items.
  EXPECT_FALSE(CollectionOf({1, 2})->Equals(Ref<IZCollection>(CollectionOf({2, 1}))));
}

TEST(TZIteratorTest, IndexBasedWalk) {
  Ref<TZCollection> col = CollectionOf({1, 2, 3});
  Ref<IZIterator> it = col->GetIterator();
  std::vector<int> seen;
  while (it->HasNext()) {
    const int v = dynamic_cast<TKey*>(it->Next().get())->value;
    seen.push_back(v);
    if (v == 1) {
      col->Add(Key(4));  // appended items are visited
      col->Delete(0);    // removing a visited item skips the next one
    }
  }
  // After the first step the list is 2, 3, 4 and the iterator stands at index 1, so 2 is passed
  // over and the appended 4 is still reached.
  EXPECT_EQ(seen, (std::vector<int>{1, 3, 4}));
  EXPECT_EQ(it->Next(), nullptr);
}

TEST(TZUnmodifiableCollectionTest, ReadsThroughAndRefusesChanges) {
  Ref<TZCollection> col = CollectionOf({1, 2});
  Ref<IZCollection> view = MakeRef<TZUnmodifiableCollection>(Ref<IZCollection>(col));
  EXPECT_EQ(view->GetCount(), 2);
  EXPECT_EQ(view->IndexOf(Key(2)), 1);
  col->Add(Key(3));
  EXPECT_EQ(view->GetCount(), 3);  // live view
  EXPECT_EQ(Narrow(view->ToString()), "[k1,k2,k3]");
  // Checks both that the call throws and that the message matches exactly; a call that returns
  // normally is recorded as a failure and the test goes on.
  const auto expectRefused = [](auto&& operation) {
    try {
      operation();
      ADD_FAILURE() << "change was allowed";
    } catch (const Exception& e) {
      EXPECT_EQ(e.Message(), "The operation is not allowed on not changeable collections");
    }
  };
  expectRefused([&] { view->Add(Key(4)); });
  expectRefused([&] { view->Put(0, Key(4)); });
  expectRefused([&] { view->Insert(0, Key(4)); });
  expectRefused([&] { view->Remove(Key(1)); });
  expectRefused([&] { view->Exchange(0, 1); });
  expectRefused([&] { view->Delete(0); });
  expectRefused([&] { view->Clear(); });
  expectRefused([&] { view->AddAll(CollectionOf({5})); });
  expectRefused([&] { view->RemoveAll(CollectionOf({1})); });
  // The refused calls must also leave the underlying list untouched, not merely throw.
  EXPECT_EQ(Keys(*col), (std::vector<int>{1, 2, 3}));
  int visited = 0;
  for (Ref<IZIterator> it = view->GetIterator(); it->HasNext(); it->Next()) ++visited;
  EXPECT_EQ(visited, 3);
}

TEST(TZHashMapTest, PutGetRemove) {
  Ref<TZHashMap> map = MakeRef<TZHashMap>();
  const Ref<IInterface> v1 = Key(100), v2 = Key(200);
  map->Put(Key(1), v1);
  map->Put(Key(2), v2);
  map->Put(Key(1), v2);  // equal key replaces the value
  EXPECT_EQ(map->GetCount(), 2);
  // Compares pointers, so the map must hand back the very object that was stored, not an equal
  // one.
  EXPECT_EQ(map->Get(Key(1)).get(), v2.get());
  EXPECT_EQ(map->Get(Key(3)), nullptr);
  EXPECT_TRUE(map->Remove(Key(1)));
  EXPECT_FALSE(map->Remove(Key(1)));
  EXPECT_EQ(Keys(*map->GetKeys()), (std::vector<int>{2}));
  EXPECT_EQ(Keys(*map->GetValues()), (std::vector<int>{200}));
  // The key list handed out by the map is read-only, so keys cannot be added behind the map's
  // back.
  EXPECT_THROW(map->GetKeys()->Add(Key(9)), Exception);
  map->Clear();
  EXPECT_EQ(map->GetCount(), 0);
}

TEST(TZHashMapTest, CloneHasItsOwnKeys) {
  Ref<TZHashMap> map = MakeRef<TZHashMap>();
  map->Put(Key(1), Key(10));
  const Ref<IZHashMap> copy = Supports<IZHashMap>(map->Clone().get());
  ASSERT_TRUE(copy);
  copy->Put(Key(2), Key(20));
  // The copy now holds only key 2 and the source only key 1, so neither the insertion nor the
  // removal reached the source.
  copy->Remove(Key(1));
  EXPECT_EQ(Keys(*copy->GetKeys()), (std::vector<int>{2}));
  EXPECT_EQ(Keys(*map->GetKeys()), (std::vector<int>{1}));
  EXPECT_TRUE(copy->InstanceOf(IZHashMap::IID));
}

}  // namespace
}  // namespace tmx
