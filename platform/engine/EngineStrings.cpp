// Engine strings (wide = UTF-32 here, UTF-8, UTF-16), userfree strings and the string list, map and
// multimap handles. Userfree strings and collection handles are registered while alive, so that a
// double free is refused and counted instead of corrupting memory.
#include <QString>

#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

namespace {

// Freeing goes through a template so that each record type's destructor applies delete[] to the
// same character type that SetRecord allocated with new[].
template <class C>
void FreeChars(C* p) {
  delete[] p;
}

// Leaves the record empty, whatever it held. The buffer is released through the destructor stored
// in the record itself, so memory from another allocator goes back to its own. A borrowed buffer
// has no destructor and is only forgotten. Because all three fields are reset, clearing twice
// frees once.
template <class Rec, class C>
void ClearRecord(Rec* r) {
  if (!r) return;
  if (r->dtor && r->str) r->dtor(r->str);
  r->str = nullptr;
  r->length = 0;
  r->dtor = nullptr;
}

// With `copy` the record owns a terminated duplicate; without it the record borrows `src`, which
// must then outlive it. Old content is released first, so `src` must not lie in a buffer that
// `out` owns, and a null `src` with a nonzero length returns 0 with `out` already emptied.
template <class Rec, class C>
int SetRecord(const C* src, size_t len, Rec* out, int copy) {
  if (!out) return 0;
  ClearRecord<Rec, C>(out);
  if (!src && len) return 0;
  if (copy) {
    // One unit more than the length holds the terminator: three characters allocate four units and
    // report length 3. An empty copy still gets a one-unit buffer, so `str` is not null
    // afterwards.
    C* buf = new C[len + 1];
    // `src` may be null when `len` is 0, and memcpy must not be given a null pointer even for zero
    // bytes.
    if (len) std::memcpy(buf, src, len * sizeof(C));
    buf[len] = 0;
    out->str = buf;
    out->dtor = &FreeChars<C>;
  } else {
    // The destructor stays null from ClearRecord above, and that is what marks the buffer as
    // borrowed.
    out->str = const_cast<C*>(src);
  }
  out->length = len;
  return 1;
}

// A null record and a record without a buffer both count as the empty string. Order is by unit,
// then by length, so "ab" comes before "abc". For UTF-16 this is code unit order: U+10000, stored
// as D800 DC00, sorts before U+E000.
template <class Rec, class C>
int CompareRecords(const Rec* a, const Rec* b) {
  size_t la = a && a->str ? a->length : 0;
  size_t lb = b && b->str ? b->length : 0;
  size_t n = la < lb ? la : lb;
  for (size_t i = 0; i < n; ++i) {
    if (a->str[i] != b->str[i]) return a->str[i] < b->str[i] ? -1 : 1;
  }
  return la == lb ? 0 : (la < lb ? -1 : 1);
}

// UTF-16 from UTF-32; false when a code point is not a Unicode scalar value (replaced by U+FFFD).
bool Utf32To16(const char32_t* src, size_t len, std::u16string& out) {
  bool ok = true;
  out.clear();
  // Enough for text without surrogate pairs; each code point above U+FFFF needs one unit more, for
  // which the string grows by itself.
  out.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    char32_t c = src[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      ok = false;
      c = 0xFFFD;
    }
    if (c >= 0x10000) {
      // The 20 bits left after the subtraction are split into two halves of ten. U+1F600 becomes
      // 0xF600, whose upper bits 0x3D give D83D and whose lower bits 0x200 give DE00.
      c -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return ok;
}

// UTF-32 from UTF-16; false for an unpaired surrogate (replaced by U+FFFD).
bool Utf16To32(const char16_t* src, size_t len, std::u32string& out) {
  bool ok = true;
  out.clear();
  out.reserve(len);
  for (size_t i = 0; i < len; ++i) {
    char32_t c = src[i];
    // A high surrogate counts only with a low one directly behind it; the bound on `i + 1` comes
    // first so that a high surrogate at the very end does not read past the input.
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < len && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
      // Reverses the split in Utf32To16: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      // The extra increment skips the low surrogate just used.
      c = 0x10000 + ((c - 0xD800) << 10) + (src[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      // Only the lone surrogate is consumed, so the unit after it is decoded on its own: D83D 0041
      // yields U+FFFD and then "A".
      ok = false;
      c = 0xFFFD;
    }
    out.push_back(c);
  }
  return ok;
}

// UTF-16 from UTF-8; false when anything had to be replaced by U+FFFD, though `out` still holds
// the whole converted text. Bytes are first decoded to code points, and Utf32To16 then makes the
// surrogate pairs.
bool Utf8To16(const char* src, size_t len, std::u16string& out) {
  out.clear();
  bool ok = true;
  size_t i = 0;
  // True when byte `k` after the current one exists and has the form 10xxxxxx. The length test
  // makes a sequence cut off by the end of input fail here instead of reading beyond it.
  auto cont = [&](size_t k) {
    return i + k < len && (static_cast<unsigned char>(src[i + k]) & 0xC0) == 0x80;
  };
  std::u32string cps;
  while (i < len) {
    unsigned char b = static_cast<unsigned char>(src[i]);
    char32_t c;
    size_t n;
    if (b < 0x80) {
      c = b;
      n = 1;
    } else if ((b & 0xE0) == 0xC0 && cont(1)) {
      // The lead byte gives the high bits and each continuation byte six more: C3 A9 is (3 << 6) |
      // 0x29 = 0xE9.
      c = ((b & 0x1F) << 6) | (src[i + 1] & 0x3F);
      n = 2;
      // Rejects overlong forms, where two bytes carry a value that fits in one: C0 80 would
      // otherwise decode to 0. Both bytes are consumed and yield a single U+FFFD.
      if (c < 0x80) c = 0xFFFD, ok = false;
    } else if ((b & 0xF0) == 0xE0 && cont(1) && cont(2)) {
      c = ((b & 0x0F) << 12) | ((src[i + 1] & 0x3F) << 6) | (src[i + 2] & 0x3F);
      n = 3;
      // Three bytes must not carry a value below 0x800 nor a surrogate: ED A0 80 decodes to 0xD800
      // and is replaced.
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD, ok = false;
    } else if ((b & 0xF8) == 0xF0 && cont(1) && cont(2) && cont(3)) {
      c = ((b & 0x07) << 18) | ((src[i + 1] & 0x3F) << 12) | ((src[i + 2] & 0x3F) << 6) | (src[i + 3] & 0x3F);
      n = 4;
      // Four bytes can express values beyond Unicode's last code point: F4 90 80 80 gives 0x110000
      // and is replaced.
      if (c < 0x10000 || c > 0x10FFFF) c = 0xFFFD, ok = false;
    } else {
      // A stray continuation byte, an impossible lead byte or a broken sequence costs one byte,
      // and decoding resumes at the next. E2 82 at the end of input therefore yields two U+FFFD.
      c = 0xFFFD;
      n = 1;
      ok = false;
    }
    cps.push_back(c);
    i += n;
  }
  // The result can be ignored: invalid values were replaced above, so this step finds nothing left
  // to reject.
  Utf32To16(cps.data(), cps.size(), out);
  return ok;
}

// Expects a Unicode scalar value, which Utf32To8 ensures before calling. The lead byte takes the
// bits above the six-bit groups: U+20AC becomes E2 82 AC.
void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

// UTF-8 from UTF-32. A value that is no Unicode scalar value is written as U+FFFD (EF BF BD) and
// makes the result false, while the rest of the text is still converted.
bool Utf32To8(const char32_t* src, size_t len, std::string& out) {
  bool ok = true;
  out.clear();
  for (size_t i = 0; i < len; ++i) {
    char32_t c = src[i];
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) c = 0xFFFD, ok = false;
    AppendUtf8(c, out);
  }
  return ok;
}

// ---- Registries of what the library handed out ----

// Live pointers with the kind each was made as, so that a handle of one kind is not taken for another.
class Registry {
 public:
  // An address may come back from the allocator after a free; the free functions remove the entry
  // before deleting, so the new owner's kind is recorded afresh.
  void Add(const void* p, int kind) {
    std::lock_guard lock(mutex_);
    live_[p] = kind;
  }
  // Looking up and erasing happen under one lock, so of two threads freeing the same pointer just
  // one gets true. A wrong kind leaves the entry in place, and the matching free still works
  // afterwards.
  bool Remove(const void* p, int kind) {
    std::lock_guard lock(mutex_);
    auto it = live_.find(p);
    if (it == live_.end() || it->second != kind) return false;
    live_.erase(it);
    return true;
  }
  // The answer holds only while nobody frees the pointer: the lock is released on return and does
  // not cover the object's contents. Callers using one handle from several threads must order
  // those calls themselves.
  bool Contains(const void* p, int kind) {
    std::lock_guard lock(mutex_);
    auto it = live_.find(p);
    return it != live_.end() && it->second == kind;
  }

 private:
  std::mutex mutex_;
  // Keyed by address, so an unknown pointer can be checked without reading the memory behind it.
  std::unordered_map<const void*, int> live_;
};

// Userfree strings use the size of their character as the kind. They need a registry apart from
// the collections, whose kinds are small numbers too: 1 would mean both a UTF-8 string and a
// string list.
Registry& UserFreeRegistry() {
  static Registry r;
  return r;
}

Registry& CollectionRegistry() {
  static Registry r;
  return r;
}

// The record starts zeroed, so the first SetRecord on it finds nothing to release. The caller owns
// it and gives it back through the free function of the same width.
template <class Rec>
Rec* AllocUserFree() {
  Rec* r = new Rec{};
  // sizeof does not evaluate its operand, so the null `str` is not read. The result must equal the
  // sizeof(C) that FreeUserFree passes, or the record could not be freed.
  UserFreeRegistry().Add(r, sizeof(*r->str));
  GlobalStats().live_userfree.fetch_add(1);
  return r;
}

// The registry is asked before the record is touched, so a second free, or one through another
// width's function, is counted and returns without reading the pointer. Null is ignored and not
// counted.
template <class Rec, class C>
void FreeUserFree(Rec* r) {
  if (!r) return;
  if (!UserFreeRegistry().Remove(r, sizeof(C))) {
    GlobalStats().bad_string_frees.fetch_add(1);
    return;
  }
  GlobalStats().live_userfree.fetch_sub(1);
  // The contents go through the record's own destructor, since the program may have filled it with
  // a buffer of its own.
  ClearRecord<Rec, C>(r);
  delete r;
}

// ---- Collections ----

struct StringList {
  // Handles reach the library untyped, so each collection type needs a number of its own.
  // StringMap and StringMultimap have the same layout, and only this number keeps one from being
  // taken for the other.
  static constexpr int kKind = 1;
  std::vector<std::u16string> items;
};
using Pairs = std::vector<std::pair<std::u16string, std::u16string>>;
// A vector of pairs keeps the order of insertion, which the index-based reads rely on. Nothing
// here prevents duplicate keys; cef_string_map_append does.
struct StringMap {
  static constexpr int kKind = 2;
  Pairs items;
};
// Equal keys are allowed and their values stay in the order they were appended.
struct StringMultimap {
  static constexpr int kKind = 3;
  Pairs items;
};

// The handle is the object's own address, valid until FreeCollection gets it with the same type.
template <class T>
T* NewCollection() {
  T* c = new T;
  CollectionRegistry().Add(c, T::kKind);
  GlobalStats().live_collections.fetch_add(1);
  return c;
}

// The collection behind a handle, or null for a handle the library does not know.
template <class T>
T* Collection(const void* handle) {
  // Membership is tested by address alone, so a stale handle is turned away before the cast below
  // and its memory is not read.
  if (!handle || !CollectionRegistry().Contains(handle, T::kKind)) return nullptr;
  return static_cast<T*>(const_cast<void*>(handle));
}

// Null is ignored, while an unknown handle or one of another kind is counted as a bad free and
// left alone. The kind check also ensures that the delete below runs on the type that was
// allocated.
template <class T>
void FreeCollection(void* handle) {
  if (!handle) return;
  if (!CollectionRegistry().Remove(handle, T::kKind)) {
    GlobalStats().bad_string_frees.fetch_add(1);
    return;
  }
  GlobalStats().live_collections.fetch_sub(1);
  delete static_cast<T*>(handle);
}

// Hands out a copy that the caller's record owns, so later changes to the collection do not reach
// it. A null `out` gives 0 even though the item exists.
int ReadInto(const std::u16string& s, cef_string_t* out) {
  if (!out) return 0;
  AssignOwned(out, s);
  return 1;
}

// The mapped text can differ in length from the source: upper-casing "ß" gives "SS". The source is
// copied into a QString before `out` is cleared, so the two may share a buffer.
int CaseMap(const char16* src, size_t len, cef_string_utf16_t* out, bool upper) {
  if (!out || (!src && len)) return 0;
  QString text = QString::fromUtf16(src, static_cast<qsizetype>(len));
  QString mapped = upper ? text.toUpper() : text.toLower();
  // Must be a copy, because `mapped` and its buffer end with this function.
  return SetRecord<cef_string_utf16_t, char16>(reinterpret_cast<const char16*>(mapped.utf16()),
                                               static_cast<size_t>(mapped.size()), out, 1);
}

}  // namespace

// Goes by the stored length, not by a terminator, so embedded zero characters survive. A null
// record or buffer gives an empty string.
std::u16string ToU16(const cef_string_t* s) {
  if (!s || !s->str || s->length == 0) return {};
  return std::u16string(s->str, s->length);
}

// Goes through UTF-32 so that a surrogate pair becomes one four-byte sequence and not two
// three-byte ones. Unpaired surrogates turn into U+FFFD without the caller being told.
std::string ToUtf8(const std::u16string& s) {
  std::u32string cps;
  Utf16To32(s.data(), s.size(), cps);
  std::string out;
  Utf32To8(cps.data(), cps.size(), out);
  return out;
}

// Invalid bytes turn into U+FFFD; the success flag is dropped, so a caller that must detect them
// needs Utf8To16.
std::u16string FromUtf8(const std::string& s) {
  std::u16string out;
  Utf8To16(s.data(), s.size(), out);
  return out;
}

std::string Utf8Of(const cef_string_t* s) {
  return ToUtf8(ToU16(s));
}

// Borrows the string's buffer without copying. The view has no destructor, so clearing it frees
// nothing, and it is valid only while `s` lives unchanged. The receiver must not write through it,
// as the const was cast away.
cef_string_t View(const std::u16string& s) {
  cef_string_t v{};
  v.str = const_cast<char16*>(s.c_str());
  v.length = s.size();
  return v;
}

// The copy lets the receiver clear the record at any later time, independent of `s`.
void AssignOwned(cef_string_t* out, const std::u16string& s) {
  if (!out) return;
  SetRecord<cef_string_utf16_t, char16>(s.data(), s.size(), out, 1);
}

// With `null_when_empty` an empty text becomes a null pointer; otherwise it becomes a real record
// of length 0. A non-null result belongs to the receiver, who frees it with
// cef_string_userfree_utf16_free.
cef_string_userfree_t NewUserFree(const std::u16string& s, bool null_when_empty) {
  if (null_when_empty && s.empty()) return nullptr;
  cef_string_userfree_t r = AllocUserFree<cef_string_utf16_t>();
  AssignOwned(r, s);
  return r;
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

// ---- cef_string_types ----

CEF_EXPORT int cef_string_wide_set(const wchar_t* src, size_t src_len, cef_string_wide_t* output, int copy) {
  return Guarded("cef_string_wide_set", 0,
                 [&] { return SetRecord<cef_string_wide_t, wchar_t>(src, src_len, output, copy); });
}

CEF_EXPORT int cef_string_utf8_set(const char* src, size_t src_len, cef_string_utf8_t* output, int copy) {
  return Guarded("cef_string_utf8_set", 0,
                 [&] { return SetRecord<cef_string_utf8_t, char>(src, src_len, output, copy); });
}

CEF_EXPORT int cef_string_utf16_set(const char16* src, size_t src_len, cef_string_utf16_t* output, int copy) {
  return Guarded("cef_string_utf16_set", 0,
                 [&] { return SetRecord<cef_string_utf16_t, char16>(src, src_len, output, copy); });
}

CEF_EXPORT void cef_string_wide_clear(cef_string_wide_t* str) {
  ClearRecord<cef_string_wide_t, wchar_t>(str);
}
CEF_EXPORT void cef_string_utf8_clear(cef_string_utf8_t* str) {
  ClearRecord<cef_string_utf8_t, char>(str);
}
CEF_EXPORT void cef_string_utf16_clear(cef_string_utf16_t* str) {
  ClearRecord<cef_string_utf16_t, char16>(str);
}

CEF_EXPORT int cef_string_wide_cmp(const cef_string_wide_t* a, const cef_string_wide_t* b) {
  return CompareRecords<cef_string_wide_t, wchar_t>(a, b);
}
CEF_EXPORT int cef_string_utf8_cmp(const cef_string_utf8_t* a, const cef_string_utf8_t* b) {
  // Bytes compare as unsigned, as code points do.
  size_t la = a && a->str ? a->length : 0;
  // Lengths drop to 0 for a missing buffer, and the empty literals below then keep null pointers
  // away from memcmp.
  size_t lb = b && b->str ? b->length : 0;
  // CompareRecords would not do here: where char is signed, byte C3 is -61 and would sort before
  // "a" (97). Only the sign of memcmp's result is defined, so it is reduced to -1 or 1 below.
  int c = std::memcmp(la ? a->str : "", lb ? b->str : "", la < lb ? la : lb);
  if (c) return c < 0 ? -1 : 1;
  return la == lb ? 0 : (la < lb ? -1 : 1);
}
CEF_EXPORT int cef_string_utf16_cmp(const cef_string_utf16_t* a, const cef_string_utf16_t* b) {
  return CompareRecords<cef_string_utf16_t, char16>(a, b);
}

// As in the other Unicode conversions here, 0 has two meanings: bad arguments, with `output`
// untouched, or input with invalid parts, with the converted text stored and U+FFFD in their
// place. Conversion ends before the old output is released, so `src` may point into it.
CEF_EXPORT int cef_string_wide_to_utf8(const wchar_t* src, size_t src_len, cef_string_utf8_t* output) {
  return Guarded("cef_string_wide_to_utf8", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::string out;
    // The cast relies on wchar_t being a 32-bit unit, as the engine's wide strings are here.
    bool ok = Utf32To8(reinterpret_cast<const char32_t*>(src), src_len, out);
    SetRecord<cef_string_utf8_t, char>(out.data(), out.size(), output, 1);
    return ok ? 1 : 0;
  });
}

CEF_EXPORT int cef_string_utf8_to_wide(const char* src, size_t src_len, cef_string_wide_t* output) {
  return Guarded("cef_string_utf8_to_wide", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::u16string u16;
    bool ok = Utf8To16(src, src_len, u16);
    std::u32string u32;
    // Its result needs no check: Utf8To16 writes only well-formed UTF-16, so `ok` already covers
    // the whole conversion.
    Utf16To32(u16.data(), u16.size(), u32);
    SetRecord<cef_string_wide_t, wchar_t>(reinterpret_cast<const wchar_t*>(u32.data()), u32.size(), output,
                                          1);
    return ok ? 1 : 0;
  });
}

