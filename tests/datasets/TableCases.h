// Cases over a table of the test's own on a real server: the query dataset
// over it, and the server's own count of the rows that satisfy a condition.
#pragma once

#include <memory>
#include <string>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"

namespace tmx::test {

class TTableCases {
 public:
  TTableCases(TZConnection& Connection, std::string Table)
      : FConnection(Connection), FTable(std::move(Table)) {
    Query = std::make_unique<TZQuery>();
    Query->SetConnection(&FConnection);
  }

  const std::string& Table() const { return FTable; }
  TField* Field(const char* Name) const { return Query->FieldByName(Name); }

  // The query over every column ("SELECT *": records are copied when a text
  // column is among them), sorted by id.
  void OpenAll() {
    Query->Close();
    Query->SQL().SetText("SELECT * FROM " + FTable + " ORDER BY id");
    Query->Open();
  }
  // Rows of the table (or of another) that satisfy a condition, counted by
  // the server.
  int Count(const std::string& Where) { return Count(FTable, Where); }
  int Count(const std::string& Table, const std::string& Where) {
    TZQuery Counter;
    Counter.SetConnection(&FConnection);
    Counter.SQL().SetText("SELECT COUNT(*) AS n FROM " + Table + " WHERE " + Where);
    Counter.Open();
    return static_cast<int>(Counter.Fields()[0]->AsLargeInt());
  }

  std::unique_ptr<TZQuery> Query;

 protected:
  // Runs a statement that drops tables, as a test's cases end: the query
  // first lets its rows go.
  void DropTables(const std::string& Statement) {
    Query.reset();
    try {
      if (FConnection.Connected()) FConnection.ExecuteDirect(Statement);
    } catch (...) {
      // The tables go with the test database.
    }
  }

  TZConnection& FConnection;
  std::string FTable;
};

}  // namespace tmx::test
