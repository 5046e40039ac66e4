// The memory a page's drag holds once read (ChromiumPageDrag.cpp), against what the reader reports
// (PageDragStart::Bytes) and what the DevTools client reserves for it before reading
// (PageDragBytesAtMost): every allocation of this program is counted, so what the reading left
// allocated is what the drag holds, whatever the reader's code says of it. The bytes held per byte of
// the message's text are printed for each kind of drag.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "platform/engine/chromium/ChromiumPageDrag.h"

namespace {

// Bytes allocated through new and not yet freed, on the thread that allocated them (each block notes
// its size in a header of its own, which is not counted).
constexpr size_t kHeader = 16;  // keeps the blocks aligned as malloc aligns them
thread_local long long live_bytes = 0;

void* Allocate(size_t bytes) noexcept {
  auto* block = static_cast<char*>(std::malloc(bytes + kHeader));
  if (block == nullptr) return nullptr;
  *reinterpret_cast<size_t*>(block) = bytes;
  live_bytes += static_cast<long long>(bytes);
  return block + kHeader;
}
void Free(void* p) noexcept {
  if (p == nullptr) return;
  char* block = static_cast<char*>(p) - kHeader;
  live_bytes -= static_cast<long long>(*reinterpret_cast<size_t*>(block));
  std::free(block);
}
void* AllocateOrThrow(size_t bytes) {
  if (void* p = Allocate(bytes)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new[](size_t bytes) { return AllocateOrThrow(bytes); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes); }
void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, size_t) noexcept { Free(p); }
void operator delete[](void* p, size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }

namespace tmx::test {
namespace {

using engine::chromium::PageDragBytesAtMost;
using engine::chromium::PageDragStart;
using engine::chromium::ReadPageDrag;

std::string DragMessage(const std::string& data) {
  return R"({"method":"Input.dragIntercepted","params":{"data":)" + data +
         R"(},"sessionId":"8A3F1C2B9D7E4F6A0B1C2D3E4F5A6B7C"})";
}

std::string Repeated(size_t count, const std::string& piece) {
  std::string text;
  text.reserve(count * piece.size());
  for (size_t n = 0; n < count; ++n) text += piece;
  return text;
}

std::string Listed(size_t count, const std::string& entry) {
  std::string list;
  for (size_t n = 0; n < count; ++n) list += (n ? "," : "") + entry;
  return list;
}

TEST(PageDragMemory, WhatADragHoldsIsWhatItsCountSaysAndWithinWhatIsReservedForIt) {
  const std::string mib_name = Repeated(size_t{1} << 20, "a");
  const std::string mib_accented = Repeated(size_t{1} << 19, "\xC3\xA9");  // é, two bytes, one unit
  const std::string mib_wide = Repeated((size_t{1} << 20) / 3, "\xE2\x82\xAC");  // €, three bytes
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"a file name of 1 MiB", DragMessage(R"({"files":[")" + mib_name + R"("]})")},
      {"a file path of 1 MiB", DragMessage(R"({"files":["/tmp/)" + mib_name + R"("]})")},
      {"1,000 empty file names", DragMessage(R"({"files":[)" + Listed(1000, R"("")") + "]}")},
      {"1,000 file names of one letter", DragMessage(R"({"files":[)" + Listed(1000, R"("f")") + "]}")},
      {"1,000 file paths of 40 bytes",
       DragMessage(R"({"files":[)" + Listed(1000, R"("/home/operador/Documentos/cardapio.pdf")") + "]}")},
      {"a text of 1 MiB", DragMessage(R"({"items":[{"mimeType":"text/plain","data":")" + mib_name + R"("}]})")},
      {"an accented text of 1 MiB",
       DragMessage(R"({"items":[{"mimeType":"text/plain","data":")" + mib_accented + R"("}]})")},
      {"a text of euro signs of 1 MiB",
       DragMessage(R"({"items":[{"mimeType":"text/plain","data":")" + mib_wide + R"("}]})")},
      {"a page of 1 MiB and its address",
       DragMessage(R"({"items":[{"mimeType":"text/html","data":")" + mib_name +
                   R"(","baseURL":"http://example.com/"}]})")},
      {"a list of links of 1 MiB",
       DragMessage(R"({"items":[{"mimeType":"text/uri-list","title":"T","data":"http://l/\r\n)" + mib_name +
                   R"("}]})")},
      {"a drag that does not fit", DragMessage(R"({"items":[{"mimeType":5,"data":")" + mib_name + R"("}]})")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const long long before = live_bytes;
    {
      const PageDragStart drag = ReadPageDrag(c.text);
      const size_t held = sizeof(PageDragStart) + static_cast<size_t>(live_bytes - before);
      EXPECT_EQ(drag.Bytes(), held);
      EXPECT_LE(held, PageDragBytesAtMost(c.text.size()));
      std::printf("[ figure ] %s: held %zu bytes for %zu of text, %.2f per byte; counted %zu, reserved %zu\n",
                  c.name, held, c.text.size(), static_cast<double>(held) / static_cast<double>(c.text.size()),
                  drag.Bytes(), PageDragBytesAtMost(c.text.size()));
    }
    EXPECT_EQ(live_bytes, before) << "the drag leaves nothing behind";
  }
}

}  // namespace
}  // namespace tmx::test
