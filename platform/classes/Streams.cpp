/*
 * Gives memory blocks, borrowed buffers and files one stream interface. Read and Write may return
 * a short count, which ReadBuffer and WriteBuffer turn into an exception; copying, loading and
 * saving build on these two. The memory streams share a pointer, size and position held in their
 * common base. TMemoryStream also tracks capacity and ownership, and copies a borrowed block
 * before changing it.
 */
#include "platform/classes/Streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace tmx {

namespace {

// The error code comes in as an argument, so building the text cannot disturb errno before it is
// described.
std::string FileErrorMessage(const char* what, const std::string& fileName, int err) {
  return std::string(what) + " \"" + fileName + "\". " + std::strerror(err);
}

}  // namespace

// ---- TStream --------------------------------------------------------------

std::int64_t TStream::Size() {
  // Measures by seeking to the end, then returns to the old position, so the caller's place in the
  // stream is kept.
  const std::int64_t position = Seek(0, soCurrent);
  const std::int64_t size = Seek(0, soEnd);
  Seek(position, soBeginning);
  return size;
}

void TStream::ReadBuffer(void* buffer, std::int64_t count) {
  // A count of zero succeeds without a Read call, so the buffer may then be null.
  if (count < 0 || (count != 0 && Read(buffer, count) != count)) throw EReadError();
}

void TStream::WriteBuffer(const void* buffer, std::int64_t count) {
  if (count < 0 || (count != 0 && Write(buffer, count) != count)) throw EWriteError();
}

std::int64_t TStream::CopyFrom(TStream& source, std::int64_t count) {
  // A count of zero or less means the whole source from its start; a positive count copies from
  // the current position.
  if (count <= 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  constexpr std::int64_t kChunk = 64 * 1024;
  std::vector<char> chunk(static_cast<size_t>(std::min(count, kChunk)));
  std::int64_t left = count;
  // 200000 bytes go as three chunks of 65536 and one of 3392. If a chunk fails, the exception
  // leaves the earlier ones written.
  while (left > 0) {
    const std::int64_t n = std::min(left, kChunk);
    source.ReadBuffer(chunk.data(), n);
    WriteBuffer(chunk.data(), n);
    left -= n;
  }
  return count;
}

// ---- TCustomMemoryStream ----------------------------------------------------

std::int64_t TCustomMemoryStream::Read(void* buffer, std::int64_t count) {
  // The position may stand past the end after a Seek; such a read returns 0 and does not compute a
  // negative length.
  if (count <= 0 || position_ >= size_) return 0;
  const std::int64_t n = std::min(count, size_ - position_);
  std::memcpy(buffer, static_cast<const char*>(memory_) + position_, static_cast<size_t>(n));
  position_ += n;
  return n;
}

std::int64_t TCustomMemoryStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  std::int64_t base = 0;
  if (origin == soCurrent) base = position_;
  if (origin == soEnd) base = size_;
  std::int64_t target;
  if (__builtin_add_overflow(base, offset, &target) || target < 0)
    throw EStreamError("Invalid stream position");
  position_ = target;  // past the end is allowed; a write there grows the stream
  return position_;
}

// Writes the whole block whatever the position is, and leaves the position where it was.
void TCustomMemoryStream::SaveToStream(TStream& stream) {
  if (size_ > 0) stream.WriteBuffer(memory_, size_);
}

void TCustomMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// Only stores the values. Freeing the old block and keeping the position in range is left to the
// caller.
void TCustomMemoryStream::SetPointer(void* memory, std::int64_t size) noexcept {
  memory_ = memory;
  size_ = size;
}

// ---- TMemoryStream ----------------------------------------------------------

TMemoryStream::~TMemoryStream() {
  FreeOwned();
}

// A borrowed block is dropped without being freed. The stream ends up empty and owning, ready to
// allocate its own memory.
void TMemoryStream::FreeOwned() noexcept {
  if (owned_) std::free(Memory());
  SetPointer(nullptr, 0);
  capacity_ = 0;
  owned_ = true;
}

