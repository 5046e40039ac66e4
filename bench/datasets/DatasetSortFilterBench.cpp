// The query dataset over 10,000, 100,000 and 1,000,000 cached rows (id,
// grp = id mod 100, amount a double in scattered order) from an SQLite
// database file, beside two plain loops over the same values in the same run:
//   sort by one field   (amount)       against std::stable_sort of the keys,
//   sort by two fields  (grp, amount)  against std::stable_sort of the pairs,
//   a filter            (grp = 7 AND amount > 5000) against the same test
//                        in a loop collecting the rows that pass,
//   Locate              (id of the last row) against a search for it.
// The first loop ("plain") reads contiguous arrays of the values; the second
// ("same layout") reads them from one heap block per row, laid out and
// allocated in fetch order, back to back, by a row accessor of the query's
// own column types; the third ("own rows") is that loop over the row cache's
// own blocks, the very rows the dataset reads. The first shows what the
// values cost at best; the third what the dataset itself adds over the
// memory walk its row cache imposes, which at a million rows, not the
// comparison, sets the pace. The cache keeps its rows in slabs, back to back
// in fetch order (one heap block per row, allocated during the fetch between
// SQLite's own pages, left some 4,600 gaps of 4 to 64 KB among a million
// rows, and the same loop read them about twice as slowly as the copies): the
// second loop measures the dataset against rows that lie as densely as a
// heap block per row allows, whatever the cache does.
// Every row is fetched into the result set's cache before the measurement;
// the dataset's state is put back between iterations outside the timing.
// Printed: each operation's rows/s and how many times slower the dataset is
// than each loop, per size, and the memory each cached row takes (the growth of that factor from 10,000 to
// 1,000,000 rows shows whether the dataset's cost grows as the loop's does).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "datasets/ZConnection.h"
#include "datasets/ZDataset.h"
#include "drivers/sqlite/ZDbcSqLite.h"
#include "src/dbc/ZDbcCache.h"
#include "src/dbc/ZDbcCachedResultSet.h"

