// Text settings, code pages and the text codecs.
#include "src/core/ZEncoding.h"

#include <iconv.h>
#include <unicode/ustring.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/classes/Classes.h"
#include "src/core/ZClasses.h"
#include "src/core/ZCodePageTables.h"

namespace tmx {
namespace {

// Converts text between byte strings in a code page and UTF-16, and fills each connection's table
// of conversion routines. Decoding and encoding take one of three roads: the hand-written UTF-8
// codec, the lookup tables for built-in single-byte pages, or iconv for the remaining pages. The
// buffer codecs choose the road from the page number, the string codecs size memory around them,
// and the ZConvert and ZMove routines wrap these in the signatures the table needs. ZOSCodePage is
// shared state that stands in for an unknown page, so SetZOSCodePage has to run before conversions
// rely on it. SetConvertFunctions comes last, once a connection's settings are filled in, because
// it picks routines from their current values.
constexpr char16_t kReplacementChar = 0xFFFD;
// Longest input in bytes that PRawToUnicode decodes on the stack; longer text is decoded straight
// into a heap string.
constexpr std::size_t kStackUnits = 4096;
// Largest worst-case output that PUnicodeToRaw builds on the stack. At three bytes per unit, UTF-8
// text of up to 2730 units (8190 bytes) stays within it.
constexpr std::size_t kStackBytes = 8192;

bool IsHighSurrogate(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

// Widens leading 7-bit bytes while room remains; returns how many were taken.
std::size_t WidenAsciiPrefix(const unsigned char* src, std::size_t n, char16_t* dest, std::size_t room) {
  // The prefix can end for three reasons: a byte of 0x80 or more, the end of the input, or no more
  // room. The caller has to compare the result with both limits to know which.
  const std::size_t limit = n < room ? n : room;
  std::size_t i = 0;
  while (i + 4 <= limit) {
    std::uint32_t block;
    std::memcpy(&block, src + i, 4);
    // The mask tests the top bit of four bytes at once, whatever the machine's byte order. A block
    // that fails may still begin with ASCII bytes, which the byte loop below picks up.
    if (block & 0x80808080u) break;
    dest[i] = src[i];
    dest[i + 1] = src[i + 1];
    dest[i + 2] = src[i + 2];
    dest[i + 3] = src[i + 3];
    i += 4;
  }
  while (i < limit && src[i] < 0x80) {
    dest[i] = src[i];
    ++i;
  }
  return i;
}

// ---------------------------------------------------------------------------
// UTF-8
// ---------------------------------------------------------------------------

// Decodes at most `room` units. A malformed sequence becomes one U+FFFD per
// maximal invalid subpart (the bytes that could still have begun a valid
// sequence), so that decoding always goes on.
std::size_t DecodeUtf8(const unsigned char* s, std::size_t n, char16_t* d, std::size_t room) {
  std::size_t i = 0;
  std::size_t w = 0;
  while (i < n && w < room) {
    // The fast path writes four units at once, so it needs four bytes of input and four units of
    // room; near either end the single-character path takes over.
    if (i + 4 <= n && w + 4 <= room) {
      std::uint32_t block;
      std::memcpy(&block, s + i, 4);
      if ((block & 0x80808080u) == 0) {
        d[w] = s[i];
        d[w + 1] = s[i + 1];
        d[w + 2] = s[i + 2];
        d[w + 3] = s[i + 3];
        i += 4;
        w += 4;
        continue;
      }
    }
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      d[w++] = lead;
      ++i;
      continue;
    }
    int need;
    std::uint32_t cp;
    // These bounds apply to the second byte of a sequence only. Some lead bytes narrow them, which
    // rejects overlong forms and values above U+10FFFF before the code point is built.
    unsigned char lo = 0x80, hi = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms of ASCII characters;
    // they fall to the last branch with stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
      need = 1;
      cp = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      need = 2;
      cp = lead & 0x0F;
      if (lead == 0xE0) lo = 0xA0;  // overlong
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      need = 3;
      cp = lead & 0x07;
      if (lead == 0xF0) lo = 0x90;  // overlong
      if (lead == 0xF4) hi = 0x8F;  // above U+10FFFF
    } else {
      d[w++] = kReplacementChar;
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    bool valid = true;
    for (int k = 0; k < need; ++k, ++j) {
      if (j >= n || s[j] < lo || s[j] > hi) {
        valid = false;
        break;
      }
      // From the third byte on, the full continuation range is valid again.
      lo = 0x80;
      hi = 0xBF;
      // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
      // 0x20AC.
      cp = (cp << 6) | (s[j] & 0x3F);
    }
    if (!valid) {
      d[w++] = kReplacementChar;
      // j stands on the byte that did not fit, which is read again as a possible start. E2 82 41
      // therefore gives one U+FFFD followed by "A", and the "A" is not swallowed.
      i = j;
      continue;
    }
    if (cp >= 0x10000) {
      // A surrogate pair is written whole or not at all, so a full buffer can end one unit short
      // of room.
      if (w + 2 > room) break;
      // Example: U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give D83D and its lower
      // ten bits 0x200 give DE00.
      cp -= 0x10000;
      d[w++] = static_cast<char16_t>(0xD800 + (cp >> 10));
      d[w++] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
    } else {
      d[w++] = static_cast<char16_t>(cp);
    }
    i = j;
  }
  return w;
}

// UTF-16 to UTF-8 into at most `room` bytes, no terminator. With
// reversedPairs a low surrogate followed by a high one is one code point too.
// An unmatched surrogate becomes U+FFFD when `replace`, else ends the output.
std::size_t EncodeUtf8(const char16_t* src, std::size_t n, char* dest, std::size_t room, bool replace,
                       bool reversedPairs) {
  std::size_t i = 0;
  std::size_t w = 0;
  auto* d = reinterpret_cast<unsigned char*>(dest);
  while (i < n) {
    const char16_t u = src[i];
    if (u < 0x80) {
      // Here and in the branches below, room is checked for the whole character before its first
      // byte is written, so the output does not end inside a sequence.
      if (w + 1 > room) break;
      d[w++] = static_cast<unsigned char>(u);
      ++i;
      continue;
    }
    std::uint32_t cp = u;
    std::size_t units = 1;
    if (IsHighSurrogate(u) || IsLowSurrogate(u)) {
      // At the end of the input the neighbour counts as 0, which is no surrogate, so a trailing
      // half falls through to the unmatched case.
      const char16_t next = i + 1 < n ? src[i + 1] : 0;
      if (IsHighSurrogate(u) && IsLowSurrogate(next)) {
        // Example: D83D DE00 gives 0x3D * 0x400 + 0x200 + 0x10000 = 0x1F600.
        cp = (u - 0xD800u) * 0x400 + (next - 0xDC00u) + 0x10000;
        units = 2;
      } else if (reversedPairs && IsLowSurrogate(u) && IsHighSurrogate(next)) {
        cp = (next - 0xD800u) * 0x400 + (u - 0xDC00u) + 0x10000;
        units = 2;
      } else if (replace) {
        // units stays 1, so only the unmatched half is replaced and the unit after it is encoded
        // on its own.
        cp = kReplacementChar;
      } else {
        // The caller is not told of the early end other than by the shorter length.
        break;
      }
    }
    if (cp < 0x800) {
      if (w + 2 > room) break;
      d[w++] = static_cast<unsigned char>(0xC0 | (cp >> 6));
      d[w++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      if (w + 3 > room) break;
      d[w++] = static_cast<unsigned char>(0xE0 | (cp >> 12));
      d[w++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      d[w++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    } else {
      if (w + 4 > room) break;
      d[w++] = static_cast<unsigned char>(0xF0 | (cp >> 18));
      d[w++] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
      d[w++] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
      d[w++] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    }
    i += units;
  }
  return w;
}

// ---------------------------------------------------------------------------
// iconv for every page without a table
// ---------------------------------------------------------------------------

std::string IconvName(std::uint16_t cp) {
  // Pages whose iconv name is not simply "CP" and the number are listed here; 932, for example,
  // falls to the default and becomes "CP932".
  switch (cp) {
    case 1200:
      return "UTF-16LE";
    case 1201:
      return "UTF-16BE";
    case 12000:
      return "UTF-32LE";
    case 12001:
      return "UTF-32BE";
    case 65000:
      return "UTF-7";
    case 65001:
      return "UTF-8";
    case 20932:
    case 51932:
      return "EUC-JP";
    case 50220:
    case 50221:
    case 50222:
      return "ISO-2022-JP";
    case 50225:
      return "ISO-2022-KR";
    case 51936:
      return "EUC-CN";
    case 51950:
      return "EUC-TW";
    case 51949:
      return "EUC-KR";
    case 54936:
      return "GB18030";
    case 20936:
      return "GB2312";
    default:
      return "CP" + std::to_string(cp);
  }
}

// Naming the byte order keeps iconv from writing a byte order mark. The char16_t buffers are
// handed over as raw bytes, so this name holds for a little-endian platform.
constexpr const char* kUtf16Native = "UTF-16LE";

// Converters are kept per thread (an iconv descriptor carries state).
class IconvCache {
 public:
  // Runs when the owning thread ends, as the cache is a thread_local object. Failed opens are
  // stored in the map as well and must not be passed to iconv_close.
  ~IconvCache() {
    for (auto& [key, cd] : converters_)
      if (cd != Invalid()) iconv_close(cd);
  }
  // The converter from (toUnicode) or to the code page; Invalid() when iconv
  // does not know the page.
  iconv_t Get(std::uint16_t cp, bool toUnicode) {
    // The lowest bit holds the direction, so both converters of a page can live in one map: page
    // 65001 has key 130003 for decoding and 130002 for encoding.
    const std::uint32_t key = (std::uint32_t{cp} << 1) | (toUnicode ? 1u : 0u);
    auto it = converters_.find(key);
    if (it == converters_.end()) {
      const std::string name = IconvName(cp);
      // iconv_open takes the target encoding first and the source second. A failed result is
      // cached too, so an unknown page is tried once per thread and direction.
      iconv_t cd =
          toUnicode ? iconv_open(kUtf16Native, name.c_str()) : iconv_open(name.c_str(), kUtf16Native);
      it = converters_.emplace(key, cd).first;
    }
    // Callers on this thread share the descriptor, and the last one may have stopped on a full
    // buffer or a bad sequence. The reset also means that a second Get for the same page and
    // direction disturbs a conversion still in progress.
    if (it->second != Invalid()) iconv(it->second, nullptr, nullptr, nullptr, nullptr);  // reset state
    return it->second;
  }
  // iconv_open reports failure with the value -1 cast to iconv_t, not with a null pointer.
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

 private:
  std::unordered_map<std::uint32_t, iconv_t> converters_;
};

IconvCache& Converters() {
  thread_local IconvCache cache;
  return cache;
}

// Decodes with iconv into at most `room` units; each invalid or truncated
// byte sequence becomes U+FFFD.
std::size_t IconvDecode(const char* src, std::size_t n, char16_t* dest, std::size_t room, std::uint16_t cp) {
  iconv_t cd = Converters().Get(cp, true);
  // An unknown page gives length 0, which the caller cannot tell from empty text.
  if (cd == IconvCache::Invalid()) return 0;
  // iconv wants a non-const pointer for its input although it only moves the pointer and leaves
  // the bytes alone.
  char* in = const_cast<char*>(src);
  std::size_t inLeft = n;
  char* out = reinterpret_cast<char*>(dest);
  std::size_t outLeft = room * sizeof(char16_t);
  while (inLeft > 0 && outLeft >= sizeof(char16_t)) {
    // Any result other than -1 means that the whole input was converted, so the loop is done. On
    // -1, errno tells why, and it has to be read before another call can change it.
    if (iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
    // E2BIG means that the next character does not fit: the text is cut there without a
    // replacement character.
    if (errno == E2BIG || outLeft < sizeof(char16_t)) break;
    // EILSEQ or EINVAL: replace one byte and go on.
    const char16_t replacement = kReplacementChar;
    std::memcpy(out, &replacement, sizeof replacement);
    out += sizeof replacement;
    outLeft -= sizeof replacement;
    // Some converters report the bad sequence after consuming it (glibc's
    // CP949 on A2 E8): nothing is left to skip.
    if (inLeft == 0) break;
    // Only one byte is given up, so the bytes behind it get another chance to begin a character.
    ++in;
    --inLeft;
    // Decoding resumes from the initial state, not from whatever state the bad bytes left behind.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  // Turns the bytes written into a count of UTF-16 units.
  return static_cast<std::size_t>(out - reinterpret_cast<char*>(dest)) / sizeof(char16_t);
}

// Encodes with iconv; a character the page cannot hold becomes "?". Appends to
// `out` (unbounded) or writes into [dest, dest + room).
class IconvEncoder {
 public:
  // The descriptor is borrowed from the thread's cache and not closed here. An encoder belongs to
  // the thread that made it, and making another one for the same page resets the shared
  // descriptor.
  IconvEncoder(std::uint16_t cp) : cd_(Converters().Get(cp, false)) {}
  bool Valid() const { return cd_ != IconvCache::Invalid(); }

  // True when the last Encode took all of its input.
  bool Complete() const { return complete_; }

  std::size_t Encode(const char16_t* src, std::size_t n, char* dest, std::size_t room) {
    char* in = reinterpret_cast<char*>(const_cast<char16_t*>(src));
    std::size_t inLeft = n * sizeof(char16_t);
    char* out = dest;
    std::size_t outLeft = room;
    while (inLeft > 0 && outLeft > 0) {
      if (iconv(cd_, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1)) break;
      // With no byte left there is no room for the "?" either, so the rest of the input counts as
      // not taken.
      if (errno == E2BIG || outLeft == 0) break;
      const auto* unit = reinterpret_cast<const char16_t*>(in);
      // A surrogate pair is skipped as one character and yields a single "?"; any other unit is
      // skipped alone.
      const std::size_t skip =
          inLeft >= 4 && IsHighSurrogate(unit[0]) && IsLowSurrogate(unit[1]) ? 4 : sizeof(char16_t);
      *out++ = '?';
      --outLeft;
      in += skip;
      // The clamp keeps the unsigned count from wrapping round below zero.
      inLeft -= skip < inLeft ? skip : inLeft;
    }
    complete_ = inLeft == 0;
    // Return a stateful encoding to its initial state when there is room.
    char* mark = out;
    // The position is saved because a failed call below may have moved the output pointer and
    // count.
    std::size_t markLeft = outLeft;
    // Without input, iconv writes the bytes that lead back to the initial state, such as the
    // escape to ASCII in ISO-2022-JP. If they do not fit, the output is rolled back and reported
    // as incomplete, which makes IconvEncodeAll retry with more room.
    if (iconv(cd_, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
      out = mark;
      outLeft = markLeft;
      complete_ = false;
    }
    return static_cast<std::size_t>(out - dest);
  }

 private:
  iconv_t cd_;
  bool complete_ = false;
};

std::string IconvEncodeAll(const char16_t* src, std::size_t n, std::uint16_t cp) {
  IconvEncoder encoder(cp);
  // For a page iconv does not know the result is empty, whatever the text.
  if (!encoder.Valid()) return {};
  // A first guess, not a limit: three units get 28 bytes. The fixed 16 bytes leave very short text
  // some room for escape sequences.
  std::string result(4 * n + 16, '\0');
  for (;;) {
    const std::size_t written = encoder.Encode(src, n, result.data(), result.size());
    if (encoder.Complete()) {
      result.resize(written);
      return result;
    }
    // The new encoder resets the descriptor, because the text is encoded again from its start into
    // a buffer twice as large.
    encoder = IconvEncoder(cp);
    result.assign(result.size() * 2, '\0');
  }
}

// ---------------------------------------------------------------------------
// The "operating system" codecs: what a system converter does for a page.
// ---------------------------------------------------------------------------

std::size_t OSDecode(const char* src, std::size_t n, char16_t* dest, std::size_t room, std::uint16_t cp) {
  // An unknown page is read as ZOSCodePage; this has to come before the tests below, which choose
  // by page number.
  if (cp == zCP_NONE) cp = ZOSCodePage;
  if (n == 0 || room == 0) return 0;
  if (cp == zCP_UTF8) return DecodeUtf8(reinterpret_cast<const unsigned char*>(src), n, dest, room);
  if (IsBuiltInCodePage(cp)) {
    // A table page gives one unit per byte, so the smaller of input and room is the exact result
    // length.
    const std::size_t count = n < room ? n : room;
    DecodeSingleByte(reinterpret_cast<const unsigned char*>(src), dest, count, cp);
    return count;
  }
  return IconvDecode(src, n, dest, room, cp);
}

std::size_t OSEncode(const char16_t* src, std::size_t n, char* dest, std::size_t room, std::uint16_t cp) {
  if (cp == zCP_NONE) cp = ZOSCodePage;
  if (n == 0 || room == 0) return 0;
  // Unmatched surrogates are replaced and a reversed pair is not accepted: low followed by high
  // becomes two U+FFFD. PUnicodeToUtf8Buf differs here and joins such a pair.
  if (cp == zCP_UTF8) return EncodeUtf8(src, n, dest, room, true, false);
  if (IsBuiltInCodePage(cp)) return EncodeSingleByte(src, n, dest, room, cp);
  IconvEncoder encoder(cp);
  return encoder.Valid() ? encoder.Encode(src, n, dest, room) : 0;
}

UnicodeString OSDecodeString(const RawByteString& s, std::uint16_t cp) {
  if (s.empty()) return {};
  // One unit per byte is enough for UTF-8 and table pages: sequences of up to three bytes give one
  // unit, four bytes give two.
  UnicodeString result(s.size(), u'\0');
  result.resize(OSDecode(s.data(), s.size(), result.data(), s.size(), cp));
  return result;
}

// Goes through PUnicodeToRaw, which works out the buffer size, and not through OSEncode, which
// needs the room given.
RawByteString OSEncodeString(const UnicodeString& s, std::uint16_t cp) {
  return PUnicodeToRaw(s.data(), s.size(), cp);
}

// The most bytes one character of a page takes.
std::uint16_t MaxCharSizeOf(std::uint16_t cp) {
  // Page 54936 is GB18030, whose longest characters take four bytes, so it has to be caught before
  // the general multi-byte answer of 2.
  if (cp == zCP_UTF8 || cp == 54936) return 4;
  if (IsBuiltInCodePage(cp)) return 1;
  if (IsMBCSCodePage(cp)) return 2;
  return 1;
}

// Pages whose bytes below 0x80 are not plain ASCII text (UTF-16, UTF-32,
// escape sequences and shifted forms): never widened byte by byte.
bool IsAsciiIncompatible(std::uint16_t cp) {
  return cp == zCP_UTF16 || cp == zCP_UTF16BE || cp == 12000 || cp == 12001 || (cp >= 50220 && cp <= 50229) ||
         cp == 52936 || cp == 65000;
}

// US-ASCII counts as well, since ASCII bytes are already valid UTF-8 and can be passed on
// unchanged.
bool IsUtf8Like(std::uint16_t cp) {
  return cp == zCP_UTF8 || cp == zCP_us_ascii;
}

// Stores each format with its length. The lengths are eight bits wide, so a format may not be
// longer than 255 characters.
TZFormatSettings MakeFormatSettings(const char16_t* date, const char16_t* time, const char16_t* dateTime) {
  TZFormatSettings f;
  f.DateFormat = date;
  f.DateFormatLen = static_cast<std::uint8_t>(f.DateFormat.size());
  f.TimeFormat = time;
  f.TimeFormatLen = static_cast<std::uint8_t>(f.TimeFormat.size());
  f.DateTimeFormat = dateTime;
  f.DateTimeFormatLen = static_cast<std::uint8_t>(f.DateTimeFormat.size());
  return f;
}

}  // namespace

// ---------------------------------------------------------------------------
// Code pages and settings
// ---------------------------------------------------------------------------

std::uint16_t GetACP() {
  // The system page is fixed as UTF-8, so SetZOSCodePage sets ZOSCodePage to UTF-8 with a
  // character size of 4.
  return zCP_UTF8;
}

void SetZOSCodePage() {
  const std::uint16_t acp = GetACP();
  // ZOSCodePage describes byte strings, so a system page of UTF-16 is replaced by UTF-8.
  if (acp == zCP_UTF16) {
    ZOSCodePage = zCP_UTF8;
    ZOSCodePageMaxCharSize = 4;
  } else {
    ZOSCodePage = acp;
    ZOSCodePageMaxCharSize = MaxCharSizeOf(acp);
  }
}

// Built on the first call and then shared: callers get a reference to the same object, so a change
// made through it is seen by the others.
TZConSettings& ConSettingsDummy() {
  static TZConSettings settings = [] {
    // Has to run first, because CTRL_CP below is read from ZOSCodePage.
    SetZOSCodePage();
    TZConSettings s;
    s.AutoEncode = false;
    s.CPType = cCP_UTF16;
    // CPType was set to cCP_UTF16 just above, so this takes ZOSCodePage.
    s.CTRL_CP = s.CPType == cCP_UTF8 ? zCP_UTF8 : ZOSCodePage;
    s.ClientCodePage = &ClientCodePageDummy;
    s.DisplayFormatSettings = MakeFormatSettings(u"DD-MM-YYYY", u"HH:NN:SS.ZZZ", u"DD-MM-YYYY HH:NN:SS");
    s.ReadFormatSettings = MakeFormatSettings(u"DD-MM-YYYY", u"HH:NN:SS.ZZZ", u"DD-MM-YYYY HH:NN:SS.ZZZ");
    s.WriteFormatSettings = MakeFormatSettings(u"DD-MM-YYYY", u"HH:NN:SS.ZZZ", u"DD-MM-YYYY HH:NN:SS.ZZZ");
    // Comes last, as it picks the routines from the AutoEncode, CTRL_CP and ClientCodePage values
    // set above.
    SetConvertFunctions(&s);
    return s;
  }();
  return settings;
}

void TZCodePagedObject::SetConSettingsFromInfo(const TStrings* Info) {
  // Without any info the settings keep their former values; no defaults are written.
  if (Info == nullptr || Info->Count() == 0 || FConSettings == nullptr) return;
  FConSettings->CTRL_CP = GetACP();
  // Only the exact text GET_ACP selects cGET_ACP; a missing or different value gives cCP_UTF16.
  FConSettings->CPType = Info->Values("controls_cp") == "GET_ACP" ? cGET_ACP : cCP_UTF16;
  // The conversion table is not rebuilt here: the new CTRL_CP and AutoEncode affect it only when
  // SetConvertFunctions runs afterwards.
  FConSettings->AutoEncode = true;
}

// Rotates the sum left by five bits and mixes in the next unit: "ab" goes from 0x61 to 0xC20 and
// then to 0xC42. An empty key gives 0 and case matters. The byte string overload computes
// something else, so hashes of the two kinds must not be compared.
std::uint32_t Hash(const UnicodeString& Key) {
  std::uint32_t h = 0;
  for (char16_t c : Key) h = ((h << 5) | (h >> 27)) ^ c;
  return h;
}

std::uint32_t Hash(const RawByteString& Key) {
  // The empty key has a fixed hash of its own and skips the mixing.
  if (Key.empty()) return 0xFFFFFFFFu;
  constexpr std::uint32_t m = 0x5BD1E995u;
  constexpr int r = 24;
  const auto* data = reinterpret_cast<const unsigned char*>(Key.data());
  std::size_t len = Key.size();
  std::uint32_t h = 0x9747B28Cu ^ static_cast<std::uint32_t>(len);
  while (len >= 4) {
    // The four bytes are joined by shifts and not by a memory read, so the hash is the same on
    // machines of either byte order.
    std::uint32_t k = std::uint32_t{data[0]} | (std::uint32_t{data[1]} << 8) |
                      (std::uint32_t{data[2]} << 16) | (std::uint32_t{data[3]} << 24);
    k *= m;
    k ^= k >> r;
    k *= m;
    h *= m;
    h ^= k;
    data += 4;
    len -= 4;
  }
  // One to three bytes may be left. The cases fall through so that three bytes mix in data[2],
  // data[1] and data[0] and multiply once; with none left nothing happens.
  switch (len) {
    case 3:
      h ^= std::uint32_t{data[2]} << 16;
      [[fallthrough]];
    case 2:
      h ^= std::uint32_t{data[1]} << 8;
      [[fallthrough]];
    case 1:
      h ^= data[0];
      h *= m;
  }
  // The last shifts and multiplication spread the final bytes over the whole hash.
  h ^= h >> 13;
  h *= m;
  h ^= h >> 15;
  return h;
}

// Lowers the whole text and then raises the first letter of each word: "hello wORLD" with a space
// as delimiter becomes "Hello World".
UnicodeString AnsiProperCase(const UnicodeString& S, const std::string& WordDelims) {
  // Lower-casing can lengthen text, so a few spare units often save the second round.
  UnicodeString result(S.size() + 8, u'\0');
  for (;;) {
    UErrorCode status = U_ZERO_ERROR;
    const int32_t len = u_strToLower(result.data(), static_cast<int32_t>(result.size()), S.data(),
                                     static_cast<int32_t>(S.size()), "", &status);
    // On overflow ICU returns the length it needs, so the next round has enough room.
    if (status == U_BUFFER_OVERFLOW_ERROR) {
      result.assign(static_cast<std::size_t>(len) + 1, u'\0');
      continue;
    }
    // Any other ICU failure gives an empty string, not the unchanged input.
    result.resize(U_SUCCESS(status) ? static_cast<std::size_t>(len) : 0);
    break;
  }
  auto isDelim = [&WordDelims](char16_t c) {
    // The delimiters are single bytes, so a unit above 0xFF cannot be one; without this test the
    // cast would cut it down to some unrelated byte.
    return c <= 0xFF &&
           WordDelims.find(static_cast<char>(static_cast<unsigned char>(c))) != std::string::npos;
  };
  std::size_t i = 0;
  const std::size_t n = result.size();
  while (i < n) {
    while (i < n && isDelim(result[i])) ++i;
    // Only a to z are raised. A word starting with another letter, such as an accented one, keeps
    // its lower-case form.
    if (i < n && result[i] >= u'a' && result[i] <= u'z') result[i] = static_cast<char16_t>(result[i] - 32);
    while (i < n && !isDelim(result[i])) ++i;
  }
  return result;
}

// Widens each byte to one unit without looking at a code page: byte E9 becomes U+00E9.
void ZSetString(const void* Src, std::int32_t Len, UnicodeString& Dest) {
  if (Len <= 0) {
    Dest.clear();
    return;
  }
  Dest.resize(static_cast<std::size_t>(Len));
  // With no source the string still gets the requested length, so that the caller can fill it in.
  if (Src == nullptr) return;
  const auto* bytes = static_cast<const unsigned char*>(Src);
  for (std::int32_t i = 0; i < Len; ++i) Dest[static_cast<std::size_t>(i)] = bytes[i];
}

// Copies the bytes unchanged, zero bytes included. As in the overload above, a null source only
// sets the length.
void ZSetString(const void* Src, std::uint32_t Len, RawByteString& Dest) {
  if (Len == 0) {
    Dest.clear();
    return;
  }
  if (Src == nullptr) {
    Dest.resize(Len);
    return;
  }
  Dest.assign(static_cast<const char*>(Src), Len);
}

// ---------------------------------------------------------------------------
// Code page helpers
// ---------------------------------------------------------------------------

bool ZCompatibleCodePages(std::uint16_t CP1, std::uint16_t CP2) {
  // Compatible means that bytes may be passed on without conversion. US-ASCII pairs with every
  // page, on either side.
  return CP1 == CP2 || CP1 == zCP_us_ascii || CP2 == zCP_us_ascii ||
         ((CP1 == zCP_UTF16 || CP1 == zCP_UTF16BE) && (CP2 == zCP_UTF16 || CP2 == zCP_UTF16BE));
}

bool IsMBCSCodePage(std::uint16_t CP) {
  // The second range takes in 932, 936, 949 and 950; the first also covers UTF-8, UTF-7 and
  // GB18030.
  return CP >= 50221 || (CP >= 921 && CP <= 950) || CP == 1361 || CP == 20932;
}

// Tells plain ASCII from valid UTF-8 and from anything else. C3 A9 gives etUTF8, while a lone E9
// gives etANSI; empty or null input counts as ASCII.
TEncodeType ZDetectUTF8Encoding(const void* Source, std::size_t Len) {
  if (Source == nullptr || Len == 0) return etUSASCII;
  const auto* s = static_cast<const unsigned char*>(Source);
  std::size_t i = 0;
  while (i + 4 <= Len) {
    std::uint32_t block;
    std::memcpy(&block, s + i, 4);
    if (block & 0x80808080u) break;
    i += 4;
  }
  while (i < Len && s[i] < 0x80) ++i;
  if (i == Len) return etUSASCII;
  // The helper does not check the length, so the test of left must stand before it in each
  // condition below.
  auto cont = [s](std::size_t at, unsigned char lo = 0x80, unsigned char hi = 0xBF) {
    return s[at] >= lo && s[at] <= hi;
  };
  while (i < Len) {
    const unsigned char b = s[i];
    const std::size_t left = Len - i;
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF) {
      // A break leaves the loop with i short of Len, which the last line turns into etANSI. Text
      // cut in the middle of a character therefore counts as not UTF-8.
      if (left < 2 || !cont(i + 1)) break;
      i += 2;
    } else if (b == 0xE0) {
      // After E0 a second byte below A0 would be an overlong form; F0 with its bound of 90 below
      // is the same case for four bytes.
      if (left < 3 || !cont(i + 1, 0xA0) || !cont(i + 2)) break;
      i += 3;
    } else if (b >= 0xE1 && b <= 0xEF) {
      if (left < 3 || !cont(i + 1) || !cont(i + 2)) break;
      i += 3;
    } else if (b == 0xF0) {
      if (left < 4 || !cont(i + 1, 0x90) || !cont(i + 2) || !cont(i + 3)) break;
      i += 4;
    } else if (b >= 0xF1 && b <= 0xF3) {
      if (left < 4 || !cont(i + 1) || !cont(i + 2) || !cont(i + 3)) break;
      i += 4;
    } else if (b == 0xF4) {
      // A second byte above 8F would pass U+10FFFF.
      if (left < 4 || !cont(i + 1, 0x80, 0x8F) || !cont(i + 2) || !cont(i + 3)) break;
      i += 4;
    } else {
      break;
    }
  }
  return i == Len ? etUTF8 : etANSI;
}

// ---------------------------------------------------------------------------
// Buffer codecs
// ---------------------------------------------------------------------------

std::size_t UTF8ToWideChar(const char* Source, std::size_t SourceBytes, char16_t* Dest) {
  // Dest needs SourceBytes + 1 units, the last one for the terminator.
  return UTF8ToWideChar(Source, Dest, SourceBytes, SourceBytes);
}

std::size_t UTF8ToWideChar(const char* Source, char16_t* Dest, std::size_t SourceBytes,
                           std::size_t MaxDestChars) {
  if (Dest == nullptr) return 0;
  std::size_t written = 0;
  if (Source != nullptr)
    written = DecodeUtf8(reinterpret_cast<const unsigned char*>(Source), SourceBytes, Dest, MaxDestChars);
  // The terminator is not counted in MaxDestChars, so Dest must hold one unit more. A null Source
  // writes just the terminator.
  Dest[written] = 0;
  return written;
}

std::size_t PUnicodeToUtf8Buf(char* Dest, std::size_t MaxDestBytes, const char16_t* Source,
                              std::size_t SourceChars, TCharConversionFlags Flags) {
  // With a null argument nothing is written, not even the terminator.
  if (Source == nullptr || Dest == nullptr) return 0;
  // Reversed surrogate pairs are accepted. Without the replacement flag, encoding stops at the
  // first unmatched surrogate and the text before it is kept.
  const std::size_t written = EncodeUtf8(Source, SourceChars, Dest, MaxDestBytes,
                                         (Flags & ccfReplacementCharacterForUnmatchedSurrogate) != 0, true);
  // Unless the caller asks for no terminator, Dest needs one byte beyond MaxDestBytes.
  if ((Flags & ccfNoTrailingZero) == 0) Dest[written] = 0;
  return written;
}

std::size_t PRaw2PUnicode(const char* Source, char16_t* Dest, std::size_t SourceBytes,
                          std::size_t MaxDestChars, std::uint16_t CP) {
  if (Dest == nullptr) return 0;
  // Dest must have room for the terminator even when MaxDestChars is 0.
  if (Source == nullptr || SourceBytes == 0 || MaxDestChars == 0) {
    Dest[0] = 0;
    return 0;
  }
  const auto* src = reinterpret_cast<const unsigned char*>(Source);
  std::size_t written;
  if (IsBuiltInCodePage(CP)) {
    written = SourceBytes < MaxDestChars ? SourceBytes : MaxDestChars;
    DecodeSingleByte(src, Dest, written, CP);
  } else if (CP == zCP_UTF8) {
    written = DecodeUtf8(src, SourceBytes, Dest, MaxDestChars);
  } else if (IsAsciiIncompatible(CP)) {
    written = OSDecode(Source, SourceBytes, Dest, MaxDestChars, CP);
  } else {
    // In the pages that reach this branch bytes below 0x80 are taken as ASCII, so the leading run
    // is widened directly and plain ASCII text needs no converter.
    const std::size_t ascii = WidenAsciiPrefix(src, SourceBytes, Dest, MaxDestChars);
    const char* rest = Source + ascii;
    const std::size_t restBytes = SourceBytes - ascii;
    char16_t* out = Dest + ascii;
    const std::size_t room = MaxDestChars - ascii;
    written = ascii;
    if (restBytes > 0 && room > 0) {
      if (CP != zCP_NONE) {
        written += OSDecode(rest, restBytes, out, room, CP);
      } else if (ZDetectUTF8Encoding(rest, restBytes) == etUTF8) {
        written += DecodeUtf8(reinterpret_cast<const unsigned char*>(rest), restBytes, out, room);
      } else if (ZCompatibleCodePages(ZOSCodePage, zCP_UTF8)) {
        // These bytes are already known not to be valid UTF-8, so decoding them as UTF-8 would
        // lose them to U+FFFD. They are kept as units of the same number instead, E9 as U+00E9.
        const std::size_t count = restBytes < room ? restBytes : room;
        for (std::size_t i = 0; i < count; ++i) out[i] = static_cast<unsigned char>(rest[i]);
        written += count;
      } else {
        // Starts again with ZOSCodePage as the page for the part after the ASCII run.
        written += PRaw2PUnicode(rest, out, restBytes, room, ZOSCodePage);
      }
    }
  }
  Dest[written] = 0;
  return written;
}

std::size_t PRaw2PUnicodeBuf(const char* Source, char16_t* Dest, std::size_t SourceBytes, std::uint16_t CP) {
  return PRaw2PUnicode(Source, Dest, SourceBytes, SourceBytes, CP);
}

std::int64_t PRaw2PUnicodeBuf(const char* Source, std::size_t SourceBytes, std::size_t CodePoints,
                              char16_t*& Dest, std::uint16_t CP) {
  if (Source == nullptr) {
    // Dest is a malloc-family block owned by the caller; it may be freed, moved or replaced here.
    // A null Source releases it and returns -1, while an empty one gives a block with just a
    // terminator and returns 0.
    std::free(Dest);
    Dest = nullptr;
    return -1;
  }
  if (SourceBytes == 0) {
    std::free(Dest);
    Dest = static_cast<char16_t*>(std::calloc(1, sizeof(char16_t)));
    return 0;
  }
  // The caller may pass the same block as source and target. The bytes are then copied out first,
  // because realloc can move the block and decoding would overwrite bytes not yet read.
  const bool inPlace = static_cast<const void*>(Dest) == static_cast<const void*>(Source);
  std::vector<char> copy;
  if (inPlace) {
    copy.assign(Source, Source + SourceBytes);
    Source = copy.data();
    auto* grown = static_cast<char16_t*>(std::realloc(Dest, (SourceBytes + 1) * sizeof(char16_t)));
    if (grown == nullptr) throw std::bad_alloc();
    Dest = grown;
    CodePoints = SourceBytes;
  } else if (Dest == nullptr || CodePoints < SourceBytes) {
    std::free(Dest);
    Dest = static_cast<char16_t*>(std::calloc(SourceBytes + 1, sizeof(char16_t)));
    if (Dest == nullptr) throw std::bad_alloc();
    CodePoints = SourceBytes;
  }
  const std::size_t count = PRaw2PUnicodeBuf(Source, Dest, SourceBytes, CP);
  // count is at most CodePoints here, so this only shrinks the block; if realloc fails, the larger
  // one remains valid and is kept.
  if (count != CodePoints) {
    auto* fitted = static_cast<char16_t*>(std::realloc(Dest, (count + 1) * sizeof(char16_t)));
    if (fitted != nullptr) Dest = fitted;
  }
  return static_cast<std::int64_t>(count);
}

std::size_t PUnicode2PRawBuf(const char16_t* Source, char* Dest, std::size_t SourceChars,
                             std::size_t MaxDestBytes, std::uint16_t CP) {
  // No terminator is written on any path, so the caller has to use the returned length.
  if (Source == nullptr || Dest == nullptr || SourceChars == 0) return 0;
  // UTF-8 takes its own road so that reversed surrogate pairs are joined, which OSEncode does not
  // do.
  if (CP == zCP_UTF8)
    return PUnicodeToUtf8Buf(Dest, MaxDestBytes, Source, SourceChars,
                             ccfNoTrailingZero | ccfReplacementCharacterForUnmatchedSurrogate);
  return OSEncode(Source, SourceChars, Dest, MaxDestBytes, CP);
}

std::size_t PRawToPRawBuf(const char* Source, char* Dest, std::size_t SourceBytes, std::size_t MaxDestBytes,
                          std::uint16_t SrcCP, std::uint16_t DestCP) {
  if (Source == nullptr || Dest == nullptr || SourceBytes == 0) return 0;
  // Compatible pages need no conversion, and the copy is cut at MaxDestBytes.
  if (ZCompatibleCodePages(SrcCP, DestCP)) {
    const std::size_t count = SourceBytes < MaxDestBytes ? SourceBytes : MaxDestBytes;
    std::memcpy(Dest, Source, count);
    return count;
  }
  std::size_t i = 0;
  // Leading ASCII bytes can be copied as they are only if both pages store ASCII as single bytes;
  // with UTF-16 or a page using escapes on either side this would corrupt the text.
  const bool copyAscii = !IsAsciiIncompatible(SrcCP) && !IsAsciiIncompatible(DestCP);
  while (copyAscii && i < SourceBytes && i < MaxDestBytes && static_cast<unsigned char>(Source[i]) < 0x80) {
    Dest[i] = Source[i];
    ++i;
  }
  if (i == SourceBytes || i == MaxDestBytes) return i;
  const std::size_t rest = SourceBytes - i;
  // The rest travels through UTF-16, with at most one unit per byte and one more for the
  // terminator that PRaw2PUnicodeBuf writes.
  std::vector<char16_t> units(rest + 1);
  const std::size_t count = PRaw2PUnicodeBuf(Source + i, units.data(), rest, SrcCP);
  return i + PUnicode2PRawBuf(units.data(), Dest + i, count, MaxDestBytes - i, DestCP);
}

// ---------------------------------------------------------------------------
// String codecs
// ---------------------------------------------------------------------------

UnicodeString PRawToUnicode(const char* Source, std::size_t SourceBytes, std::uint16_t CP) {
  if (Source == nullptr || SourceBytes == 0) return {};
  // Short text is decoded on the stack, so the string is created once at its final length.
  if (SourceBytes <= kStackUnits) {
    char16_t buffer[kStackUnits + 1];
    const std::size_t count = PRaw2PUnicodeBuf(Source, buffer, SourceBytes, CP);
    return UnicodeString(buffer, count);
  }
  UnicodeString result(SourceBytes, u'\0');
  // When every byte gives a unit, the decoder's terminator lands on the string's own one.
  result.resize(PRaw2PUnicodeBuf(Source, result.data(), SourceBytes, CP));
  return result;
}

RawByteString PUnicodeToRaw(const char16_t* Source, std::size_t CodePoints, std::uint16_t CP) {
  if (Source == nullptr || CodePoints == 0) return {};
  // Resolved first, so that the choice of codec and the size bound below use the real page.
  if (CP == zCP_NONE) CP = ZOSCodePage;
  // These pages have no simple size bound because of escapes and multi-byte characters, so the
  // growing iconv encoder handles them.
  if (CP != zCP_UTF8 && !IsBuiltInCodePage(CP)) return IconvEncodeAll(Source, CodePoints, CP);
  // UTF-8 takes at most three bytes per unit, a table page one.
  const std::size_t bound = CP == zCP_UTF8 ? 3 * CodePoints : CodePoints;
  if (bound <= kStackBytes) {
    char buffer[kStackBytes];
    return RawByteString(buffer, OSEncode(Source, CodePoints, buffer, bound, CP));
  }
  RawByteString result(bound, '\0');
  result.resize(OSEncode(Source, CodePoints, result.data(), bound, CP));
  return result;
}

UnicodeString USASCII7ToUnicodeString(const char* Source, std::size_t Len) {
  UnicodeString result(Len, u'\0');
  // Bytes are not checked: one of 0x80 or more becomes the unit of the same number.
  for (std::size_t i = 0; i < Len; ++i) result[i] = static_cast<unsigned char>(Source[i]);
  return result;
}

UnicodeString USASCII7ToUnicodeString(const RawByteString& S) {
  return USASCII7ToUnicodeString(S.data(), S.size());
}

// The message is already UTF-16, so the page given for it has no effect.
RawByteString ConvertZMsgToRaw(const UnicodeString& AMessage, std::uint16_t /*MsgCP*/, std::uint16_t RawCP) {
  return PUnicodeToRaw(AMessage.data(), AMessage.size(), RawCP);
}

RawByteString ConvertEMsgToRaw(const UnicodeString& AMessage, std::uint16_t RawCP) {
  return PUnicodeToRaw(AMessage.data(), AMessage.size(), RawCP);
}

// ---------------------------------------------------------------------------
// Conversion routines
// ---------------------------------------------------------------------------

UnicodeString ZRawToUnicode(const RawByteString& S, std::uint16_t CP) {
  // With zCP_NONE the decoder looks at the content to choose between UTF-8 and ZOSCodePage.
  return PRawToUnicode(S.data(), S.size(), CP);
}
RawByteString ZUnicodeToRaw(const UnicodeString& US, std::uint16_t CP) {
  return PUnicodeToRaw(US.data(), US.size(), CP);
}

// Reads the bytes as ZOSCodePage without looking at them; the parameter is there only to match the
// signature in the conversion table.
UnicodeString ZUnknownRawToUnicode(const RawByteString& S, std::uint16_t /*CP*/) {
  return OSDecodeString(S, ZOSCodePage);
}

UnicodeString ZUnknownRawToUnicodeWithAutoEncode(const RawByteString& S, std::uint16_t /*CP*/) {
  switch (ZDetectUTF8Encoding(S.data(), S.size())) {
    case etUSASCII:
      return USASCII7ToUnicodeString(S);
    case etUTF8:
      return PRawToUnicode(S.data(), S.size(), zCP_UTF8);
    case etANSI:
      break;
  }
  // The text is not valid UTF-8 at this point. With ZOSCodePage at UTF-8 its bad bytes become
  // U+FFFD, whereas ZRawToUnicode with zCP_NONE would keep them as single units.
  if (ZCompatibleCodePages(ZOSCodePage, zCP_UTF8)) return OSDecodeString(S, ZOSCodePage);
  return PRawToUnicode(S.data(), S.size(), ZOSCodePage);
}

RawByteString ZUnicodeToUnknownRaw(const UnicodeString& US, std::uint16_t /*CP*/) {
  return OSEncodeString(US, ZOSCodePage);
}

// In these routines Ansi stands for text in ZOSCodePage. The conversion goes through UTF-16, and a
// character the target page cannot hold is replaced without an error; the Exact routines below
// throw instead.
RawByteString ZConvertAnsiToRaw(const RawByteString& Src, std::uint16_t RawCP) {
  if (Src.empty()) return {};
  return ZUnicodeToRaw(ZRawToUnicode(Src, ZOSCodePage), RawCP);
}

RawByteString ZConvertRawToAnsi(const RawByteString& Src, std::uint16_t RawCP) {
  if (Src.empty()) return {};
  return ZUnicodeToRaw(ZRawToUnicode(Src, RawCP), ZOSCodePage);
}

RawByteString ZConvertAnsiToUTF8(const RawByteString& Src) {
  if (Src.empty()) return {};
  return OSEncodeString(ZRawToUnicode(Src, ZOSCodePage), zCP_UTF8);
}

RawByteString ZConvertUTF8ToAnsi(const RawByteString& Src) {
  if (Src.empty()) return {};
  return ZUnicodeToRaw(ZRawToUnicode(Src, zCP_UTF8), ZOSCodePage);
}

RawByteString ZConvertRawToUTF8(const RawByteString& Src, std::uint16_t CP) {
  if (Src.empty()) return {};
  return OSEncodeString(ZRawToUnicode(Src, CP), zCP_UTF8);
}

RawByteString ZConvertUTF8ToRaw(const RawByteString& Src, std::uint16_t CP) {
  if (Src.empty()) return {};
  return ZUnicodeToRaw(ZRawToUnicode(Src, zCP_UTF8), CP);
}

RawByteString ZConvertPRawToUTF8(const void* Src, std::size_t Len, std::uint16_t RawCP) {
  if (Src == nullptr || Len == 0) return {};
  return OSEncodeString(PRawToUnicode(static_cast<const char*>(Src), Len, RawCP), zCP_UTF8);
}

// Strings are UTF-16 here whatever StringCP says; the parameter only keeps the signature of the
// table.
UnicodeString ZConvertRawToString(const RawByteString& Src, std::uint16_t RawCP, std::uint16_t /*StringCP*/) {
  return ZRawToUnicode(Src, RawCP);
}

RawByteString ZConvertStringToRaw(const UnicodeString& Src, std::uint16_t /*StringCP*/, std::uint16_t RawCP) {
  return ZUnicodeToRaw(Src, RawCP);
}

RawByteString ZConvertStringToRawWithAutoEncode(const UnicodeString& Src, std::uint16_t /*StringCP*/,
                                                std::uint16_t RawCP) {
  return ZUnicodeToRaw(Src, RawCP);
}

namespace {

// The page as people name it: ISO-8859-n, Windows-125n, else its number.
std::string ReadableCodePageName(std::uint16_t CP) {
  // 28602 has no entry, so it would be named by its number like any other unlisted page.
  static const std::unordered_map<std::uint16_t, int> Iso = {
      {28591, 1}, {28592, 2},  {28593, 3},  {28594, 4},  {28595, 5},  {28596, 6},  {28597, 7},
      {28598, 8}, {28599, 9},  {28600, 10}, {28601, 11}, {28603, 13}, {28604, 14}, {28605, 15}, {28606, 16}};
  if (const auto It = Iso.find(CP); It != Iso.end()) return "ISO-8859-" + std::to_string(It->second);
  if (CP >= 1250 && CP <= 1258) return "Windows-" + std::to_string(CP);
  if (CP == 20127) return "US-ASCII";
  return "code page " + std::to_string(CP);
}

}  // namespace

// The encoder puts "?" for a character the page cannot hold: text whose
// encoding does not read back as itself held one, the first that differs.
RawByteString ZUnicodeToRawExact(const UnicodeString& US, std::uint16_t CP) {
  RawByteString Raw = ZUnicodeToRaw(US, CP);
  const UnicodeString Back = ZRawToUnicode(Raw, CP);
  // A question mark that was in the text reads back as itself and passes. An unmatched surrogate
  // does not, nor does any text for a page iconv does not know, since that encodes to nothing.
  if (Back == US) return Raw;
  std::size_t At = 0;
  while (At < Back.size() && At < US.size() && Back[At] == US[At]) ++At;
  // At can reach the end of US when the text read back is longer; "?" then stands in for the
  // character to report.
  char32_t Lost = At < US.size() ? US[At] : u'?';
  if (At + 1 < US.size() && IsHighSurrogate(US[At]) && IsLowSurrogate(US[At + 1]))
    Lost = 0x10000 + ((static_cast<char32_t>(US[At]) - 0xD800) << 10) + (US[At + 1] - 0xDC00);
  char Code[16];
  // At least four hex digits are printed, as in U+20AC or U+1F600.
  std::snprintf(Code, sizeof Code, "U+%04X", static_cast<unsigned>(Lost));
  throw EZSQLException("The text holds a character (" + std::string(Code) +
                       ") that the connection's character set " + ReadableCodePageName(CP) +
                       " cannot hold: it was not sent");
}

RawByteString ZConvertStringToRawExact(const UnicodeString& Src, std::uint16_t /*StringCP*/, std::uint16_t RawCP) {
  return ZUnicodeToRawExact(Src, RawCP);
}

RawByteString ZConvertUTF8ToRawExact(const RawByteString& Src, std::uint16_t CP) {
  if (Src.empty()) return {};
  // Malformed bytes become U+FFFD before the check, so the error names that character when the
  // page lacks it.
  return ZUnicodeToRawExact(ZRawToUnicode(Src, zCP_UTF8), CP);
}

RawByteString ZConvertAnsiToRawExact(const RawByteString& Src, std::uint16_t RawCP) {
  if (Src.empty()) return {};
  return ZUnicodeToRawExact(ZRawToUnicode(Src, ZOSCodePage), RawCP);
}

UnicodeString ZConvertUTF8ToString(const RawByteString& Src, std::uint16_t /*StringCP*/) {
  return OSDecodeString(Src, zCP_UTF8);
}

// Does the same as the Convert form: the target is UTF-16, so even the Move form has to decode.
UnicodeString ZMoveUTF8ToString(const RawByteString& Src, std::uint16_t /*StringCP*/) {
  return OSDecodeString(Src, zCP_UTF8);
}

RawByteString ZConvertStringToUTF8(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return OSEncodeString(Src, zCP_UTF8);
}

RawByteString ZConvertStringToUTF8WithAutoEncode(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return OSEncodeString(Src, zCP_UTF8);
}

RawByteString ZMoveStringToUTF8(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return OSEncodeString(Src, zCP_UTF8);
}

RawByteString ZConvertStringToAnsi(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return OSEncodeString(Src, ZOSCodePage);
}

RawByteString ZConvertStringToAnsiWithAutoEncode(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return OSEncodeString(Src, ZOSCodePage);
}

RawByteString ZMoveStringToAnsi(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return OSEncodeString(Src, ZOSCodePage);
}

UnicodeString ZConvertAnsiToString(const RawByteString& Src, std::uint16_t /*StringCP*/) {
  return OSDecodeString(Src, ZOSCodePage);
}

UnicodeString ZMoveAnsiToString(const RawByteString& Src, std::uint16_t /*StringCP*/) {
  return OSDecodeString(Src, ZOSCodePage);
}

// Both sides are UTF-16, so the text is returned unchanged; the same goes for the two routines
// below.
UnicodeString ZConvertUnicodeToString(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return Src;
}
UnicodeString ZConvertStringToUnicode(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return Src;
}
UnicodeString ZConvertStringToUnicodeWithAutoEncode(const UnicodeString& Src, std::uint16_t /*StringCP*/) {
  return Src;
}

// This and the following Move routines pass the bytes on unchanged, which is right only when both
// pages are compatible; SetLooseConvertFunctions makes that choice.
RawByteString ZMoveAnsiToRaw(const RawByteString& Src, std::uint16_t /*CP*/) {
  return Src;
}
RawByteString ZMoveRawToAnsi(const RawByteString& Src, std::uint16_t /*CP*/) {
  return Src;
}
RawByteString ZMoveRawToUTF8(const RawByteString& Src, std::uint16_t /*CP*/) {
  return Src;
}
RawByteString ZMoveUTF8ToRaw(const RawByteString& Src, std::uint16_t /*CP*/) {
  return Src;
}
RawByteString ZMoveAnsiToUTF8(const RawByteString& Src) {
  return Src;
}
RawByteString ZMoveUTF8ToAnsi(const RawByteString& Src) {
  return Src;
}

RawByteString ZMovePRawToUTF8(const void* Src, std::size_t Len, std::uint16_t /*RawCP*/) {
  if (Src == nullptr || Len == 0) return {};
  return RawByteString(static_cast<const char*>(Src), Len);
}

// ---------------------------------------------------------------------------
// Choosing the routines
// ---------------------------------------------------------------------------

namespace {

void SetLooseConvertFunctions(PZConSettings ConSettings) {
  TConvertEncodingFunctions& f = ConSettings->ConvFuncs;
  // Clears the table first, so that no routine from earlier settings remains.
  f = TConvertEncodingFunctions{};
  const PZCodePage page = ConSettings->ClientCodePage ? ConSettings->ClientCodePage : &ClientCodePageDummy;
  const std::uint16_t cp = page->CP;
  const bool autoEncode = ConSettings->AutoEncode;
  const bool ctrlAnsiCompatible = ZCompatibleCodePages(ConSettings->CTRL_CP, ZOSCodePage);

  if (IsUtf8Like(ZOSCodePage)) {
    f.ZAnsiToUTF8 = ZMoveAnsiToUTF8;
    f.ZUTF8ToAnsi = ZMoveUTF8ToAnsi;
  } else {
    f.ZAnsiToUTF8 = ZConvertAnsiToUTF8;
    f.ZUTF8ToAnsi = ZConvertUTF8ToAnsi;
  }
  f.ZAnsiToString = ctrlAnsiCompatible ? ZMoveAnsiToString : ZConvertAnsiToString;
  // AutoEncode wins over compatibility here, and again for ZStringToUTF8 below.
  f.ZStringToAnsi = autoEncode           ? ZConvertStringToAnsiWithAutoEncode
                    : ctrlAnsiCompatible ? ZMoveStringToAnsi
                                         : ZConvertStringToAnsi;
  // Bytes are passed through only if the page is UTF-8 or US-ASCII and the string fields are known
  // to use it; otherwise they are converted from the page given in the call.
  f.ZPRawToUTF8 = IsUtf8Like(cp) && page->IsStringFieldCPConsistent ? ZMovePRawToUTF8 : ZConvertPRawToUTF8;

  // When string fields may differ from the client page, its number proves nothing about the bytes.
  // The rest of the table then gets converting routines that go by the page passed in each call.
  if (!page->IsStringFieldCPConsistent) {
    f.ZUTF8ToString = ZConvertUTF8ToString;
    f.ZStringToUTF8 = ZConvertStringToUTF8WithAutoEncode;
    f.ZRawToUTF8 = ZConvertRawToUTF8;
    f.ZUTF8ToRaw = ZConvertUTF8ToRaw;
    f.ZAnsiToRaw = ZConvertAnsiToRaw;
    f.ZRawToAnsi = ZConvertRawToAnsi;
    f.ZStringToRaw = ZConvertStringToRawWithAutoEncode;
    f.ZRawToString = ZConvertRawToString;
    f.ZUnicodeToRaw = ZUnicodeToRaw;
    f.ZRawToUnicode = ZRawToUnicode;
    f.ZUnicodeToString = ZConvertUnicodeToString;
    f.ZStringToUnicode = ZConvertStringToUnicodeWithAutoEncode;
    return;
  }
  const bool utf8Like = IsUtf8Like(cp);
  f.ZRawToUTF8 = utf8Like ? ZMoveRawToUTF8 : ZConvertRawToUTF8;
  f.ZUTF8ToRaw = utf8Like ? ZMoveUTF8ToRaw : ZConvertUTF8ToRaw;
  const bool rawAnsiCompatible = ZCompatibleCodePages(cp, ZOSCodePage);
  f.ZAnsiToRaw = rawAnsiCompatible ? ZMoveAnsiToRaw : ZConvertAnsiToRaw;
  f.ZRawToAnsi = rawAnsiCompatible ? ZMoveRawToAnsi : ZConvertRawToAnsi;
  // With no known client page, reading detects the encoding if AutoEncode is set and otherwise
  // assumes ZOSCodePage; writing uses ZOSCodePage in both cases.
  if (cp == zCP_NONE) {
    f.ZRawToUnicode = autoEncode ? ZUnknownRawToUnicodeWithAutoEncode : ZUnknownRawToUnicode;
    f.ZUnicodeToRaw = ZUnicodeToUnknownRaw;
  } else {
    f.ZRawToUnicode = ZRawToUnicode;
    f.ZUnicodeToRaw = ZUnicodeToRaw;
  }
  const bool ctrlUtf8Like = IsUtf8Like(ConSettings->CTRL_CP);
  f.ZUTF8ToString = ctrlUtf8Like ? ZMoveUTF8ToString : ZConvertUTF8ToString;
  f.ZStringToUTF8 = autoEncode     ? ZConvertStringToUTF8WithAutoEncode
                    : ctrlUtf8Like ? ZMoveStringToUTF8
                                   : ZConvertStringToUTF8;
  f.ZStringToRaw = ZConvertStringToRaw;
  f.ZRawToString = ZConvertRawToString;
  f.ZUnicodeToString = ZConvertUnicodeToString;
  f.ZStringToUnicode = ZConvertStringToUnicode;
}

}  // namespace

// The table is a snapshot of the settings: after a change to the client page, CTRL_CP, AutoEncode,
// ExactClientText or ZOSCodePage it has to be built again with this call.
void SetConvertFunctions(PZConSettings ConSettings) {
  if (ConSettings == nullptr) return;
  // Must come before the exact routines are set, because it clears the whole table.
  SetLooseConvertFunctions(ConSettings);
  const PZCodePage page = ConSettings->ClientCodePage ? ConSettings->ClientCodePage : &ClientCodePageDummy;
  // Leaves out the unknown page, UTF-8, US-ASCII and UTF-16, which keep the loose routines even
  // when ExactClientText is set.
  const bool eightBit = page->CP != zCP_NONE && !IsUtf8Like(page->CP) && page->Encoding != ceUTF16;
  if (!ConSettings->ExactClientText || !eightBit) return;
  TConvertEncodingFunctions& f = ConSettings->ConvFuncs;
  // Only the four routines that write into the client page are replaced, so unsendable text raises
  // an error and does not turn into question marks. Reading is unaffected.
  f.ZUnicodeToRaw = ZUnicodeToRawExact;
  f.ZStringToRaw = ZConvertStringToRawExact;
  f.ZUTF8ToRaw = ZConvertUTF8ToRawExact;
  f.ZAnsiToRaw = ZConvertAnsiToRawExact;
}

}  // namespace tmx
