// A row still held when the process ends (as the data module the program
// leaves to a database thread that never came back) keeps its text in a
// block whose pointer sits unaligned in the packed row: the leak checker, as
// the tests run it, must find that pointer and report no leak.
#include <memory>
#include <vector>

#include "tests/dbc/CacheFixture.h"

int main() {
  using namespace tmx;
  using namespace tmx::test;
  struct THeld {
    std::unique_ptr<TTestConSettings> Settings = RawUtf8Settings();
    TZColumnInfoList Columns = MakeColumns({stBoolean, stString, stInteger, stString});
    std::unique_ptr<TZRowAccessor> Accessor;
  };
  static auto* const Held = new std::vector<std::unique_ptr<THeld>>;
  auto Row = std::make_unique<THeld>();
  Row->Accessor = std::make_unique<TZRowAccessor>(Row->Columns, Row->Settings->Get());
  Row->Accessor->Alloc();
  Row->Accessor->SetRawByteString(2, "texto da primeira coluna de texto");
  Row->Accessor->SetRawByteString(4, "e o da segunda");
  Held->push_back(std::move(Row));
  return 0;
}
