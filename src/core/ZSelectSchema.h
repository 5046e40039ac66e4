// The select schema: the tables of a SELECT's FROM list and the entries of
// its select list, linked to each other and found by name; and the
// identifier-convertor interface through which identifiers are unquoted.
#pragma once

#include <memory>
#include <vector>

#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"
#include "src/core/ZClasses.h"

namespace tmx {

// How an identifier is written.
enum TZIdentifierCase { icNone, icLower, icUpper, icMixed, icSpecial };

// Supplies the quoting rules of a database to the schema. The schema's methods take it as a raw
// pointer for the length of a call and accept null, in which case names are used as they stand.
class IZIdentifierConvertor : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("2EB07B9B-1E96-4A42-8084-6F98D9140B27");
  virtual bool IsCaseSensitive(const UnicodeString& Value) = 0;
  virtual bool IsQuoted(const UnicodeString& Value) = 0;
  // ConvertIdentifiers passes the name without quotes and TestKeyWords as true, and keeps the
  // original form for icMixed and icSpecial.
  virtual TZIdentifierCase GetIdentifierCase(const UnicodeString& Value, bool TestKeyWords) = 0;
  virtual UnicodeString Quote(const UnicodeString& Value) = 0;
  virtual UnicodeString ExtractQuote(const UnicodeString& Value) = 0;
};

// A table of the FROM list.
class TZTableRef {
 public:
  // The strings are taken by value and moved, so a caller can hand over temporaries without a
  // further copy.
  TZTableRef(UnicodeString Catalog, UnicodeString Schema, UnicodeString Table, UnicodeString Alias)
      : FCatalog(std::move(Catalog)),
        FSchema(std::move(Schema)),
        FTable(std::move(Table)),
        FAlias(std::move(Alias)) {}

  const UnicodeString& Catalog() const { return FCatalog; }
  const UnicodeString& Schema() const { return FSchema; }
  const UnicodeString& Table() const { return FTable; }
  const UnicodeString& Alias() const { return FAlias; }
  // The setters let ConvertIdentifiers rewrite the names in place, which keeps the object's
  // address and so the pointers that fields hold to it.
  void SetCatalog(UnicodeString v) { FCatalog = std::move(v); }
  void SetSchema(UnicodeString v) { FSchema = std::move(v); }
  void SetTable(UnicodeString v) { FTable = std::move(v); }
  void SetAlias(UnicodeString v) { FAlias = std::move(v); }

  // Catalog.Schema.Table without the leading dots of empty parts.
  UnicodeString FullName() const;

 private:
  // An empty string means that the part was not given; FullName and the lookups rely on this.
  UnicodeString FCatalog, FSchema, FTable, FAlias;
};

// An entry of the select list: a column reference or an expression known by
// its alias.
class TZFieldRef {
 public:
  // An entry created with a table counts as linked from the start; one created with a null table
  // stays unlinked until SetLinked is called.
  TZFieldRef(bool IsField, UnicodeString Catalog, UnicodeString Schema, UnicodeString Table,
             UnicodeString Field, UnicodeString Alias, TZTableRef* TableRef)
      : FIsField(IsField),
        FCatalog(std::move(Catalog)),
        FSchema(std::move(Schema)),
        FTable(std::move(Table)),
        FField(std::move(Field)),
        FAlias(std::move(Alias)),
        FTableRef(TableRef),
        FLinked(TableRef != nullptr) {}

  bool IsField() const { return FIsField; }
  const UnicodeString& Catalog() const { return FCatalog; }
  const UnicodeString& Schema() const { return FSchema; }
  const UnicodeString& Table() const { return FTable; }
  const UnicodeString& Field() const { return FField; }
  const UnicodeString& Alias() const { return FAlias; }
  TZTableRef* TableRef() const { return FTableRef; }
  bool Linked() const { return FLinked; }
  // Entries for which this is false are copied unchanged by LinkReferences, without any table
  // lookup.
  void SetIsField(bool v) { FIsField = v; }
  void SetCatalog(UnicodeString v) { FCatalog = std::move(v); }
  void SetSchema(UnicodeString v) { FSchema = std::move(v); }
  void SetTable(UnicodeString v) { FTable = std::move(v); }
  void SetField(UnicodeString v) { FField = std::move(v); }
  void SetAlias(UnicodeString v) { FAlias = std::move(v); }
  // Leaves the linked flag alone; the two are tied together by the constructor only, so a caller
  // that changes the table must set the flag itself if it should follow.
  void SetTableRef(TZTableRef* v) { FTableRef = v; }
  void SetLinked(bool v) { FLinked = v; }