CEF_EXPORT int cef_string_wide_to_utf16(const wchar_t* src, size_t src_len, cef_string_utf16_t* output) {
  return Guarded("cef_string_wide_to_utf16", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::u16string out;
    bool ok = Utf32To16(reinterpret_cast<const char32_t*>(src), src_len, out);
    SetRecord<cef_string_utf16_t, char16>(out.data(), out.size(), output, 1);
    return ok ? 1 : 0;
  });
}

CEF_EXPORT int cef_string_utf16_to_wide(const char16* src, size_t src_len, cef_string_wide_t* output) {
  return Guarded("cef_string_utf16_to_wide", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::u32string out;
    bool ok = Utf16To32(src, src_len, out);
    SetRecord<cef_string_wide_t, wchar_t>(reinterpret_cast<const wchar_t*>(out.data()), out.size(), output,
                                          1);
    return ok ? 1 : 0;
  });
}

CEF_EXPORT int cef_string_utf8_to_utf16(const char* src, size_t src_len, cef_string_utf16_t* output) {
  return Guarded("cef_string_utf8_to_utf16", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::u16string out;
    bool ok = Utf8To16(src, src_len, out);
    SetRecord<cef_string_utf16_t, char16>(out.data(), out.size(), output, 1);
    return ok ? 1 : 0;
  });
}