void TMemoryStream::Clear() {
  FreeOwned();
  SetPositionValue(0);
}

// The block must be owned, so callers run MakeOwned first; realloc on borrowed memory would be
// undefined.
void TMemoryStream::Reallocate(std::int64_t newCapacity) {
  if (newCapacity == capacity_) return;
  // Zero is handled apart because the result of realloc with size 0 depends on the C library.
  if (newCapacity == 0) {
    std::free(Memory());
    SetPointer(nullptr, 0);
    capacity_ = 0;
    return;
  }
  void* grown = std::realloc(Memory(), static_cast<size_t>(newCapacity));
  // A failed realloc leaves the old block valid, and pointer and capacity are not yet changed, so
  // the stream keeps its content.
  if (!grown) throw EStreamError("Out of memory while expanding memory stream");
  SetPointer(grown, std::min(Size(), newCapacity));
  capacity_ = newCapacity;
}

// Replaces a borrowed block with a private copy, so later changes never reach the lender's memory.
// The flag is set last: if the allocation fails, the stream still borrows.
void TMemoryStream::MakeOwned() {
  if (owned_) return;
  const std::int64_t size = Size();
  void* copy = size > 0 ? std::malloc(static_cast<size_t>(size)) : nullptr;
  if (size > 0 && !copy) throw EStreamError("Out of memory while expanding memory stream");
  if (size > 0) std::memcpy(copy, Memory(), static_cast<size_t>(size));
  SetPointer(copy, size);
  capacity_ = size;
  owned_ = true;
}

void TMemoryStream::SetCapacity(std::int64_t newCapacity) {
  if (newCapacity < 0) throw EStreamError("Invalid stream size");
  MakeOwned();
  Reallocate(newCapacity);
}

void TMemoryStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  MakeOwned();
  // Growth takes half the capacity extra, rounded up to 8192 bytes, so many small writes cause few
  // reallocations. From 8192, a request for 8193 gives 16384. Shrinking keeps the block.
  if (newSize > capacity_)
    Reallocate(std::max<std::int64_t>(newSize, (capacity_ + capacity_ / 2 + 0x1FFF) & ~std::int64_t{0x1FFF}));
  SetPointer(Memory(), newSize);
  if (PositionValue() > newSize) SetPositionValue(newSize);
}

