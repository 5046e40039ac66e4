// Byte streams: the abstract stream, memory streams (owning and over a
// borrowed buffer) and the file stream.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "platform/classes/Exception.h"
#include "platform/classes/Object.h"

namespace tmx {

class EStreamError : public Exception {
 public:
  using Exception::Exception;
  const char* ClassName() const noexcept override { return "EStreamError"; }
};

class EFileStreamError : public EStreamError {
 public:
  using EStreamError::EStreamError;
  const char* ClassName() const noexcept override { return "EFileStreamError"; }
};

class EFCreateError : public EFileStreamError {
 public:
  using EFileStreamError::EFileStreamError;
  const char* ClassName() const noexcept override { return "EFCreateError"; }
};

class EFOpenError : public EFileStreamError {
 public:
  using EFileStreamError::EFileStreamError;
  const char* ClassName() const noexcept override { return "EFOpenError"; }
};

class EReadError : public EStreamError {
 public:
  explicit EReadError(std::string message = "Stream read error") : EStreamError(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EReadError"; }
};

class EWriteError : public EStreamError {
 public:
  explicit EWriteError(std::string message = "Stream write error") : EStreamError(std::move(message)) {}
  const char* ClassName() const noexcept override { return "EWriteError"; }
};

enum TSeekOrigin { soBeginning, soCurrent, soEnd };

// A sequence of bytes with a position.
class TStream : public TObject {
 public:
  TStream() = default;
  TStream(const TStream&) = delete;
  TStream& operator=(const TStream&) = delete;

  // Transfer up to `count` bytes; the result is the number moved.
  virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
  virtual std::int64_t Write(const void* buffer, std::int64_t count) = 0;
  // Moves the position; the result is the new position.
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;

  std::int64_t Position() { return Seek(0, soCurrent); }
  void SetPosition(std::int64_t position) { Seek(position, soBeginning); }
  virtual std::int64_t Size();
  virtual void SetSize(std::int64_t newSize) = 0;

  // Transfer exactly `count` bytes or raise EReadError/EWriteError.
  void ReadBuffer(void* buffer, std::int64_t count);
  void WriteBuffer(const void* buffer, std::int64_t count);

  // Copies `count` bytes from the source's position; a count of 0 copies the
  // whole source from its beginning. Returns the bytes copied.
  std::int64_t CopyFrom(TStream& source, std::int64_t count);
};

// A stream over one block of memory. Reading, seeking and saving; how the
// block is got and grown is the subclass's business.
class TCustomMemoryStream : public TStream {
 public:
  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  std::int64_t Size() override { return size_; }

  void* Memory() const noexcept { return memory_; }

  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);

 protected:
  // Points the stream at a block it does not own; the position is kept.
  void SetPointer(void* memory, std::int64_t size) noexcept;
  std::int64_t PositionValue() const noexcept { return position_; }
  void SetPositionValue(std::int64_t position) noexcept { position_ = position; }

 private:
  void* memory_ = nullptr;
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

// A growable stream that owns its memory.
class TMemoryStream : public TCustomMemoryStream {
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  std::int64_t Write(const void* buffer, std::int64_t count) override;
  void SetSize(std::int64_t newSize) override;
  std::int64_t Capacity() const noexcept { return capacity_; }
  void SetCapacity(std::int64_t newCapacity);

  // Empties the stream and frees its memory.
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);

 protected:
  // Shows a block owned by someone else (no copy). The first write or size
  // change copies it into memory of the stream's own, so the lender's block is
  // never written, grown or freed.
  void SetBorrowedPointer(void* memory, std::int64_t size);

 private:
  void FreeOwned() noexcept;
  void Reallocate(std::int64_t newCapacity);
  void MakeOwned();

  std::int64_t capacity_ = 0;
  bool owned_ = true;
};

// A stream over a buffer that belongs to the caller: read-only, or writable
// within its fixed size.
class TBufferStream : public TCustomMemoryStream {
 public:
  // Read-only view.
  TBufferStream(const void* buffer, std::int64_t size);
  // Writable view of a fixed size; writes past the end are cut short.
  TBufferStream(void* buffer, std::int64_t size);

  bool ReadOnly() const noexcept { return readOnly_; }
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  // The size of a borrowed buffer cannot change: raises EStreamError.
  void SetSize(std::int64_t newSize) override;

 private:
  bool readOnly_;
};

// File open modes (the sharing flags are accepted and have no effect here).
constexpr unsigned fmOpenRead = 0x0000;
constexpr unsigned fmOpenWrite = 0x0001;
constexpr unsigned fmOpenReadWrite = 0x0002;
constexpr unsigned fmShareCompat = 0x0000;
constexpr unsigned fmShareExclusive = 0x0010;
constexpr unsigned fmShareDenyWrite = 0x0020;
constexpr unsigned fmShareDenyRead = 0x0030;
constexpr unsigned fmShareDenyNone = 0x0040;
// Creates the file, or empties an existing one, and opens it for reading and
// writing.
constexpr unsigned fmCreate = 0xFF00;

class TFileStream : public TStream {
 public:
  // Raises EFCreateError or EFOpenError naming the file and the reason.
  TFileStream(const std::string& fileName, unsigned mode);
  ~TFileStream() override;

  std::int64_t Read(void* buffer, std::int64_t count) override;
  std::int64_t Write(const void* buffer, std::int64_t count) override;
  std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) override;
  void SetSize(std::int64_t newSize) override;

  const std::string& FileName() const noexcept { return fileName_; }
  int Handle() const noexcept { return fd_; }

 private:
  std::string fileName_;
  int fd_ = -1;
};

}  // namespace tmx