CEF_EXPORT int cef_string_utf16_to_utf8(const char16* src, size_t src_len, cef_string_utf8_t* output) {
  return Guarded("cef_string_utf16_to_utf8", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::u32string cps;
    bool ok = Utf16To32(src, src_len, cps);
    std::string out;
    // Unpaired surrogates were replaced in the step before, so `ok` from there decides the result.
    Utf32To8(cps.data(), cps.size(), out);
    SetRecord<cef_string_utf8_t, char>(out.data(), out.size(), output, 1);
    return ok ? 1 : 0;
  });
}

CEF_EXPORT int cef_string_ascii_to_wide(const char* src, size_t src_len, cef_string_wide_t* output) {
  return Guarded("cef_string_ascii_to_wide", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::wstring out(src_len, L'\0');
    // Widens each byte to the code point of the same number and rejects none: E9 becomes U+00E9.
    // Without the unsigned cast a signed char would be sign-extended to 0xFFFFFFE9.
    for (size_t i = 0; i < src_len; ++i) out[i] = static_cast<unsigned char>(src[i]);
    return SetRecord<cef_string_wide_t, wchar_t>(out.data(), out.size(), output, 1);
  });
}

CEF_EXPORT int cef_string_ascii_to_utf16(const char* src, size_t src_len, cef_string_utf16_t* output) {
  return Guarded("cef_string_ascii_to_utf16", 0, [&] {
    if (!output || (!src && src_len)) return 0;
    std::u16string out(src_len, u'\0');
    // The unsigned cast keeps E9 at 0x00E9; sign extension would make it 0xFFE9.
    for (size_t i = 0; i < src_len; ++i) out[i] = static_cast<unsigned char>(src[i]);
    return SetRecord<cef_string_utf16_t, char16>(out.data(), out.size(), output, 1);
  });
}