 private:
  bool FIsField;
  UnicodeString FCatalog, FSchema, FTable, FField, FAlias;
  TZTableRef* FTableRef;  // a table of the same schema; not owned
  // True once the entry has a table from construction or has been handed out by
  // LinkFieldByIndexAndShortName, whose searches by name skip such entries.
  bool FLinked;
};

// Ownership passes in through the unique_ptr parameters, while the pointers returned stay owned by
// the schema and must not be deleted by the caller.
class IZSelectSchema : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("3B892975-57E9-4EB7-8DB1-BDDED91E7FBC");
  virtual void AddField(std::unique_ptr<TZFieldRef> FieldRef) = 0;
  virtual void InsertField(int Index, std::unique_ptr<TZFieldRef> FieldRef) = 0;
  virtual void DeleteField(TZFieldRef* FieldRef) = 0;
  virtual void AddTable(std::unique_ptr<TZTableRef> TableRef) = 0;
  // Call this after all tables and fields have been added, because columns are matched against the
  // tables present at that moment. It replaces every field object.
  virtual void LinkReferences(IZIdentifierConvertor* Convertor) = 0;
  virtual TZTableRef* FindTableByFullName(const UnicodeString& Catalog, const UnicodeString& Schema,
                                          const UnicodeString& Table) = 0;
  virtual TZTableRef* FindTableByShortName(const UnicodeString& Table) = 0;
  virtual TZFieldRef* FindFieldByShortName(const UnicodeString& Field) = 0;
  // ColumnIndex starts at 1 here, unlike the Index of GetField and InsertField, which starts at 0.
  // The call changes state: a match is marked as linked.
  virtual TZFieldRef* LinkFieldByIndexAndShortName(int ColumnIndex, const UnicodeString& Field,
                                                   IZIdentifierConvertor* Convertor) = 0;
  virtual int GetFieldCount() = 0;
  virtual int GetTableCount() = 0;
  // Returns a pointer that LinkReferences and DeleteField can invalidate.
  virtual TZFieldRef* GetField(int Index) = 0;
  virtual TZTableRef* GetTable(int Index) = 0;
};

// The object is reached through IZSelectSchema or its base class, and ImplementsGuid below answers
// for both.
class TZSelectSchema : public TZAbstractObject, public IZSelectSchema {
 public:
  TZSelectSchema() = default;

  void AddField(std::unique_ptr<TZFieldRef> FieldRef) override;
  void InsertField(int Index, std::unique_ptr<TZFieldRef> FieldRef) override;
  void DeleteField(TZFieldRef* FieldRef) override;
  void AddTable(std::unique_ptr<TZTableRef> TableRef) override;
  void LinkReferences(IZIdentifierConvertor* Convertor) override;
  TZTableRef* FindTableByFullName(const UnicodeString& Catalog, const UnicodeString& Schema,
                                  const UnicodeString& Table) override;
  TZTableRef* FindTableByShortName(const UnicodeString& Table) override;
  TZFieldRef* FindFieldByShortName(const UnicodeString& Field) override;
  TZFieldRef* LinkFieldByIndexAndShortName(int ColumnIndex, const UnicodeString& Field,
                                           IZIdentifierConvertor* Convertor) override;
  int GetFieldCount() override { return static_cast<int>(FFields.size()); }
  int GetTableCount() override { return static_cast<int>(FTables.size()); }
  // The checked access throws std::out_of_range for a bad index, a negative one included, since
  // that converts to a huge unsigned value.
  TZFieldRef* GetField(int Index) override { return FFields.at(Index).get(); }
  TZTableRef* GetTable(int Index) override { return FTables.at(Index).get(); }

 protected:
  bool ImplementsGuid(const TGUID& IId) const override {
    return GuidIsOneOf<IZSelectSchema>(IId) || TZAbstractObject::ImplementsGuid(IId);
  }
  // Drops needless quotes from every name of the schema.
  void ConvertIdentifiers(IZIdentifierConvertor* Convertor);

 private:
  // In select-list order, which the lookup by column position depends on.
  std::vector<std::unique_ptr<TZFieldRef>> FFields;
  // Fields point at these tables. Holding them by unique_ptr keeps their addresses fixed when the
  // vector grows.
  std::vector<std::unique_ptr<TZTableRef>> FTables;
};

}  // namespace tmx
