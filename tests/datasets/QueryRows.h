// What a query dataset shows, as the ids of its rows: in its order, under a
// filter, where Locate lands, and the details a link shows under each
// master row. Shared by the dataset tests on the real servers.
#pragma once

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "platform/dataset/DataLinks.h"

namespace tmx::test {

// Drops a test's tables where its connection still stands.
inline void DropTables(TZConnection* Connection, std::initializer_list<std::string> Tables) {
  if (Connection == nullptr || !Connection->Connected()) return;
  for (const std::string& Table : Tables) Connection->ExecuteDirect("DROP TABLE IF EXISTS " + Table);
}

// A query of SQL opened on Connection, then sorted and filtered as given
// (each when not empty), with cached updates when asked.
inline std::unique_ptr<TZQuery> OpenShapedQuery(TZConnection& Connection, const std::string& SQL,
                                                const std::string& Sort, const std::string& Filter,
                                                bool CachedUpdates) {
  auto Query = std::make_unique<TZQuery>();
  Query->SetConnection(&Connection);
  Query->SQL().SetText(SQL);
  Query->SetCachedUpdates(CachedUpdates);
  Query->Open();
  if (!Sort.empty()) Query->SetSortedFields(Sort);
  if (!Filter.empty()) {
    Query->SetFilter(Filter);
    Query->SetFiltered(true);
  }
  return Query;
}

// The server's count of the rows of Table that Where keeps.
inline int ServerRowCount(TZConnection& Connection, const std::string& Table, const std::string& Where) {
  TZQuery Server;
  Server.SetConnection(&Connection);
  Server.SQL().SetText("SELECT COUNT(*) AS n FROM " + Table + " WHERE " + Where);
  Server.Open();
  return static_cast<int>(Server.Fields()[0]->AsLargeInt());
}

// The "id" of every row the query shows, in its order.
inline std::vector<int> Ids(TZQuery& Q) {
  std::vector<int> Out;
  for (Q.First(); !Q.Eof(); Q.Next()) Out.push_back(Q.FieldByName("id")->AsInteger());
  return Out;
}

// The ids the query shows under Filter (filtering is switched off after).
inline std::vector<int> FilteredIds(TZQuery& Q, const std::string& Filter) {
  Q.SetFilter(Filter);
  Q.SetFiltered(true);
  std::vector<int> Out = Ids(Q);
  Q.SetFiltered(false);
  return Out;
}

// The id of the row Locate lands on from the first row (0 when it finds
// none).
inline int LocatedId(TZQuery& Q, const std::string& Field, const Variant& Key) {
  Q.First();
  return Q.Locate(Field, Key, 0) ? Q.FieldByName("id")->AsInteger() : 0;
}

// The detail ids under each row of the open Master, for a link from the
// master's column MasterColumn to DetailColumn of DetailTable: by the
// dataset's own master link or by a parameter of the detail's SQL.
inline std::vector<std::vector<int>> DetailIdsByLink(TZConnection& Connection, TZQuery& Master,
                                                     const std::string& DetailTable,
                                                     const std::string& MasterColumn,
                                                     const std::string& DetailColumn, bool ParameterLink) {
  TDataSource Source(nullptr);
  Source.SetDataSet(&Master);
  TZQuery Details;
  Details.SetConnection(&Connection);
  if (ParameterLink) {
    Details.SQL().SetText("SELECT id FROM " + DetailTable + " WHERE " + DetailColumn + " = :" + MasterColumn +
                          " ORDER BY id");
    Details.SetDataSource(&Source);
  } else {
    Details.SQL().SetText("SELECT * FROM " + DetailTable + " ORDER BY id");
    Details.SetMasterSource(&Source);
    Details.SetMasterFields(MasterColumn);
    Details.SetLinkedFields(DetailColumn);
  }
  Details.Open();
  std::vector<std::vector<int>> Out;
  for (Master.First(); !Master.Eof(); Master.Next()) Out.push_back(Ids(Details));
  Details.Close();
  return Out;
}

}  // namespace tmx::test
