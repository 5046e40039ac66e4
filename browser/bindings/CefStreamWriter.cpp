/*
 * Connects engine streams with the program in both directions. Calls from the engine enter through
 * the C callbacks, which find the owning TCefWriteHandlerOwn and go on to its virtual methods,
 * while TCefStreamWriterRef calls the function pointers of an engine writer. CreateForHandler
 * joins the two: what is written to such a writer can end in a TCefBytesWriteHandler. That handler
 * keeps a malloc block, its capacity and a position, which Write, Seek and Grow change under one
 * recursive lock.
 */
#include "browser/bindings/CefStreamWriter.h"

#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "browser/bindings/CefHandlerSupport.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

namespace {

using Own = TCefWriteHandlerOwn;

size_t CEF_CALLBACK cef_write_handler_write(cef_write_handler_t* self, const void* ptr, size_t size,
                                            size_t n) {
  return GuardEngineCallback("cef_write_handler_write", std::size_t{0}, [&] {
    auto* handler = CefOwnerAs<Own>(self);
    // Without an owner the answer is 0 items, which a caller of a write function reads as nothing
    // written.
    return handler != nullptr ? handler->Write(ptr, size, n) : 0;
  });
}

int CEF_CALLBACK cef_write_handler_seek(cef_write_handler_t* self, int64 offset, int whence) {
  return GuardEngineCallback("cef_write_handler_seek", 0, [&] {
    auto* handler = CefOwnerAs<Own>(self);
    return handler != nullptr ? handler->Seek(offset, whence) : 0;
  });
}

int64 CEF_CALLBACK cef_write_handler_tell(cef_write_handler_t* self) {
  // The return type is spelled out because the engine's int64 and std::int64_t may be distinct
  // types of the same width, and the result has to match the int64{0} beside it.
  return GuardEngineCallback("cef_write_handler_tell", int64{0}, [&]() -> int64 {
    auto* handler = CefOwnerAs<Own>(self);
    return handler != nullptr ? handler->Tell() : 0;
  });
}

int CEF_CALLBACK cef_write_handler_flush(cef_write_handler_t* self) {
  return GuardEngineCallback("cef_write_handler_flush", 0, [&] {
    auto* handler = CefOwnerAs<Own>(self);
    return handler != nullptr ? handler->Flush() : 0;
  });
}

int CEF_CALLBACK cef_write_handler_may_block(cef_write_handler_t* self) {
  return GuardEngineCallback("cef_write_handler_may_block", 0, [&] {
    auto* handler = CefOwnerAs<Own>(self);
    return handler != nullptr ? CefAnswer(handler->MayBlock()) : 0;
  });
}

}  // namespace

// ---- TCefStreamWriterRef

Ref<ICefStreamWriter> TCefStreamWriterRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefStreamWriterRef, ICefStreamWriter>(aData);
}

Ref<ICefStreamWriter> TCefStreamWriterRef::CreateForFile(const std::string& aFileName) {
  // The check comes first because the create function belongs to the engine library and can't be
  // called before that is loaded.
  if (!CefLibLoaded()) return nullptr;
  // The temporary string view lives until the end of the full expression, so its text stays valid
  // throughout the engine call.
  return UnWrap(cef_stream_writer_create_for_file(CefStringView(aFileName)));
}

Ref<ICefStreamWriter> TCefStreamWriterRef::CreateForHandler(const Ref<ICefWriteHandler>& aHandler) {
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_stream_writer_create_for_handler(CefDataAs<cef_write_handler_t>(aHandler)));
}

std::size_t TCefStreamWriterRef::write(const void* aPtr, std::size_t aSize, std::size_t aN) {
  // Engine structures are C objects: the function pointer is read from the structure, which must
  // then be passed again as the first argument. S() must not be null here or in the methods below.
  return S()->write(S(), aPtr, aSize, aN);
}
int TCefStreamWriterRef::Seek(std::int64_t aOffset, int aWhence) {
  return S()->seek(S(), aOffset, aWhence);
}
std::int64_t TCefStreamWriterRef::Tell() {
  return S()->tell(S());
}
int TCefStreamWriterRef::Flush() {
  return S()->flush(S());
}
bool TCefStreamWriterRef::MayBlock() {
  return S()->may_block(S()) != 0;
}

// ---- TCefWriteHandlerOwn