CEF_EXPORT cef_string_userfree_wide_t cef_string_userfree_wide_alloc(void) {
  return Guarded("cef_string_userfree_wide_alloc", static_cast<cef_string_userfree_wide_t>(nullptr),
                 [] { return AllocUserFree<cef_string_wide_t>(); });
}
CEF_EXPORT cef_string_userfree_utf8_t cef_string_userfree_utf8_alloc(void) {
  return Guarded("cef_string_userfree_utf8_alloc", static_cast<cef_string_userfree_utf8_t>(nullptr),
                 [] { return AllocUserFree<cef_string_utf8_t>(); });
}
CEF_EXPORT cef_string_userfree_utf16_t cef_string_userfree_utf16_alloc(void) {
  return Guarded("cef_string_userfree_utf16_alloc", static_cast<cef_string_userfree_utf16_t>(nullptr),
                 [] { return AllocUserFree<cef_string_utf16_t>(); });
}

CEF_EXPORT void cef_string_userfree_wide_free(cef_string_userfree_wide_t str) {
  GuardedVoid("cef_string_userfree_wide_free", [&] { FreeUserFree<cef_string_wide_t, wchar_t>(str); });
}
CEF_EXPORT void cef_string_userfree_utf8_free(cef_string_userfree_utf8_t str) {
  GuardedVoid("cef_string_userfree_utf8_free", [&] { FreeUserFree<cef_string_utf8_t, char>(str); });
}
CEF_EXPORT void cef_string_userfree_utf16_free(cef_string_userfree_utf16_t str) {
  GuardedVoid("cef_string_userfree_utf16_free", [&] { FreeUserFree<cef_string_utf16_t, char16>(str); });
}

