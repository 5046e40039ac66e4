// What the read benchmarks share: environment, the timestamp parse the raw
// loops use, the rows/s counter and a reporter that keeps each run's rate.
#pragma once

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "src/dbc/ZDbcIntfs.h"

namespace tmx::bench {

inline std::string Env(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value ? Value : "";
}

// "yyyy-mm-dd hh:nn:ss" as days since 1899-12-30, as the drivers give it.
inline double ParseDateTime(const char* P) {
  auto Num = [](const char* Q, int N) {
    int V = 0;
    for (int i = 0; i < N; ++i) V = V * 10 + (Q[i] - '0');
    return V;
  };
  int Y = Num(P, 4), M = Num(P + 5, 2), D = Num(P + 8, 2);
  // Days from civil (proleptic Gregorian), shifted to the 1899-12-30 epoch.
  Y -= M <= 2;
  const int Era = (Y >= 0 ? Y : Y - 399) / 400;
  const int Yoe = Y - Era * 400;
  const int Doy = (153 * (M + (M > 2 ? -3 : 9)) + 2) / 5 + D - 1;
  const int Doe = Yoe * 365 + Yoe / 4 - Yoe / 100 + Doy;
  const long Days = Era * 146097L + Doe - 719468L + 25569L;
  return static_cast<double>(Days) + (Num(P + 11, 2) * 3600 + Num(P + 14, 2) * 60 + Num(P + 17, 2)) / 86400.0;
}

// The best rows/s of each benchmark, by name.
inline std::map<std::string, double> BestRowsPerSecond;

inline void Record(benchmark::State& State, long Rows) {
  State.counters["rows/s"] = benchmark::Counter(static_cast<double>(Rows), benchmark::Counter::kIsRate);
}

// The process's resident memory now, in MB (from /proc/self/statm).
inline double ResidentMB() {
  long Pages = 0, Resident = 0;
  if (std::FILE* F = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(F, "%ld %ld", &Pages, &Resident) != 2) Resident = 0;
    std::fclose(F);
  }
  return static_cast<double>(Resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The highest resident memory seen while rows are read, sampled every
// 65,536 rows (a stored read holds all its rows by the first sample). The
// heap is trimmed first: memory an earlier benchmark freed but the process
// still holds would otherwise count as this one's.
class TResidentPeak {
 public:
  TResidentPeak() { malloc_trim(0); }
  void Sample(long Rows) {
    if ((Rows & 0xFFFF) == 0) FPeak = std::max(FPeak, ResidentMB());
  }
  void Report(benchmark::State& State) const { State.counters["rss_MB"] = FPeak; }

 private:
  double FPeak = 0;
};

// The row every read benchmark fills, the same C++ types on every road.
struct TRow {
  int Id;
  std::string Name;
  double Created, Amount, Ratio;
};

// Runs Statement once per iteration and hands every row of its result set
// to ReadRow; records rows/s.
template <class TRowType, class TReader>
void ReadResultSetRows(benchmark::State& State, const tmx::Ref<tmx::IZPreparedStatement>& Statement,
                       TReader ReadRow) {
  long Rows = 0;
  TRowType Row;
  TResidentPeak Peak;
  for (auto _ : State) {
    tmx::Ref<tmx::IZResultSet> RS = Statement->ExecuteQueryPrepared();
    while (RS->Next()) {
      ReadRow(RS.get(), Row);
      benchmark::DoNotOptimize(Row);
      Peak.Sample(++Rows);
    }
    RS->Close();
  }
  Record(State, Rows);
  Peak.Report(State);
}

// Runs Statement once per iteration (forward-only unless Type says else) and
// reads every row into a TRow through the driver's result set; records rows/s.
inline void ReadRowsThroughDriver(benchmark::State& State,
                                  const tmx::Ref<tmx::IZPreparedStatement>& Statement,
                                  tmx::TZResultSetType Type = tmx::rtForwardOnly) {
  Statement->SetResultSetType(Type);
  ReadResultSetRows<TRow>(State, Statement, [](tmx::IZResultSet* RS, TRow& Row) {
    Row.Id = RS->GetInt(1);
    // The text is copied into the row's own string, as the raw loops do:
    // the pointer-and-length read hands out the driver's bytes without a
    // temporary string per value.
    std::size_t NameLen = 0;
    const char* Name = RS->GetPAnsiChar(2, NameLen);
    Row.Name.assign(Name ? Name : "", NameLen);
    Row.Created = RS->GetTimestamp(3);
    Row.Amount = RS->GetDouble(4);
    Row.Ratio = RS->GetDouble(5);
  });
}

// A row of the decimal benchmarks: the key and the decimal's exact text.
struct TDecimalRow {
  int Id;
  std::string Amount;
};

// Runs Statement (id, a wide DECIMAL column) once per iteration as a result
// set of Type and Concurrency (updatable: through the row cache) and reads
// every row, the decimal as its exact text, as the raw loops read it;
// records rows/s.
inline void ReadDecimalRowsThroughDriver(benchmark::State& State,
                                         const tmx::Ref<tmx::IZPreparedStatement>& Statement,
                                         tmx::TZResultSetType Type, tmx::TZResultSetConcurrency Concurrency) {
  Statement->SetResultSetType(Type);
  Statement->SetResultSetConcurrency(Concurrency);
  ReadResultSetRows<TDecimalRow>(State, Statement, [](tmx::IZResultSet* RS, TDecimalRow& Row) {
    Row.Id = RS->GetInt(1);
    std::size_t Len = 0;
    const char* Amount = RS->GetPAnsiChar(2, Len);
    Row.Amount.assign(Amount ? Amount : "", Len);
  });
}

// Collects the best rows/s counter of each benchmark over its repetitions
// for the closing ratios (aggregate rows are left out).
class TRatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& Runs) override {
    ConsoleReporter::ReportRuns(Runs);
    for (const Run& R : Runs) {
      if (R.run_type == Run::RT_Aggregate) continue;
      auto It = R.counters.find("rows/s");
      if (It == R.counters.end()) continue;
      double& Best = BestRowsPerSecond[R.benchmark_name()];
      Best = std::max(Best, It->second.value);
    }
  }
};

