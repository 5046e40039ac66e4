// UTF-8 and single-byte decoding against a straight decoder in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "src/core/ZCodePageTables.h"
#include "src/core/ZEncoding.h"

namespace {

// A column value as a Portuguese server would send it: mostly ASCII with
// accented letters.
std::string SampleUtf8() {
  // Whole phrases are appended until the text reaches 4096 bytes, so it may run somewhat past that
  // but never ends inside a multi-byte sequence, which the straight decoder relies on.
  std::string text;
  while (text.size() < 4096) text += "Atendimento n\xC3\xBAmero 42: op\xC3\xA7\xC3\xA3o de card\xC3\xA1pio, ";
  return text;
}

// The same phrase with one byte per accented letter: FA here stands for the C3 BA of the UTF-8
// sample.
std::string SampleLatin1() {
  std::string text;
  while (text.size() < 4096) text += "Atendimento n\xFAmero 42: op\xE7\xE3o de card\xE1pio, ";
  return text;
}

// A plain UTF-8 decoder without validation: the baseline.
std::size_t StraightUtf8Decode(const unsigned char* s, std::size_t n, char16_t* d) {
  // The input must be whole, valid sequences, because continuation bytes are read without checking
  // n. The destination needs n + 1 units: no sequence yields more units than it has bytes, and the
  // terminating zero takes one more.
  std::size_t i = 0, w = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      d[w++] = b;
      i += 1;
    } else if (b < 0xE0) {
      // C3 BA gives (03 << 6) | 3A = FA, the letter "ú".
      d[w++] = static_cast<char16_t>(((b & 0x1F) << 6) | (s[i + 1] & 0x3F));
      i += 2;
    } else if (b < 0xF0) {
      d[w++] = static_cast<char16_t>(((b & 0x0F) << 12) | ((s[i + 1] & 0x3F) << 6) | (s[i + 2] & 0x3F));
      i += 3;
    } else {
      const std::uint32_t cp =
          ((b & 0x07u) << 18) | ((s[i + 1] & 0x3Fu) << 12) | ((s[i + 2] & 0x3Fu) << 6) | (s[i + 3] & 0x3Fu);
      // Code points above FFFF need a surrogate pair: 1F600 less 10000 is F600, whose upper bits
      // 3D give D83D, and the low ten bits 200 give DE00.
      d[w++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
      d[w++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
      i += 4;
    }
  }
  d[w] = 0;
  return w;
}

void BM_Utf8Decode_Tmx(benchmark::State& state) {
  const std::string text = SampleUtf8();
  // Allocated outside the loop so that only decoding is timed; the extra unit leaves room for a
  // terminating zero.
  std::vector<char16_t> dest(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tmx::PRaw2PUnicodeBuf(text.data(), dest.data(), text.size(), tmx::zCP_UTF8));
    // Makes the compiler treat the writes to the buffer as observed, so the decoding cannot be
    // optimised away.
    benchmark::ClobberMemory();
  }
  // Throughput counts encoded input bytes, not the UTF-16 units produced.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8Decode_Tmx);

void BM_Utf8Decode_Straight(benchmark::State& state) {
  const std::string text = SampleUtf8();
  std::vector<char16_t> dest(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        StraightUtf8Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), dest.data()));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Utf8Decode_Straight);

void BM_SingleByteDecode_Tmx(benchmark::State& state) {
  const std::string text = SampleLatin1();
  std::vector<char16_t> dest(text.size() + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(tmx::PRaw2PUnicodeBuf(text.data(), dest.data(), text.size(), 1252));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SingleByteDecode_Tmx);

void BM_SingleByteDecode_StdTransform(benchmark::State& state) {
  const std::string text = SampleLatin1();
  std::vector<char16_t> dest(text.size() + 1);
  const char16_t* map = tmx::CP1252ToUnicodeMap;
  for (auto _ : state) {
    // The cast to unsigned char matters where char is signed: FA would otherwise be a negative
    // index, ahead of the table's start.
    std::transform(text.begin(), text.end(), dest.begin(),
                   [map](char c) { return map[static_cast<unsigned char>(c)]; });
    dest[text.size()] = 0;
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SingleByteDecode_StdTransform);

// Short column values: the per-call overhead of the string form.
void BM_ShortUtf8ToString_Tmx(benchmark::State& state) {
  const std::string text = "S\xC3\xA3o Paulo";
  for (auto _ : state) benchmark::DoNotOptimize(tmx::ZRawToUnicode(text, tmx::zCP_UTF8));
}
BENCHMARK(BM_ShortUtf8ToString_Tmx);

void BM_ShortUtf8ToString_Straight(benchmark::State& state) {
  const std::string text = "S\xC3\xA3o Paulo";
  for (auto _ : state) {
    // 64 units amply hold this 10-byte text and its terminator. Building the std::u16string below
    // charges the baseline for creating a string as well as for decoding.
    char16_t buffer[64];
    const std::size_t n =
        StraightUtf8Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), buffer);
    benchmark::DoNotOptimize(std::u16string(buffer, n));
  }
}
BENCHMARK(BM_ShortUtf8ToString_Straight);

}  // namespace

// Supplies main, which runs the benchmarks that the BENCHMARK lines above registered during static
// initialisation.
BENCHMARK_MAIN();