CEF_EXPORT int cef_string_utf16_to_lower(const char16* src, size_t src_len, cef_string_utf16_t* output) {
  return Guarded("cef_string_utf16_to_lower", 0, [&] { return CaseMap(src, src_len, output, false); });
}
CEF_EXPORT int cef_string_utf16_to_upper(const char16* src, size_t src_len, cef_string_utf16_t* output) {
  return Guarded("cef_string_utf16_to_upper", 0, [&] { return CaseMap(src, src_len, output, true); });
}

// ---- cef_string_list ----

CEF_EXPORT cef_string_list_t cef_string_list_alloc(void) {
  return Guarded("cef_string_list_alloc", static_cast<cef_string_list_t>(nullptr),
                 [] { return reinterpret_cast<cef_string_list_t>(NewCollection<StringList>()); });
}

// An unknown handle reports 0, just as an empty list does.
CEF_EXPORT size_t cef_string_list_size(cef_string_list_t list) {
  auto* l = Collection<StringList>(list);
  return l ? l->items.size() : 0;
}

CEF_EXPORT int cef_string_list_value(cef_string_list_t list, size_t index, cef_string_t* value) {
  return Guarded("cef_string_list_value", 0, [&] {
    auto* l = Collection<StringList>(list);
    // On a bad index `value` keeps what it held; it is replaced only when the item is found.
    if (!l || index >= l->items.size()) return 0;
    return ReadInto(l->items[index], value);
  });
}

