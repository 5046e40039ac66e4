/*
 * Keeps the tables and select-list entries of a SELECT and resolves column names to them. Tables
 * and entries are added first; LinkReferences then evens out the quoting of names, looks up the
 * table of each qualified column and swaps in a rebuilt field list. After that,
 * LinkFieldByIndexAndShortName matches a column by position or name and marks the entry as linked,
 * so that its later name searches pass over it. The two vectors own the objects, and the raw
 * pointers handed out last until the object is deleted or the field list is rebuilt.
 */
#include "src/core/ZSelectSchema.h"

#include <algorithm>
#include <stdexcept>

namespace tmx {

UnicodeString TZTableRef::FullName() const {
  UnicodeString r = FCatalog + u"." + FSchema + u"." + FTable;
  // One leading dot means no catalog, two mean no schema either: "..t" becomes "t" and ".s.t"
  // becomes "s.t". An empty schema after a catalog keeps both dots, as in "c..t".
  if (!r.empty() && r[0] == u'.') r.erase(0, r.size() > 1 && r[1] == u'.' ? 2 : 1);
  return r;
}

void TZSelectSchema::AddField(std::unique_ptr<TZFieldRef> FieldRef) {
  FFields.push_back(std::move(FieldRef));
}

void TZSelectSchema::InsertField(int Index, std::unique_ptr<TZFieldRef> FieldRef) {
  // An index equal to the count is allowed and appends.
  if (Index < 0 || Index > GetFieldCount()) throw std::out_of_range("List index out of bounds");
  FFields.insert(FFields.begin() + Index, std::move(FieldRef));
}

void TZSelectSchema::DeleteField(TZFieldRef* FieldRef) {
  auto it = std::find_if(FFields.begin(), FFields.end(), [&](const auto& f) { return f.get() == FieldRef; });
  // Erasing destroys the entry, so the caller's pointer dangles afterwards. A pointer not in the
  // list is ignored.
  if (it != FFields.end()) FFields.erase(it);
}

void TZSelectSchema::AddTable(std::unique_ptr<TZTableRef> TableRef) {
  FTables.push_back(std::move(TableRef));
}

TZTableRef* TZSelectSchema::FindTableByFullName(const UnicodeString& Catalog, const UnicodeString& Schema,
                                                const UnicodeString& Table) {
  // The passes go from strict to loose, and each scans the whole list before the next starts, so
  // an exact match wins even when a looser one stands earlier.
  for (const auto& t : FTables)
    if (t->Catalog() == Catalog && t->Schema() == Schema && t->Table() == Table) return t.get();
  for (const auto& t : FTables)
    if (t->Schema() == Schema && t->Table() == Table) return t.get();
  // The last resort is a table written without a schema: a column s.t.x finds a plain t in the
  // FROM list.
  for (const auto& t : FTables)
    if (t->Schema().empty() && t->Table() == Table) return t.get();
  return nullptr;
}

TZTableRef* TZSelectSchema::FindTableByShortName(const UnicodeString& Table) {
  // Aliases go first over all tables, because an alias may equal the real name of another table.
  for (const auto& t : FTables)
    if (t->Alias() == Table) return t.get();
  for (const auto& t : FTables)
    if (t->Table() == Table) return t.get();
  return nullptr;
}

TZFieldRef* TZSelectSchema::FindFieldByShortName(const UnicodeString& Field) {
  if (Field.empty()) return nullptr;
  for (const auto& f : FFields)
    if (f->Alias() == Field) return f.get();
  for (const auto& f : FFields)
    if (f->Field() == Field) return f.get();
  return nullptr;
}

TZFieldRef* TZSelectSchema::LinkFieldByIndexAndShortName(int ColumnIndex, const UnicodeString& Field,
                                                         IZIdentifierConvertor* Convertor) {
  if (Field.empty()) return nullptr;
  const UnicodeString quoted = Convertor ? Convertor->Quote(Field) : Field;
  const UnicodeString unquoted = Convertor ? Convertor->ExtractQuote(Field) : Field;
  // The name may arrive raw, quoted or unquoted while the entry holds another of these forms, so
  // all three are tried.
  auto isName = [&](const UnicodeString& v) { return v == Field || v == quoted || v == unquoted; };

  // ColumnIndex counts from 1; a value outside the list skips to the search by name.
  if (ColumnIndex >= 1 && ColumnIndex <= GetFieldCount()) {
    TZFieldRef* byPosition = FFields[ColumnIndex - 1].get();
    // An entry linked earlier is taken by its position alone, without comparing names.
    if (byPosition->Linked()) return byPosition;
    if (byPosition->Alias() == Field || byPosition->Field() == Field || byPosition->Field() == quoted ||
        byPosition->Alias() == unquoted) {
      byPosition->SetLinked(true);
      return byPosition;
    }
  }
  TZFieldRef* found = nullptr;
  for (const auto& f : FFields)
    if (!f->Linked() && !f->Alias().empty() && isName(f->Alias())) {
      found = f.get();
      break;
    }
  if (!found)
    for (const auto& f : FFields) {
      if (f->Linked() || !f->TableRef()) continue;
      if (f->TableRef()->Alias() + u"." + f->Field() == Field ||
          f->TableRef()->Table() + u"." + f->Field() == Field) {
        found = f.get();
        break;
      }
    }
  if (!found)
    for (const auto& f : FFields)
      if (!f->Linked() && !f->Field().empty() && isName(f->Field())) {
        found = f.get();
        break;
      }
  // Marking the hit lets duplicates be handed out in turn: with two unlinked entries named id, a
  // second search by name gets the second one.
  if (found) found->SetLinked(true);
  return found;
}

void TZSelectSchema::ConvertIdentifiers(IZIdentifierConvertor* Convertor) {
  if (!Convertor) return;
  auto convert = [Convertor](const UnicodeString& value) -> UnicodeString {
    if (value.empty()) return value;
    UnicodeString unquoted = Convertor->ExtractQuote(value);
    TZIdentifierCase kind = Convertor->GetIdentifierCase(unquoted, true);
    // The case is judged on the bare text, but mixed-case and special names keep the form they
    // came in, since their quotes carry meaning.
    return kind == icMixed || kind == icSpecial ? value : unquoted;
  };
  for (const auto& f : FFields) {
    f->SetCatalog(convert(f->Catalog()));
    f->SetSchema(convert(f->Schema()));
    f->SetTable(convert(f->Table()));
    f->SetField(convert(f->Field()));
    f->SetAlias(convert(f->Alias()));
  }
  for (const auto& t : FTables) {
    t->SetCatalog(convert(t->Catalog()));
    t->SetSchema(convert(t->Schema()));
    t->SetTable(convert(t->Table()));
    t->SetAlias(convert(t->Alias()));
  }
}

void TZSelectSchema::LinkReferences(IZIdentifierConvertor* Convertor) {
  // This must come before the lookups, which compare names exactly: a quoted column prefix would
  // otherwise miss its unquoted table.
  ConvertIdentifiers(Convertor);
  std::vector<std::unique_ptr<TZFieldRef>> linked;
  linked.reserve(FFields.size());
  for (const auto& f : FFields) {
    if (!f->IsField()) {
      linked.push_back(std::make_unique<TZFieldRef>(*f));
      continue;
    }
    TZTableRef* table = nullptr;
    if (!f->Schema().empty() && !f->Table().empty()) {
      table = FindTableByFullName(f->Catalog(), f->Schema(), f->Table());
    } else if (!f->Table().empty()) {
      table = FindTableByShortName(f->Table());
    } else if (f->Field() == u"*") {
      // A bare * becomes one * entry for each table, in FROM order; with no tables it disappears.
      for (const auto& t : FTables)
        linked.push_back(
            std::make_unique<TZFieldRef>(true, t->Catalog(), t->Schema(), t->Table(), u"*", u"", t.get()));
      continue;
    }
    if (table) {
      // Catalog, schema and table come from the table found, so an alias prefix is replaced by the
      // real table name.
      linked.push_back(std::make_unique<TZFieldRef>(true, table->Catalog(), table->Schema(), table->Table(),
                                                    f->Field(), f->Alias(), table));
    } else {
      linked.push_back(std::make_unique<TZFieldRef>(true, f->Catalog(), f->Schema(), f->Table(), f->Field(),
                                                    f->Alias(), nullptr));
    }
  }
  // This destroys the old entries, so field pointers obtained before the call are no longer valid.
  FFields = std::move(linked);
}

}  // namespace tmx
