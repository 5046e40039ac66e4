// Tokenizing a 1 MB SQL script with the generic SQL tokenizer, beside a
// plain scan of the same text. Both report the script's bytes per second.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "src/core/ZGenericSqlAnalyser.h"
#include "src/core/ZGenericSqlToken.h"

namespace {

// About 1 MB of varied SQL: keywords, names, numbers, strings, comments.
const std::u16string& Script() {
  // The static is built once, on the first call, and later calls return the same string by
  // reference. The benchmarks fetch it before their loops, so building it is not timed.
  static const std::u16string script = [] {
    const std::u16string statements[] = {
        u"SELECT c.id, c.name AS client_name, SUM(o.total * 1.25) FROM clients c\r\n"
        u"  INNER JOIN orders o ON o.client_id = c.id WHERE o.created >= '2024-01-01' AND c.active <> 0\r\n"
        u"  GROUP BY c.id, c.name ORDER BY 3 DESC; -- top clients\r\n",
        u"INSERT INTO registros (telefone, data, hora) VALUES ('+55 11 91234-5678', '2024-05-01', "
        u"'08:15:00');\r\n",
        u"/* menu options of the bot */ UPDATE filtros SET resposta = 'It''s open from 8 to 18' WHERE opcao "
        u"= 42;\r\n",
        u"DELETE FROM `catalogo` WHERE \"size\" > 1048576 OR flags & 0x10 = 16 OR ratio < .5e-3;\r\n",
    };
    std::u16string s;
    // The size is tested before each append, so the script ends on a whole statement and passes
    // 1,048,576 char16_t units by less than one statement's length.
    for (std::size_t i = 0; s.size() < (1u << 20); ++i) s += statements[i % 4];
    return s;
  }();
  return script;
}

void BM_PlainScan(benchmark::State& state) {
  const std::u16string& text = Script();
  for (auto _ : state) {
    std::size_t spaces = 0;
    // The comparison also counts control characters, so the \r and \n of each line end add to the
    // total. One comparison and one addition per character make this the floor to judge the
    // tokenizer by.
    for (char16_t c : text) spaces += c <= u' ';
    benchmark::DoNotOptimize(spaces);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_PlainScan)->Unit(benchmark::kMillisecond);

void BM_TokenizeScript(benchmark::State& state) {
  const std::u16string& text = Script();
  // One tokenizer serves all iterations, so its construction stays out of the timing, unlike in
  // BM_NewTokenizerPerStatement.
  tmx::Ref<tmx::TZGenericSQLTokenizer> tokenizer = tmx::MakeRef<tmx::TZGenericSQLTokenizer>();
  for (auto _ : state) {
    // The result is local to the loop body, so releasing it counts in the time of each iteration.
    auto tokens = tokenizer->TokenizeBufferToList(text, {tmx::toSkipEOF});
    benchmark::DoNotOptimize(tokens->Count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeScript)->Unit(benchmark::kMillisecond);

void BM_TokenizeScriptCleanup(benchmark::State& state) {
  const std::u16string& text = Script();
  tmx::Ref<tmx::TZGenericSQLTokenizer> tokenizer = tmx::MakeRef<tmx::TZGenericSQLTokenizer>();
  for (auto _ : state) {
    // Apart from the two added options this is the same work as BM_TokenizeScript on the same
    // text, so a difference between the two rates comes from those options.
    auto tokens =
        tokenizer->TokenizeBufferToList(text, {tmx::toSkipEOF, tmx::toSkipComments, tmx::toUnifyWhitespaces});
    benchmark::DoNotOptimize(tokens->Count());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_TokenizeScriptCleanup)->Unit(benchmark::kMillisecond);

// A driver hands out a new tokenizer per use: its construction must not
// build a character table.
void BM_NewTokenizerPerStatement(benchmark::State& state) {
  const std::u16string statement = u"SELECT a, b FROM t WHERE c = ? AND d <> 'x'";
  for (auto _ : state) {
    // Creating the tokenizer inside the loop is the point here: its construction and release are
    // timed with each short statement.
    tmx::Ref<tmx::TZGenericSQLTokenizer> tokenizer = tmx::MakeRef<tmx::TZGenericSQLTokenizer>();
    auto tokens = tokenizer->TokenizeBufferToList(statement, {tmx::toSkipEOF});
    benchmark::DoNotOptimize(tokens->Count());
  }
  // One iteration is one item, so the rate reads as statements per second.
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NewTokenizerPerStatement);

void BM_SelectSchema(benchmark::State& state) {
  const std::u16string sql =
      u"SELECT c.id, c.name AS n, o.total FROM shop.clients c INNER JOIN orders o ON o.cid = c.id WHERE 1 = "
      u"1";
  tmx::Ref<tmx::TZGenericSQLTokenizer> tokenizer = tmx::MakeRef<tmx::TZGenericSQLTokenizer>();
  tmx::Ref<tmx::TZGenericStatementAnalyser> analyser = tmx::MakeRef<tmx::TZGenericStatementAnalyser>();
  for (auto _ : state) {
    // The analyser is handed the tokenizer and the raw text, not a ready token list, so any
    // tokenizing it does is timed along with the analysis. Both objects are reused between
    // iterations.
    auto schema = analyser->DefineSelectSchemaFromQuery(*tokenizer, sql);
    benchmark::DoNotOptimize(schema.get());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SelectSchema);

}  // namespace

BENCHMARK_MAIN();