CEF_EXPORT void cef_string_list_append(cef_string_list_t list, const cef_string_t* value) {
  GuardedVoid("cef_string_list_append", [&] {
    // A null `value` still adds an item, an empty string, so the size grows by one on each append
    // to a known list.
    if (auto* l = Collection<StringList>(list)) l->items.push_back(ToU16(value));
  });
}

// Drops the items but keeps the handle registered; it still has to be freed.
CEF_EXPORT void cef_string_list_clear(cef_string_list_t list) {
  if (auto* l = Collection<StringList>(list)) l->items.clear();
}

CEF_EXPORT void cef_string_list_free(cef_string_list_t list) {
  GuardedVoid("cef_string_list_free", [&] { FreeCollection<StringList>(list); });
}

// The copy is a separate handle with its own strings, to be freed on its own. An unknown source
// gives null and not an empty list.
CEF_EXPORT cef_string_list_t cef_string_list_copy(cef_string_list_t list) {
  return Guarded("cef_string_list_copy", static_cast<cef_string_list_t>(nullptr), [&] {
    auto* l = Collection<StringList>(list);
    if (!l) return static_cast<cef_string_list_t>(nullptr);
    auto* copy = NewCollection<StringList>();
    copy->items = l->items;
    return reinterpret_cast<cef_string_list_t>(copy);
  });
}