namespace {

using namespace tmx::bench;

constexpr int MaxRows = 1000000;
constexpr int Sizes[] = {10000, 100000, 1000000};
constexpr const char* FilterText = "grp = 7 AND amount > 5000";

std::string DatabaseFile() {
  return (std::filesystem::temp_directory_path() / "tmx-dataset-sort-bench.db").string();
}

void RawExec(sqlite3* Handle, const char* SQL) {
  char* Error = nullptr;
  if (sqlite3_exec(Handle, SQL, nullptr, nullptr, &Error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s\n", SQL, Error ? Error : "?");
    std::exit(1);
  }
}

sqlite3* OpenFile() {
  sqlite3* Handle = nullptr;
  if (sqlite3_open(DatabaseFile().c_str(), &Handle) != SQLITE_OK) {
    std::fprintf(stderr, "cannot open %s\n", DatabaseFile().c_str());
    std::exit(1);
  }
  return Handle;
}

// Creates the table with its million rows once.
void EnsureTable() {
  sqlite3* Handle = OpenFile();
  RawExec(Handle, "CREATE TABLE IF NOT EXISTS bench_rows (id INTEGER PRIMARY KEY, grp INTEGER, amount DOUBLE)");
  sqlite3_stmt* Count = nullptr;
  sqlite3_prepare_v2(Handle, "SELECT COUNT(*) FROM bench_rows", -1, &Count, nullptr);
  sqlite3_step(Count);
  const bool Filled = sqlite3_column_int(Count, 0) == MaxRows;
  sqlite3_finalize(Count);
  if (!Filled) {
    RawExec(Handle, "DELETE FROM bench_rows");
    RawExec(Handle,
            "WITH RECURSIVE seq(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM seq WHERE x < 1000000) "
            "INSERT INTO bench_rows SELECT x, x % 100, ((x * 7919) % 1000003) / 100.0 FROM seq");
  }
  sqlite3_close(Handle);
}

// The plain values of the first Rows rows, in fetch order.
struct TColumns {
  std::vector<int> Ids, Groups;
  std::vector<double> Amounts;
};

TColumns ReadColumns(int Rows) {
  TColumns C;
  sqlite3* Handle = OpenFile();
  sqlite3_stmt* Stmt = nullptr;
  sqlite3_prepare_v2(Handle, "SELECT id, grp, amount FROM bench_rows WHERE id <= ? ORDER BY id", -1, &Stmt,
                     nullptr);
  sqlite3_bind_int(Stmt, 1, Rows);
  while (sqlite3_step(Stmt) == SQLITE_ROW) {
    C.Ids.push_back(sqlite3_column_int(Stmt, 0));
    C.Groups.push_back(sqlite3_column_int(Stmt, 1));
    C.Amounts.push_back(sqlite3_column_double(Stmt, 2));
  }
  sqlite3_finalize(Stmt);
  sqlite3_close(Handle);
  return C;
}

// The same values in one heap block per row, laid out by a row accessor of
// the query's own column types (so with the row cache's header, null flags
// and slot sizes) and allocated in fetch order, as the cache allocates them.
class TRowBlocks {
 public:
  TRowBlocks(tmx::IZResultSetMetadata& Metadata, const TColumns& C) {
    tmx::TZColumnInfoList Columns;
    for (int I = 1; I <= Metadata.GetColumnCount(); ++I) {
      Columns.push_back(std::make_unique<tmx::TZColumnInfo>());
      Columns.back()->ColumnType = Metadata.GetColumnType(I);
    }
    FOwnAccessor = std::make_unique<tmx::TZRowAccessor>(Columns, nullptr);
    FAccessor = FOwnAccessor.get();
    CheckTypes(Metadata);
    for (std::size_t I = 0; I < C.Ids.size(); ++I) {
      tmx::PZRowBuffer Row = FAccessor->AllocBuffer();
      FAccessor->SetRowBuffer(Row);
      SetInteger(1, C.Ids[I], FLongIds);
      SetInteger(2, C.Groups[I], FLongGroups);
      FAccessor->SetDouble(3, C.Amounts[I]);
      FRows.push_back(Row);
    }
    FAccessor->SetRowBuffer(nullptr);
  }
  // The rows a cached result set keeps (its own blocks, not copies), read
  // through its row accessor's layout.
  explicit TRowBlocks(tmx::TZAbstractCachedResultSet& Cached) {
    FAccessor = Cached.RowAccessor();
    CheckTypes(*Cached.GetMetaData());
    const std::span<const tmx::PZRowBuffer> Rows = Cached.FetchedRowBuffers();
    FRows.assign(Rows.begin(), Rows.end());
    if (std::find(FRows.begin(), FRows.end(), nullptr) != FRows.end()) Fail("a row kept by the source:");
  }
  ~TRowBlocks() {
    if (FOwnAccessor)
      for (tmx::PZRowBuffer Row : FRows) FAccessor->DisposeBuffer(Row);
  }
  TRowBlocks(const TRowBlocks&) = delete;
  TRowBlocks& operator=(const TRowBlocks&) = delete;

  std::size_t Size() const { return FRows.size(); }
  // Bytes of one row's block as laid out (header and slots) and as malloc
  // hands it out (its usable size and the chunk's own size word).
  std::size_t BlockSize() const { return static_cast<std::size_t>(FAccessor->RowSize()); }
  double ChunkSize() const {
    double Total = 0;
    for (tmx::PZRowBuffer Row : FRows) Total += static_cast<double>(malloc_usable_size(Row) + sizeof(std::size_t));
    return FRows.empty() ? 0 : Total / static_cast<double>(FRows.size());
  }
  // Column ColumnIndex of row I (0-based) as the cache holds it; NULL reads
  // as the dataset reads it in place, as nothing that passes or matches.
  bool IsNull(std::size_t I, int ColumnIndex) const {
    return Slot(I, ColumnIndex)[-1] == tmx::bIsNull;
  }
  std::int64_t Id(std::size_t I) const { return Integer(I, 1, FLongIds); }
  std::int64_t Group(std::size_t I) const { return Integer(I, 2, FLongGroups); }
  double Amount(std::size_t I) const { return tmx::SlotValue<double>(Slot(I, 3)); }

 private:
  [[noreturn]] static void Fail(const char* Column) {
    std::fprintf(stderr, "column %s has a type this benchmark does not lay out\n", Column);
    std::exit(1);
  }
  void CheckTypes(tmx::IZResultSetMetadata& Metadata) {
    FLongIds = Metadata.GetColumnType(1) == tmx::stLong;
    FLongGroups = Metadata.GetColumnType(2) == tmx::stLong;
    if (!FLongIds && Metadata.GetColumnType(1) != tmx::stInteger) Fail("id");
    if (!FLongGroups && Metadata.GetColumnType(2) != tmx::stInteger) Fail("grp");
    if (Metadata.GetColumnType(3) != tmx::stDouble) Fail("amount");
  }
  void SetInteger(int ColumnIndex, int Value, bool Long) {
    if (Long)
      FAccessor->SetLong(ColumnIndex, Value);
    else
      FAccessor->SetInt(ColumnIndex, Value);
  }
  const std::uint8_t* Slot(std::size_t I, int ColumnIndex) const {
    return FRows[I]->Columns + FAccessor->GetColumnOffSet(ColumnIndex) + 1;
  }
  std::int64_t Integer(std::size_t I, int ColumnIndex, bool Long) const {
    const std::uint8_t* S = Slot(I, ColumnIndex);
    return Long ? tmx::SlotValue<std::int64_t>(S) : tmx::SlotValue<std::int32_t>(S);
  }

  std::unique_ptr<tmx::TZRowAccessor> FOwnAccessor;  // null for a cache's own rows
  tmx::TZRowAccessor* FAccessor = nullptr;
  std::vector<tmx::PZRowBuffer> FRows;
  bool FLongIds = false;
  bool FLongGroups = false;
};

// A read-only query over the first Rows rows with every row fetched, and
// the same values as plain columns and as row blocks; opened once per size.
struct TOpenDataset {
  tmx::TZConnection Connection;
  tmx::TZQuery Query;
  TColumns Plain;
  std::unique_ptr<TRowBlocks> Blocks;
  std::unique_ptr<TRowBlocks> OwnRows;
  // The process's resident growth and the growth of the bytes malloc has
  // handed out over fetching every row, per row.
  double ResidentPerRow = 0;
  double AllocatedPerRow = 0;
  double SQLitePerRow = 0;  // of which SQLite's own (its page cache)
};

std::size_t AllocatedBytes() {
  const struct mallinfo2 Info = mallinfo2();
  return Info.uordblks + Info.hblkhd;
}

std::size_t ResidentBytes() {
  long Pages = 0, Resident = 0;
  if (std::FILE* Statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(Statm, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(Statm);
  }
  return static_cast<std::size_t>(Resident) * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TOpenDataset& DatasetOf(int Rows) {
  static std::map<int, std::unique_ptr<TOpenDataset>> Open;
  std::unique_ptr<TOpenDataset>& D = Open[Rows];
  if (!D) {
    D = std::make_unique<TOpenDataset>();
    D->Connection.SetProtocol("sqlite");
    D->Connection.SetDatabase(DatabaseFile());
    D->Connection.Connect();
    D->Query.SetConnection(&D->Connection);
    D->Query.SetReadOnly(true);
    D->Query.SQL().SetText("SELECT id, grp, amount FROM bench_rows WHERE id <= " + std::to_string(Rows) +
                           " ORDER BY id");
    D->Query.Open();
    const std::size_t ResidentBefore = ResidentBytes(), AllocatedBefore = AllocatedBytes();
    const sqlite3_int64 SQLiteBefore = sqlite3_memory_used();
    D->Query.Last();
    D->SQLitePerRow = static_cast<double>(sqlite3_memory_used() - SQLiteBefore) / Rows;
    D->ResidentPerRow = (static_cast<double>(ResidentBytes()) - static_cast<double>(ResidentBefore)) / Rows;
    D->AllocatedPerRow = (static_cast<double>(AllocatedBytes()) - static_cast<double>(AllocatedBefore)) / Rows;
    D->Query.First();
    D->Query.SetFilter(FilterText);
    D->Plain = ReadColumns(Rows);
    const std::string SQL = "SELECT id, grp, amount FROM bench_rows WHERE id <= " + std::to_string(Rows) + " ORDER BY id";
    tmx::Ref<tmx::IZResultSet> Raw = D->Connection.DbcConnection()->CreateStatement()->ExecuteQuery(SQL);
    D->Blocks = std::make_unique<TRowBlocks>(*Raw->GetMetaData(), D->Plain);
    Raw->Close();
    auto* Cached = dynamic_cast<tmx::TZAbstractCachedResultSet*>(D->Query.DbcResultSet().get());
    if (Cached == nullptr) {
      std::fprintf(stderr, "the query keeps no row cache\n");
      std::exit(1);
    }
    D->OwnRows = std::make_unique<TRowBlocks>(*Cached);
  }
  return *D;
}

int SizeOf(const benchmark::State& State) {
  return static_cast<int>(State.range(0));
}

// The loops take, outside the timing, the step the dataset's benchmark
// takes between its iterations (the sort undone, the filter turned off),
// after the operation that step undoes: each iteration of a loop then
// starts from the memory state the dataset's iterations start from, where
// it would otherwise find its values in the cache as its previous iteration
// left them while the dataset's step has pushed its rows out.
void UndoSortUntimed(benchmark::State& State, TOpenDataset& D, const char* Fields) {
  State.PauseTiming();
  D.Query.SetSortedFields(Fields);
  D.Query.SetSortedFields("");
  State.ResumeTiming();
}

void UnfilterUntimed(benchmark::State& State, TOpenDataset& D) {
  State.PauseTiming();
  D.Query.SetSortedFields("");
  D.Query.SetFiltered(true);
  D.Query.SetFiltered(false);
  State.ResumeTiming();
}

void SortDataset(benchmark::State& State, const char* Fields) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  for (auto _ : State) {
    State.PauseTiming();
    D.Query.SetSortedFields("");  // back to the fetch order
    State.ResumeTiming();
    D.Query.SetSortedFields(Fields);
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

void BM_Sort1_Dataset(benchmark::State& State) {
  SortDataset(State, "amount");
}
void BM_Sort2_Dataset(benchmark::State& State) {
  SortDataset(State, "grp, amount");
}

void BM_Sort1_Plain(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  const TColumns& C = D.Plain;
  std::vector<std::pair<double, int>> Keys;
  for (auto _ : State) {
    UndoSortUntimed(State, D, "amount");
    Keys.clear();
    for (std::size_t I = 0; I < C.Amounts.size(); ++I) Keys.emplace_back(C.Amounts[I], C.Ids[I]);
    std::stable_sort(Keys.begin(), Keys.end(), [](const auto& A, const auto& B) { return A.first < B.first; });
    benchmark::DoNotOptimize(Keys.data());
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

void BM_Sort2_Plain(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  const TColumns& C = D.Plain;
  struct TKey {
    int Group;
    double Amount;
    int Id;
  };
  std::vector<TKey> Keys;
  for (auto _ : State) {
    UndoSortUntimed(State, D, "grp, amount");
    Keys.clear();
    for (std::size_t I = 0; I < C.Amounts.size(); ++I) Keys.push_back({C.Groups[I], C.Amounts[I], C.Ids[I]});
    std::stable_sort(Keys.begin(), Keys.end(), [](const TKey& A, const TKey& B) {
      return A.Group != B.Group ? A.Group < B.Group : A.Amount < B.Amount;
    });
    benchmark::DoNotOptimize(Keys.data());
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

void BM_Filter_Dataset(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  D.Query.SetSortedFields("");
  for (auto _ : State) {
    State.PauseTiming();
    D.Query.SetFiltered(false);
    State.ResumeTiming();
    D.Query.SetFiltered(true);
  }
  State.counters["passed"] = static_cast<double>(D.Query.RecordCount());
  D.Query.SetFiltered(false);
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

void BM_Filter_Plain(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  const TColumns& C = D.Plain;
  std::vector<int> Passed;
  for (auto _ : State) {
    UnfilterUntimed(State, D);
    Passed.clear();
    for (std::size_t I = 0; I < C.Ids.size(); ++I)
      if (C.Groups[I] == 7 && C.Amounts[I] > 5000) Passed.push_back(C.Ids[I]);
    benchmark::DoNotOptimize(Passed.data());
  }
  State.counters["passed"] = static_cast<double>(Passed.size());
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

void BM_Locate_Dataset(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  D.Query.SetSortedFields("");
  const tmx::Variant Last(SizeOf(State));
  for (auto _ : State) {
    State.PauseTiming();
    D.Query.First();
    State.ResumeTiming();
    if (!D.Query.Locate("id", Last, 0)) State.SkipWithError("the last row was not found");
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

void BM_Locate_Plain(benchmark::State& State) {
  const TColumns& C = DatasetOf(SizeOf(State)).Plain;
  const int Last = SizeOf(State);
  for (auto _ : State) {
    auto It = std::find(C.Ids.begin(), C.Ids.end(), Last);
    benchmark::DoNotOptimize(It);
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

// The same loops over the row blocks: the copies (Blocks) or the cache's own
// rows (OwnRows).
using TRowSource = std::unique_ptr<TRowBlocks> TOpenDataset::*;

template <TRowSource Source>
void BM_Sort1_SameLayout(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  const TRowBlocks& B = *(D.*Source);
  std::vector<std::pair<double, int>> Keys;
  for (auto _ : State) {
    UndoSortUntimed(State, D, "amount");
    Keys.clear();
    for (std::size_t I = 0; I < B.Size(); ++I) Keys.emplace_back(B.Amount(I), static_cast<int>(I));
    std::stable_sort(Keys.begin(), Keys.end(), [](const auto& A, const auto& C) { return A.first < C.first; });
    benchmark::DoNotOptimize(Keys.data());
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

template <TRowSource Source>
void BM_Sort2_SameLayout(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  const TRowBlocks& B = *(D.*Source);
  struct TKey {
    std::int64_t Group;
    double Amount;
    int Row;
  };
  std::vector<TKey> Keys;
  for (auto _ : State) {
    UndoSortUntimed(State, D, "grp, amount");
    Keys.clear();
    for (std::size_t I = 0; I < B.Size(); ++I) Keys.push_back({B.Group(I), B.Amount(I), static_cast<int>(I)});
    std::stable_sort(Keys.begin(), Keys.end(), [](const TKey& A, const TKey& C) {
      return A.Group != C.Group ? A.Group < C.Group : A.Amount < C.Amount;
    });
    benchmark::DoNotOptimize(Keys.data());
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

template <TRowSource Source>
void BM_Filter_SameLayout(benchmark::State& State) {
  TOpenDataset& D = DatasetOf(SizeOf(State));
  const TRowBlocks& B = *(D.*Source);
  std::vector<int> Passed;
  for (auto _ : State) {
    UnfilterUntimed(State, D);
    Passed.clear();
    for (std::size_t I = 0; I < B.Size(); ++I)
      if (!B.IsNull(I, 2) && B.Group(I) == 7 && !B.IsNull(I, 3) && B.Amount(I) > 5000)
        Passed.push_back(static_cast<int>(I));
    benchmark::DoNotOptimize(Passed.data());
  }
  State.counters["passed"] = static_cast<double>(Passed.size());
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

template <TRowSource Source>
void BM_Locate_SameLayout(benchmark::State& State) {
  const TRowBlocks& B = *(DatasetOf(SizeOf(State)).*Source);
  const std::int64_t Last = SizeOf(State);
  for (auto _ : State) {
    std::size_t I = 0;
    while (I < B.Size() && (B.IsNull(I, 1) || B.Id(I) != Last)) ++I;
    benchmark::DoNotOptimize(I);
  }
  Record(State, static_cast<long>(State.iterations()) * SizeOf(State));
}

void Register(const char* Name, void (*Run)(benchmark::State&)) {
  for (int Rows : Sizes)
    benchmark::RegisterBenchmark(Name, Run)
        ->Arg(Rows)
        ->Iterations(Rows >= 1000000 ? 3 : Rows >= 100000 ? 10 : 50)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
}

}  // namespace

int main(int argc, char** argv) {
  EnsureTable();
  tmx::RegisterSQLiteDriver();
  const struct {
    const char* Label;
    const char* Dataset;
    const char* Plain;
    const char* SameLayout;
    const char* OwnRows;
    void (*RunDataset)(benchmark::State&);
    void (*RunPlain)(benchmark::State&);
    void (*RunSameLayout)(benchmark::State&);
    void (*RunOwnRows)(benchmark::State&);
  } Operations[] = {
      {"sort by one field", "BM_Sort1_Dataset", "BM_Sort1_Plain", "BM_Sort1_SameLayout", "BM_Sort1_OwnRows",
       BM_Sort1_Dataset, BM_Sort1_Plain, BM_Sort1_SameLayout<&TOpenDataset::Blocks>,
       BM_Sort1_SameLayout<&TOpenDataset::OwnRows>},
      {"sort by two fields", "BM_Sort2_Dataset", "BM_Sort2_Plain", "BM_Sort2_SameLayout", "BM_Sort2_OwnRows",
       BM_Sort2_Dataset, BM_Sort2_Plain, BM_Sort2_SameLayout<&TOpenDataset::Blocks>,
       BM_Sort2_SameLayout<&TOpenDataset::OwnRows>},
      {"filter", "BM_Filter_Dataset", "BM_Filter_Plain", "BM_Filter_SameLayout", "BM_Filter_OwnRows",
       BM_Filter_Dataset, BM_Filter_Plain, BM_Filter_SameLayout<&TOpenDataset::Blocks>,
       BM_Filter_SameLayout<&TOpenDataset::OwnRows>},
      {"Locate", "BM_Locate_Dataset", "BM_Locate_Plain", "BM_Locate_SameLayout", "BM_Locate_OwnRows",
       BM_Locate_Dataset, BM_Locate_Plain, BM_Locate_SameLayout<&TOpenDataset::Blocks>,
       BM_Locate_SameLayout<&TOpenDataset::OwnRows>},
  };
  for (const auto& Op : Operations) {
    Register(Op.Dataset, Op.RunDataset);
    Register(Op.Plain, Op.RunPlain);
    Register(Op.SameLayout, Op.RunSameLayout);
    Register(Op.OwnRows, Op.RunOwnRows);
  }
  RunBenchmarks(argc, argv);
  const auto PrintRatios = [&](const char* Title, auto ReferenceOf) {
    std::printf("\n%s\n", Title);
    for (const auto& Op : Operations) {
      std::printf("  %-20s", Op.Label);
      for (int Rows : Sizes) {
        const std::string Suffix = "/" + std::to_string(Rows) + "/";
        const double Dataset = Rate((Op.Dataset + Suffix).c_str());
        const double Reference = Rate((std::string(ReferenceOf(Op)) + Suffix).c_str());
        if (Dataset > 0 && Reference > 0) std::printf("  %7d rows: %6.2f", Rows, Reference / Dataset);
      }
      std::printf("\n");
    }
  };
  PrintRatios("how many times slower the dataset is than the plain loop over contiguous values "
              "(loop rows/s / dataset rows/s):",
              [](const auto& Op) { return Op.Plain; });
  PrintRatios("how many times slower the dataset is than the loop over one block per row, the row cache's "
              "layout, allocated back to back (loop rows/s / dataset rows/s):",
              [](const auto& Op) { return Op.SameLayout; });
  PrintRatios("how many times slower the dataset is than that loop over the row cache's own rows, the very "
              "rows the dataset reads (loop rows/s / dataset rows/s):",
              [](const auto& Op) { return Op.OwnRows; });
  std::printf("\nmemory per cached row, over fetching every row (growth / rows; the resident growth counts "
              "memory freed back to malloc on the way too):\n");
  for (int Rows : Sizes) {
    const TOpenDataset& D = DatasetOf(Rows);
    std::printf("  %7d rows: %6.1f bytes allocated (%5.1f of them by SQLite), %6.1f resident\n", Rows,
                D.AllocatedPerRow, D.SQLitePerRow, D.ResidentPerRow);
  }
  const TRowBlocks& Blocks = *DatasetOf(Sizes[0]).Blocks;
  std::printf("  a row's block: %zu bytes laid out (9 of header, the rest null flags and slots), %.1f as a malloc "
              "chunk, and %zu for its pointer in the row list\n",
              Blocks.BlockSize(), Blocks.ChunkSize(), sizeof(tmx::PZRowBuffer));
  benchmark::Shutdown();
  return 0;
}
