// Small reference-counted collections of interface references: an ordered
// collection, a read-only view of one, an index-based iterator and a map made
// of two parallel collections. Items compare by value only when they offer
// IZComparable, otherwise by identity. No locks: owners guard them.
#pragma once

#include <vector>

#include "src/core/ZClasses.h"

namespace tmx {

class IZIterator : public virtual IZObject {
 public:
  static constexpr TGUID IID = MakeGuid("D964DDD0-2308-4D9B-BD36-5810632512F7");
  virtual bool HasNext() = 0;
  virtual Ref<IInterface> Next() = 0;
};

class IZCollection : public virtual IZClonnable {
 public:
  static constexpr TGUID IID = MakeGuid("51417C87-F992-4CAD-BC53-CF3925DD6E4C");
  virtual Ref<IInterface> Get(int Index) const = 0;
  virtual void Put(int Index, const Ref<IInterface>& Item) = 0;
  virtual int IndexOf(const Ref<IInterface>& Item) const = 0;
  virtual int GetCount() const = 0;
  virtual Ref<IZIterator> GetIterator() = 0;
  virtual Ref<IInterface> First() const = 0;
  virtual Ref<IInterface> Last() const = 0;
  virtual int Add(const Ref<IInterface>& Item) = 0;
  virtual void Insert(int Index, const Ref<IInterface>& Item) = 0;
  virtual int Remove(const Ref<IInterface>& Item) = 0;
  virtual void Exchange(int Index1, int Index2) = 0;
  virtual void Delete(int Index) = 0;
  virtual void Clear() = 0;
  virtual bool Contains(const Ref<IInterface>& Item) const = 0;
  virtual bool ContainsAll(const Ref<IZCollection>& Col) const = 0;
  virtual bool AddAll(const Ref<IZCollection>& Col) = 0;
  virtual bool RemoveAll(const Ref<IZCollection>& Col) = 0;

  int Count() const { return GetCount(); }
};

class IZHashMap : public virtual IZClonnable {
 public:
  static constexpr TGUID IID = MakeGuid("782C64F4-AD09-4F56-AF2B-E4193A05BBCE");
  virtual Ref<IInterface> Get(const Ref<IInterface>& Key) const = 0;
  virtual void Put(const Ref<IInterface>& Key, const Ref<IInterface>& Value) = 0;
  virtual Ref<IZCollection> GetKeys() const = 0;
  virtual Ref<IZCollection> GetValues() const = 0;
  virtual int GetCount() const = 0;
  virtual bool Remove(const Ref<IInterface>& Key) = 0;
  virtual void Clear() = 0;

  int Count() const { return GetCount(); }
};

// The ordered collection. Index arguments outside the items raise
// "List index out of bounds (%d)"; First and Last of an empty collection give
// nil.
class TZCollection : public TZAbstractObject, public virtual IZCollection {
 public:
  TZCollection() = default;

  Ref<IInterface> Get(int Index) const override;
  void Put(int Index, const Ref<IInterface>& Item) override;
  int IndexOf(const Ref<IInterface>& Item) const override;
  int GetCount() const override { return static_cast<int>(FList.size()); }
  Ref<IZIterator> GetIterator() override;
  Ref<IInterface> First() const override;
  Ref<IInterface> Last() const override;
  int Add(const Ref<IInterface>& Item) override;
  void Insert(int Index, const Ref<IInterface>& Item) override;
  int Remove(const Ref<IInterface>& Item) override;
  void Exchange(int Index1, int Index2) override;
  void Delete(int Index) override;
  void Clear() override;
  bool Contains(const Ref<IInterface>& Item) const override { return IndexOf(Item) >= 0; }
  bool ContainsAll(const Ref<IZCollection>& Col) const override;
  bool AddAll(const Ref<IZCollection>& Col) override;
  bool RemoveAll(const Ref<IZCollection>& Col) override;

  // Same count and, index by index, equal items.
  bool Equals(const Ref<IInterface>& Value) const override;
  Ref<IInterface> Clone() const override;
  UnicodeString ToString() const override;

