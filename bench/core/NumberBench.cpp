// Integer and float text conversions against std::to_chars / std::from_chars
// in the same run.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "src/core/ZFastCode.h"
#include "src/core/ZSysUtils.h"

namespace {

std::vector<std::int64_t> SampleIntegers() {
  // The fixed seed makes each call return the same 1024 numbers, so both libraries convert
  // identical input although each benchmark builds its own copy.
  std::mt19937_64 random(42);
  std::vector<std::int64_t> values(1024);
  for (std::size_t i = 0; i < values.size(); ++i) {
    // A mix of small ids, amounts and large keys.
    const int kind = static_cast<int>(i % 3);
    // The shift sets the magnitude: 50 leaves 14 bits (0 to 16383), 34 leaves 30 bits (up to
    // 1073741823) and 2 leaves 62 bits. Even the widest value stays below 2^62, so neither the
    // cast to a signed type nor the negation below can overflow.
    const std::int64_t v = static_cast<std::int64_t>(random() >> (kind == 0 ? 50 : kind == 1 ? 34 : 2));
    // As 3 and 5 share no factor, the minus sign reaches all three magnitudes: i = 0, 5 and 10
    // have kinds 0, 2 and 1.
    values[i] = i % 5 == 0 ? -v : v;
  }
  return values;
}

std::vector<std::string> AsText(const std::vector<std::int64_t>& values) {
  std::vector<std::string> texts;
  for (std::int64_t v : values) texts.push_back(std::to_string(v));
  return texts;
}

std::vector<std::string> SampleFloats() {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> dist(-100000.0, 100000.0);
  std::vector<std::string> texts;
  for (int i = 0; i < 1024; ++i) {
    char buf[64];
    // The precision cycles through 2 to 7 decimals. A text such as -99999.1234567 takes 14
    // characters, far below the 64 available, so r.ec is not checked.
    const auto r = std::to_chars(buf, buf + sizeof buf, dist(random), std::chars_format::fixed, 2 + i % 6);
    // std::to_chars writes no terminating zero, so r.ptr has to mark the end of the text.
    texts.emplace_back(buf, r.ptr);
  }
  return texts;
}

void BM_IntToText_Tmx(benchmark::State& state) {
  const auto values = SampleIntegers();
  char buf[32];
  for (auto _ : state) {
    for (std::int64_t v : values) {
      char* end;
      tmx::IntToRaw(v, buf, &end);
      benchmark::DoNotOptimize(end);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_IntToText_Tmx);

void BM_IntToText_StdToChars(benchmark::State& state) {
  const auto values = SampleIntegers();
  char buf[32];
  for (auto _ : state) {
    for (std::int64_t v : values) benchmark::DoNotOptimize(std::to_chars(buf, buf + sizeof buf, v).ptr);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_IntToText_StdToChars);

void BM_TextToInt_Tmx(benchmark::State& state) {
  const auto texts = AsText(SampleIntegers());
  for (auto _ : state) {
    for (const std::string& t : texts) {
      std::int32_t code;
      // The call gets the zero-terminated text without a length, whereas the std::from_chars loop
      // passes both ends. The code is not read, since each text was written by std::to_string.
      benchmark::DoNotOptimize(tmx::ValInt64Raw(t.c_str(), code));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_TextToInt_Tmx);

void BM_TextToInt_StdFromChars(benchmark::State& state) {
  const auto texts = AsText(SampleIntegers());
  for (auto _ : state) {
    for (const std::string& t : texts) {
      std::int64_t v = 0;
      benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), v).ptr);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_TextToInt_StdFromChars);

void BM_TextToFloat_Tmx(benchmark::State& state) {
  const auto texts = SampleFloats();
  for (auto _ : state) {
    for (const std::string& t : texts) {
      std::int32_t code;
      // The '.' matches the decimal point that std::to_chars put into the samples, which does not
      // depend on the locale.
      benchmark::DoNotOptimize(tmx::ValRawDbl(t.c_str(), '.', code));
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_TextToFloat_Tmx);

void BM_TextToFloat_StdFromChars(benchmark::State& state) {
  const auto texts = SampleFloats();
  for (auto _ : state) {
    for (const std::string& t : texts) {
      double v = 0;
      benchmark::DoNotOptimize(std::from_chars(t.data(), t.data() + t.size(), v).ptr);
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * texts.size()));
}
BENCHMARK(BM_TextToFloat_StdFromChars);

void BM_FloatToText_Tmx(benchmark::State& state) {
  std::vector<double> values;
  // Parsing the sample texts back yields doubles already rounded to 2 to 7 decimals, and does so
  // before the timed loop.
  for (const std::string& t : SampleFloats()) values.push_back(std::stod(t));
  char buf[64];
  for (auto _ : state) {
    for (double v : values) benchmark::DoNotOptimize(tmx::FloatToSqlRaw(v, buf));
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_FloatToText_Tmx);

void BM_FloatToText_StdToChars(benchmark::State& state) {
  std::vector<double> values;
  for (const std::string& t : SampleFloats()) values.push_back(std::stod(t));
  char buf[64];
  for (auto _ : state) {
    // With general format, 15 significant digits are enough for these samples: 12345.6789012, with
    // 7 decimals, needs 12.
    for (double v : values)
      benchmark::DoNotOptimize(std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 15).ptr);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_FloatToText_StdToChars);

}  // namespace

BENCHMARK_MAIN();