std::int64_t TMemoryStream::Write(const void* buffer, std::int64_t count) {
  if (count <= 0) return 0;
  const std::int64_t position = PositionValue();
  std::int64_t end;
  if (__builtin_add_overflow(position, count, &end)) return 0;  // past any size a stream can have
  // Bytes from the stream's own block are copied first: growing may move the
  // block, and the target may overlap them.
  const auto* source = static_cast<const char*>(buffer);
  std::vector<char> ownBytes;
  const auto block = reinterpret_cast<std::uintptr_t>(Memory());
  const auto from = reinterpret_cast<std::uintptr_t>(source);
  // The addresses are compared as integers, since ordering pointers into unrelated blocks is
  // unspecified. A borrowed block has capacity 0, so the larger of capacity and size gives its
  // extent.
  if (block != 0 && from >= block &&
      from - block < static_cast<std::uintptr_t>(std::max(capacity_, Size()))) {
    ownBytes.assign(source, source + count);
    source = ownBytes.data();
  }
  if (end > Size()) {
    // The old size must be taken before SetSize. With size 4, position 10 and 3 bytes to write,
    // the size becomes 13 and bytes 4 to 9 are zeroed.
    const std::int64_t oldSize = Size();
    SetSize(end);
    // A write past the end leaves zeros in the gap, not stale bytes.
    if (position > oldSize)
      std::memset(static_cast<char*>(Memory()) + oldSize, 0, static_cast<size_t>(position - oldSize));
  } else {
    MakeOwned();
  }
  std::memcpy(static_cast<char*>(Memory()) + position, source, static_cast<size_t>(count));
  SetPositionValue(end);
  return count;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // Takes the whole source, wherever it stood. If the source delivers too few bytes, ReadBuffer
  // throws after this stream has already been resized.
  stream.SetPosition(0);
  const std::int64_t size = stream.Size();
  SetSize(size);
  if (size > 0) stream.ReadBuffer(Memory(), size);
  SetPositionValue(0);
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

// The memory stays the caller's and must outlive its use here. Capacity 0 marks that none of it
// was allocated by this stream.
void TMemoryStream::SetBorrowedPointer(void* memory, std::int64_t size) {
  FreeOwned();
  SetPointer(memory, size);
  capacity_ = 0;
  owned_ = false;
}

// ---- TBufferStream ----------------------------------------------------------

TBufferStream::TBufferStream(const void* buffer, std::int64_t size) : readOnly_(true) {
  // The const is cast away only to fit the shared pointer; `readOnly_` makes Write refuse the
  // buffer.
  SetPointer(const_cast<void*>(buffer), size);
}

TBufferStream::TBufferStream(void* buffer, std::int64_t size) : readOnly_(false) {
  SetPointer(buffer, size);
}

std::int64_t TBufferStream::Write(const void* buffer, std::int64_t count) {
  const std::int64_t position = PositionValue();
  if (readOnly_ || count <= 0 || position >= Size()) return 0;
  // The buffer cannot grow, so a write is cut at its end: 5 bytes at position 8 of 10 store 2 and
  // return 2.
  const std::int64_t n = std::min(count, Size() - position);
  std::memcpy(static_cast<char*>(Memory()) + position, buffer, static_cast<size_t>(n));
  SetPositionValue(position + n);
  return n;
}

void TBufferStream::SetSize(std::int64_t newSize) {
  if (newSize != Size()) throw EStreamError("The size of a borrowed buffer cannot change");
}

// ---- TFileStream ------------------------------------------------------------

TFileStream::TFileStream(const std::string& fileName, unsigned mode) : fileName_(fileName) {
  // Creation is tested first and against all bits of fmCreate. It empties an existing file and
  // opens it for both reading and writing.
  if ((mode & fmCreate) == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EFCreateError(FileErrorMessage("Cannot create file", fileName, errno));
    return;
  }
  // The two lowest bits choose the access, with reading as the fallback.
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  if (fd_ < 0) throw EFOpenError(FileErrorMessage("Cannot open file", fileName, errno));
  struct stat info {};
  // Opening a directory for reading succeeds on POSIX systems, so it is caught here and not at the
  // first read. The descriptor is closed by hand because the destructor does not run when a
  // constructor throws.
  if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    throw EFOpenError(FileErrorMessage("Cannot open file", fileName, EISDIR));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

std::int64_t TFileStream::Read(void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  // Repeats until `count` bytes have arrived, since one read may deliver fewer. End of file and an
  // error both end the loop, and the caller sees a short count.
  while (done < count) {
    const ssize_t n = ::read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Write(const void* buffer, std::int64_t count) {
  std::int64_t done = 0;
  while (done < count) {
    const ssize_t n =
        ::write(fd_, static_cast<const char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

std::int64_t TFileStream::Seek(std::int64_t offset, TSeekOrigin origin) {
  const int whence = origin == soBeginning ? SEEK_SET : origin == soCurrent ? SEEK_CUR : SEEK_END;
  const off_t result = ::lseek(fd_, static_cast<off_t>(offset), whence);
  if (result < 0) throw EStreamError(FileErrorMessage("Cannot seek in file", fileName_, errno));
  return result;
}

void TFileStream::SetSize(std::int64_t newSize) {
  if (newSize < 0) throw EStreamError("Invalid stream size");
  if (::ftruncate(fd_, static_cast<off_t>(newSize)) != 0)
    throw EStreamError(FileErrorMessage("Cannot change the size of file", fileName_, errno));
  // ftruncate does not move the file offset. Without this step a write after shrinking would leave
  // a gap of zeros.
  if (Position() > newSize) SetPosition(newSize);
}

}  // namespace tmx