  // Number of allocated slots (grows by 4 up to 8, by 16 up to 64, then by a
  // quarter).
  int Capacity() const { return FCapacity; }

 protected:
  bool ImplementsGuid(const TGUID& IId) const override;

 private:
  void Grow();
  void CheckIndex(int Index, int Limit) const;

  std::vector<Ref<IInterface>> FList;
  int FCapacity = 0;
};

// Read-only view of a collection: reads go through, changes raise
// "The operation is not allowed on not changeable collections".
class TZUnmodifiableCollection : public TZAbstractObject, public virtual IZCollection {
 public:
  explicit TZUnmodifiableCollection(const Ref<IZCollection>& Collection);

  Ref<IInterface> Get(int Index) const override { return FCollection->Get(Index); }
  void Put(int Index, const Ref<IInterface>& Item) override;
  int IndexOf(const Ref<IInterface>& Item) const override { return FCollection->IndexOf(Item); }
  int GetCount() const override { return FCollection->GetCount(); }
  Ref<IZIterator> GetIterator() override;
  Ref<IInterface> First() const override { return FCollection->First(); }
  Ref<IInterface> Last() const override { return FCollection->Last(); }
  int Add(const Ref<IInterface>& Item) override;
  void Insert(int Index, const Ref<IInterface>& Item) override;
  int Remove(const Ref<IInterface>& Item) override;
  void Exchange(int Index1, int Index2) override;
  void Delete(int Index) override;
  void Clear() override;
  bool Contains(const Ref<IInterface>& Item) const override { return FCollection->Contains(Item); }
  bool ContainsAll(const Ref<IZCollection>& Col) const override { return FCollection->ContainsAll(Col); }
  bool AddAll(const Ref<IZCollection>& Col) override;
  bool RemoveAll(const Ref<IZCollection>& Col) override;

  Ref<IInterface> Clone() const override;
  UnicodeString ToString() const override { return FCollection->ToString(); }

 protected:
  bool ImplementsGuid(const TGUID& IId) const override;

 private:
  [[noreturn]] static void RaiseImmutable();

  Ref<IZCollection> FCollection;
};

// Index-based iterator: items appended while iterating are visited.
class TZIterator : public TZAbstractObject, public virtual IZIterator {
 public:
  explicit TZIterator(const Ref<IZCollection>& Col) : FCollection(Col) {}

  bool HasNext() override { return FCurrentIndex < FCollection->GetCount(); }
  Ref<IInterface> Next() override;

 protected:
  bool ImplementsGuid(const TGUID& IId) const override;

 private:
  Ref<IZCollection> FCollection;
  int FCurrentIndex = 0;
};

// Map of keys to values kept in two collections with equal indexes; lookups
// scan the keys by the collections' equality rule.
class TZHashMap : public TZAbstractObject, public virtual IZHashMap {
 public:
  TZHashMap();

  Ref<IInterface> Get(const Ref<IInterface>& Key) const override;
  void Put(const Ref<IInterface>& Key, const Ref<IInterface>& Value) override;
  Ref<IZCollection> GetKeys() const override { return FReadOnlyKeys; }
  Ref<IZCollection> GetValues() const override { return FReadOnlyValues; }
  int GetCount() const override { return FKeys->GetCount(); }
  bool Remove(const Ref<IInterface>& Key) override;
  void Clear() override;

  Ref<IInterface> Clone() const override;

  Ref<IZCollection> Keys() const { return GetKeys(); }
  Ref<IZCollection> Values() const { return GetValues(); }

 protected:
  bool ImplementsGuid(const TGUID& IId) const override;

 private:
  TZHashMap(const Ref<IZCollection>& Keys, const Ref<IZCollection>& Values);

  Ref<IZCollection> FKeys;
  Ref<IZCollection> FReadOnlyKeys;
  Ref<IZCollection> FValues;
  Ref<IZCollection> FReadOnlyValues;
};

}  // namespace tmx
