// Streams the engine writes into: the wrapper of an engine stream writer
// (over a file or over a write handler of the program), the write handler
// the engine calls, and TCefBytesWriteHandler, a growable in-memory buffer
// that the drag-and-drop code fills from engine drag data.
#pragma once

#include <cstdint>
#include <mutex>

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

class TCefStreamWriterRef : public TCefBaseRefCountedRef, public ICefStreamWriter {
 public:
  explicit TCefStreamWriterRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefStreamWriter> UnWrap(void* aData);
  // Nil when the library is not loaded or the engine makes no writer.
  static Ref<ICefStreamWriter> CreateForFile(const std::string& aFileName);
  static Ref<ICefStreamWriter> CreateForHandler(const Ref<ICefWriteHandler>& aHandler);

  std::size_t write(const void* aPtr, std::size_t aSize, std::size_t aN) override;
  int Seek(std::int64_t aOffset, int aWhence) override;
  std::int64_t Tell() override;
  int Flush() override;
  bool MayBlock() override;

 protected:
  ~TCefStreamWriterRef() override = default;

 private:
  cef_stream_writer_t* S() const { return DataAs<cef_stream_writer_t>(); }
};

class TCefWriteHandlerOwn : public TCefBaseRefCountedOwn, public ICefWriteHandler {
 public:
  TCefWriteHandlerOwn();
  std::size_t Write(const void*, std::size_t, std::size_t) override { return 0; }
  int Seek(std::int64_t, int) override { return 0; }
  std::int64_t Tell() override { return 0; }
  int Flush() override { return 0; }
  bool MayBlock() override { return false; }

 protected:
  ~TCefWriteHandlerOwn() override = default;
};

// The engine may call it from any of its threads: every operation but the
// two readers runs under the handler's lock. The readers are for after the
// writer has finished.
class TCefBytesWriteHandler : public TCefWriteHandlerOwn {
 public:
  // aGrow is the initial size and the least step by which the buffer grows.
  explicit TCefBytesWriteHandler(std::uint32_t aGrow);

  // Appends aSize * aN bytes at the position; answers aN, or 0 when nothing
  // was written (no room could be made, or the size does not fit a size_t).
  std::size_t Write(const void* aPtr, std::size_t aSize, std::size_t aN) override;
  // From the start (0), the position (1) or the end of the buffer (2, where
  // the offset's absolute value counts backwards); 0, or -1 when the new
  // position would leave the buffer.
  int Seek(std::int64_t aOffset, int aWhence) override;
  std::int64_t Tell() override;
  int Flush() override { return 0; }
  bool MayBlock() override { return false; }

  const void* GetData() const { return FBuffer; }
  std::int64_t GetDataSize() const { return FOffset; }

 protected:
  ~TCefBytesWriteHandler() override;

 private:
  // Grows the buffer by the larger of the step and aSize; the new size, or 0.
  std::int64_t Grow(std::size_t aSize);

  std::recursive_mutex FCriticalSection;
  std::uint32_t FGrow;
  void* FBuffer = nullptr;
  std::int64_t FBufferSize = 0;
  std::int64_t FOffset = 0;
};

}  // namespace tmx