// ---- cef_string_map ----

CEF_EXPORT cef_string_map_t cef_string_map_alloc(void) {
  return Guarded("cef_string_map_alloc", static_cast<cef_string_map_t>(nullptr),
                 [] { return reinterpret_cast<cef_string_map_t>(NewCollection<StringMap>()); });
}

CEF_EXPORT size_t cef_string_map_size(cef_string_map_t map) {
  auto* m = Collection<StringMap>(map);
  return m ? m->items.size() : 0;
}

// Keys match by exact code units, so case matters, and a null key looks for the empty one. A
// result of 1 with an empty `value` means that the key is there with empty text; 0 leaves `value`
// as it was.
CEF_EXPORT int cef_string_map_find(cef_string_map_t map, const cef_string_t* key, cef_string_t* value) {
  return Guarded("cef_string_map_find", 0, [&] {
    auto* m = Collection<StringMap>(map);
    if (!m) return 0;
    std::u16string k = ToU16(key);
    for (auto& [mk, mv] : m->items) {
      if (mk == k) return ReadInto(mv, value);
    }
    return 0;
  });
}

// Indexes follow the order of insertion, and the same index passed to cef_string_map_value gives
// the value that belongs to this key.
CEF_EXPORT int cef_string_map_key(cef_string_map_t map, size_t index, cef_string_t* key) {
  return Guarded("cef_string_map_key", 0, [&] {
    auto* m = Collection<StringMap>(map);
    if (!m || index >= m->items.size()) return 0;
    return ReadInto(m->items[index].first, key);
  });
}

CEF_EXPORT int cef_string_map_value(cef_string_map_t map, size_t index, cef_string_t* value) {
  return Guarded("cef_string_map_value", 0, [&] {
    auto* m = Collection<StringMap>(map);
    if (!m || index >= m->items.size()) return 0;
    return ReadInto(m->items[index].second, value);
  });
}

// A map holds one value per key: appending a key that is already present fails.
CEF_EXPORT int cef_string_map_append(cef_string_map_t map, const cef_string_t* key,
                                     const cef_string_t* value) {
  return Guarded("cef_string_map_append", 0, [&] {
    auto* m = Collection<StringMap>(map);
    if (!m) return 0;
    std::u16string k = ToU16(key);
    for (auto& item : m->items) {
      // The first value stays: appending a=1 and then a=2 leaves a=1, and the second call returns
      // 0.
      if (item.first == k) return 0;
    }
    // `k` may be moved from only here, after the loop has finished comparing with it.
    m->items.emplace_back(std::move(k), ToU16(value));
    return 1;
  });
}