// Prints one ratio of two rates ("b/a = 0.93 (goal 0.90)"; no goal when
// Goal is 0); nothing when the reference did not run.
inline void PrintRatio(const char* Name, double Value, double Reference, double Goal = 0) {
  if (Reference <= 0) return;
  std::printf("  %s = %.2f", Name, Value / Reference);
  if (Goal > 0) std::printf(" (goal %.2f)", Goal);
  std::printf("\n");
}

// Runs the benchmarks the command line selects, keeping each one's best
// rate. Unless the command line says otherwise, every benchmark runs five
// times with the runs of all benchmarks shuffled together: a slow spell of
// the machine then falls on the raw loop and on ours alike, and each side
// is judged by its best run.
inline void RunBenchmarks(int& Argc, char** Argv) {
  static std::vector<std::string> Given(Argv, Argv + Argc);
  auto Has = [](const std::string& Flag) {
    return std::any_of(Given.begin(), Given.end(),
                       [&Flag](const std::string& Arg) { return Arg.rfind(Flag, 0) == 0; });
  };
  if (!Has("--benchmark_repetitions")) Given.push_back("--benchmark_repetitions=5");
  if (!Has("--benchmark_enable_random_interleaving"))
    Given.push_back("--benchmark_enable_random_interleaving=true");
  static std::vector<char*> Args;
  for (std::string& Arg : Given) Args.push_back(Arg.data());
  Args.push_back(nullptr);
  Argc = static_cast<int>(Given.size());
  Argv = Args.data();
  benchmark::Initialize(&Argc, Argv);
  TRatioReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
}

// The recorded rate of the first benchmark whose name begins with Prefix.
inline double Rate(const char* Prefix) {
  for (const auto& [Name, Value] : BestRowsPerSecond)
    if (Name.rfind(Prefix, 0) == 0) return Value;
  return 0.0;
}

}  // namespace tmx::bench
