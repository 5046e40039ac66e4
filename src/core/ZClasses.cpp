/*
 * Carries database errors with their code, state and driver details, gives counted objects
 * defaults based on identity, and reads UTF-16 text held elsewhere. The error constructors that
 * take a message funnel into one that stores UTF-8, the UTF-16 ones converting first. The object
 * defaults rest on the address and the runtime type. The character stream's methods share three
 * pointers: SetBuffer sets them before any reading, and Read and Seek move only the current one.
 */
#include "src/core/ZClasses.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <typeinfo>

#include "src/core/ZEncoding.h"
#include "src/core/ZMessages.h"

namespace tmx {

EZSQLThrowable::EZSQLThrowable(const std::string& Msg) : EZSQLThrowable(-1, std::string(), Msg) {}

EZSQLThrowable::EZSQLThrowable(int ErrorCode, const std::string& Msg)
    : EZSQLThrowable(ErrorCode, std::string(), Msg) {}

EZSQLThrowable::EZSQLThrowable(const std::string& StatusCode, const std::string& Msg)
    : EZSQLThrowable(0, StatusCode, Msg) {}

EZSQLThrowable::EZSQLThrowable(int ErrorCode, const std::string& StatusCode, const std::string& Msg)
    : Exception(Msg), FErrorCode(ErrorCode), FStatusCode(StatusCode) {}

EZSQLThrowable::EZSQLThrowable(const UnicodeString& Msg) : EZSQLThrowable(-1, UnicodeString(), Msg) {}

EZSQLThrowable::EZSQLThrowable(int ErrorCode, const UnicodeString& Msg)
    : EZSQLThrowable(ErrorCode, UnicodeString(), Msg) {}

EZSQLThrowable::EZSQLThrowable(const UnicodeString& StatusCode, const UnicodeString& Msg)
    : EZSQLThrowable(0, StatusCode, Msg) {}

EZSQLThrowable::EZSQLThrowable(int ErrorCode, const UnicodeString& StatusCode, const UnicodeString& Msg)
    : EZSQLThrowable(ErrorCode, ZUnicodeToRaw(StatusCode, zCP_UTF8), ZUnicodeToRaw(Msg, zCP_UTF8)) {}

EZSQLThrowable::EZSQLThrowable(const EZSQLThrowable& E)
    : Exception(E), FErrorCode(E.FErrorCode), FStatusCode(E.FStatusCode) {
  // A unique_ptr cannot be copied, so each exception gets its own clone; without this the copy
  // would carry no details.
  if (E.FSpecificData) FSpecificData = E.FSpecificData->Clone();
}

EZSQLThrowable& EZSQLThrowable::operator=(const EZSQLThrowable& E) {
  if (this == &E) return *this;
  Exception::operator=(E);
  FErrorCode = E.FErrorCode;
  FStatusCode = E.FStatusCode;
  FSpecificData = E.FSpecificData ? E.FSpecificData->Clone() : nullptr;
  return *this;
}

EZSQLThrowable::~EZSQLThrowable() = default;

// Both sides are compared as IInterface pointers, because pointers to different bases of one
// object can differ. Null equals nothing.
bool TZAbstractObject::Equals(const Ref<IInterface>& Value) const {
  return Value && Value.get() == static_cast<const IInterface*>(this);
}

// Where pointers are wider than int the upper bits are dropped, so distinct objects may share a
// hash. A subclass whose Equals compares values must override this too, or equal objects would
// hash differently.
int TZAbstractObject::GetHashCode() const {
  return static_cast<int>(reinterpret_cast<std::uintptr_t>(this));
}

Ref<IInterface> TZAbstractObject::Clone() const {
  throw Exception(SClonningIsNotSupported);
}

std::string TZAbstractObject::ClassName() const {
  const char* mangled = typeid(*this).name();
  int status = 0;
  char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
  std::string name = (status == 0 && demangled) ? demangled : mangled;
  // The demangled text comes from malloc and is already copied into name; on failure the pointer
  // is null, which free accepts.
  std::free(demangled);
  const auto scope = name.rfind("::");
  if (scope != std::string::npos) name.erase(0, scope + 2);
  return name;
}

UnicodeString TZAbstractObject::ToString() const {
  // Room for two hex digits per pointer byte and the terminator; the padding keeps addresses at
  // one width, 16 digits for 8-byte pointers.
  char address[2 + 2 * sizeof(void*) + 1];
  std::snprintf(address, sizeof address, "%0*llX", static_cast<int>(2 * sizeof(void*)),
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(this)));
  const std::string text = ClassName() + " <" + address + ">";
  return UnicodeString(text.begin(), text.end());
}

bool TZAbstractObject::ImplementsGuid(const TGUID& IId) const {
  return IId == IID_IInterface || IId == IZObject::IID;
}

// Keeps pointers into the string, not a copy: after a change to the string, call this again before
// reading.
void TZCharReaderStream::SetBuffer(const UnicodeString& Buffer) {
  fStart = Buffer.data();
  fCurrent = fStart;
  fEnd = fStart + Buffer.size();
}

std::int64_t TZCharReaderStream::Read(void* Buffer, std::int64_t Count) {
  // A Count other than 2 gives 0 just as the end of the text does, and moves nothing.
  if (Count != 2 || fCurrent >= fEnd) return 0;
  std::memcpy(Buffer, fCurrent, sizeof(char16_t));
  ++fCurrent;
  return 2;
}

std::int64_t TZCharReaderStream::Seek(std::int64_t Offset, TSeekOrigin Origin) {
  const char16_t* base = fCurrent;
  if (Origin == soBeginning)
    base = fStart;
  else if (Origin == soEnd)
    base = fEnd == fStart ? fEnd : fEnd - 1;
  // Positions outside the text are clamped to it, so that a reader never
  // points before the first or after the last character.
  const std::int64_t target = (base - fStart) + Offset / static_cast<std::int64_t>(sizeof(char16_t));
  // The upper bound is one past the last character, where Read returns 0. With five characters,
  // Seek(0, soEnd) lands on index 4 and returns 8, while Seek(100, soBeginning) stops at 5 and
  // returns 10.
  const std::int64_t clamped = std::clamp<std::int64_t>(target, 0, fEnd - fStart);
  fCurrent = fStart + clamped;
  return clamped * static_cast<std::int64_t>(sizeof(char16_t));
}

std::int64_t TZCharReaderStream::Write(const void*, std::int64_t) {
  throw Exception(SUnsupportedOperation);
}

void TZCharReaderStream::SetSize(std::int64_t) {
  throw Exception(SUnsupportedOperation);
}

}  // namespace tmx