TCefWriteHandlerOwn::TCefWriteHandlerOwn() : TCefBaseRefCountedOwn(sizeof(cef_write_handler_t)) {
  // The slots are filled once for all descendants. A subclass only overrides the virtual methods
  // and never touches the structure, since the callbacks dispatch at call time.
  auto* s = DataAs<cef_write_handler_t>();
  s->write = cef_write_handler_write;
  s->seek = cef_write_handler_seek;
  s->tell = cef_write_handler_tell;
  s->flush = cef_write_handler_flush;
  s->may_block = cef_write_handler_may_block;
}

// ---- TCefBytesWriteHandler

TCefBytesWriteHandler::TCefBytesWriteHandler(std::uint32_t aGrow) : FGrow(aGrow), FBufferSize(aGrow) {
  // malloc(0) may return null, which would look like a failure, so at least one byte is requested.
  // FBufferSize still stays 0 for aGrow 0, and the first write then has to grow the buffer.
  FBuffer = std::malloc(aGrow > 0 ? aGrow : 1);
  if (FBuffer == nullptr) throw std::bad_alloc();
}

TCefBytesWriteHandler::~TCefBytesWriteHandler() {
  std::free(FBuffer);
}

std::int64_t TCefBytesWriteHandler::Grow(std::size_t aSize) {
  // Write already holds this lock when it calls Grow, which is why the mutex must be recursive.
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  // Growing by at least aSize is enough because the position never lies beyond the capacity. With
  // capacity 100, FGrow 64 and aSize 200 the new capacity is 300; with aSize 10 it is 164.
  const std::size_t step = std::max<std::size_t>(FGrow, aSize);
  if (step == 0) return 0;
  const auto newSize = static_cast<std::size_t>(FBufferSize) + step;
  // The result goes into a separate pointer first: when realloc fails the old block is still
  // valid, and FBuffer must keep it for the destructor to free. On success the block may have
  // moved, so pointers taken earlier from GetData are stale.
  void* grown = std::realloc(FBuffer, newSize);
  if (grown == nullptr) throw std::bad_alloc();
  FBuffer = grown;
  FBufferSize = static_cast<std::int64_t>(newSize);
  return FBufferSize;
}

std::size_t TCefBytesWriteHandler::Write(const void* aPtr, std::size_t aSize, std::size_t aN) {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  // A product that does not fit would copy less than asked: refuse it whole.
  if (aSize != 0 && aN > std::numeric_limits<std::size_t>::max() / aSize) return 0;
  const std::size_t total = aSize * aN;
  // The test is >=, so a write that would exactly fill the buffer grows it too. With FGrow 64,
  // capacity 64 and position 60, four bytes raise the capacity to 128.
  if (FOffset + static_cast<std::int64_t>(total) >= FBufferSize && Grow(total) == 0) return 0;
  // An empty write may come with a null aPtr, which memcpy does not allow even for zero bytes.
  if (total > 0) std::memcpy(static_cast<char*>(FBuffer) + FOffset, aPtr, total);
  FOffset += static_cast<std::int64_t>(total);
  return aN;
}

int TCefBytesWriteHandler::Seek(std::int64_t aOffset, int aWhence) {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  std::int64_t position = 0;
  bool overflow = false;
  switch (aWhence) {
    case 0:
      position = aOffset;
      break;
    case 1:
      // Signed overflow is undefined in C++, so the builtin does the addition and reports whether
      // the sum fits.
      overflow = __builtin_add_overflow(FOffset, aOffset, &position);
      break;
    case 2:
      // Backwards from the end, whatever the offset's sign.
      overflow = aOffset == std::numeric_limits<std::int64_t>::min();
      // The end is the capacity, not the last byte written. With capacity 100, offsets 30 and -30
      // both give 70. The smallest int64 has no positive counterpart, so 0 is negated in its place
      // and the overflow flag rejects the call below.
      position = FBufferSize - (aOffset < 0 ? -(overflow ? 0 : aOffset) : aOffset);
      break;
    default:
      return -1;
  }
  if (overflow) return -1;
  // A position equal to the capacity is allowed, as the next Write grows the buffer before it
  // copies. A refused seek leaves FOffset as it was.
  if (position < 0 || position > FBufferSize) return -1;
  // GetDataSize answers this same field, so after a seek backwards a reader sees only the bytes
  // before the new position.
  FOffset = position;
  return 0;
}

std::int64_t TCefBytesWriteHandler::Tell() {
  std::lock_guard<std::recursive_mutex> lock(FCriticalSection);
  return FOffset;
}

}  // namespace tmx