CEF_EXPORT void cef_string_map_clear(cef_string_map_t map) {
  if (auto* m = Collection<StringMap>(map)) m->items.clear();
}

CEF_EXPORT void cef_string_map_free(cef_string_map_t map) {
  GuardedVoid("cef_string_map_free", [&] { FreeCollection<StringMap>(map); });
}

// ---- cef_string_multimap ----

CEF_EXPORT cef_string_multimap_t cef_string_multimap_alloc(void) {
  return Guarded("cef_string_multimap_alloc", static_cast<cef_string_multimap_t>(nullptr),
                 [] { return reinterpret_cast<cef_string_multimap_t>(NewCollection<StringMultimap>()); });
}

CEF_EXPORT size_t cef_string_multimap_size(cef_string_multimap_t map) {
  auto* m = Collection<StringMultimap>(map);
  return m ? m->items.size() : 0;
}

// Gives the upper bound for `value_index` in cef_string_multimap_enumerate: a count of 2 allows 0
// and 1.
CEF_EXPORT size_t cef_string_multimap_find_count(cef_string_multimap_t map, const cef_string_t* key) {
  return Guarded("cef_string_multimap_find_count", static_cast<size_t>(0), [&] {
    auto* m = Collection<StringMultimap>(map);
    if (!m) return static_cast<size_t>(0);
    std::u16string k = ToU16(key);
    size_t n = 0;
    for (auto& item : m->items) n += item.first == k ? 1 : 0;
    return n;
  });
}

// `value_index` counts only the entries under `key`, not positions in the whole multimap. With
// a=1, b=2, a=3, asking for "a" at index 1 gives "3".
CEF_EXPORT int cef_string_multimap_enumerate(cef_string_multimap_t map, const cef_string_t* key,
                                             size_t value_index, cef_string_t* value) {
  return Guarded("cef_string_multimap_enumerate", 0, [&] {
    auto* m = Collection<StringMultimap>(map);
    if (!m) return 0;
    std::u16string k = ToU16(key);
    size_t n = 0;
    for (auto& item : m->items) {
      if (item.first != k) continue;
      // `n` is the number of matches passed so far. In the example the first "a" compares 0 with 1
      // and raises `n`, "b" is skipped, and the second "a" compares 1 with 1 and is returned.
      if (n++ == value_index) return ReadInto(item.second, value);
    }
    return 0;
  });
}

// Here `index` runs over all entries, so a key with several values turns up once for each of them.
CEF_EXPORT int cef_string_multimap_key(cef_string_multimap_t map, size_t index, cef_string_t* key) {
  return Guarded("cef_string_multimap_key", 0, [&] {
    auto* m = Collection<StringMultimap>(map);
    if (!m || index >= m->items.size()) return 0;
    return ReadInto(m->items[index].first, key);
  });
}

// Takes the same overall index as cef_string_multimap_key, unlike the per-key index of
// cef_string_multimap_enumerate.
CEF_EXPORT int cef_string_multimap_value(cef_string_multimap_t map, size_t index, cef_string_t* value) {
  return Guarded("cef_string_multimap_value", 0, [&] {
    auto* m = Collection<StringMultimap>(map);
    if (!m || index >= m->items.size()) return 0;
    return ReadInto(m->items[index].second, value);
  });
}

CEF_EXPORT int cef_string_multimap_append(cef_string_multimap_t map, const cef_string_t* key,
                                          const cef_string_t* value) {
  return Guarded("cef_string_multimap_append", 0, [&] {
    auto* m = Collection<StringMultimap>(map);
    if (!m) return 0;
    // No search for an existing key, unlike cef_string_map_append: even an identical pair is
    // stored again.
    m->items.emplace_back(ToU16(key), ToU16(value));
    return 1;
  });
}

CEF_EXPORT void cef_string_multimap_clear(cef_string_multimap_t map) {
  if (auto* m = Collection<StringMultimap>(map)) m->items.clear();
}

// Only a multimap handle is accepted; a cef_string_map_t passed here is counted as a bad free and
// stays alive.
CEF_EXPORT void cef_string_multimap_free(cef_string_multimap_t map) {
  GuardedVoid("cef_string_multimap_free", [&] { FreeCollection<StringMultimap>(map); });
}

}  // extern "C"
