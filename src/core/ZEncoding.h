// Text settings of a connection, code pages and text encoding conversions.
//
// Text of the database library lives in two forms: UTF-16 strings
// (UnicodeString) and byte strings (RawByteString) in a stated code page:
// the client library's ("raw"), the operating system's ("ANSI", UTF-8 on
// Linux) or UTF-8. Code pages keep their Windows numbers. The single-byte
// pages of ZCodePageTables are decoded and encoded by our own tables, UTF-8 by
// our own codec, every other page through iconv.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/classes/RefCounted.h"
#include "platform/classes/Types.h"

namespace tmx {

class TStrings;

// ---------------------------------------------------------------------------
// Code pages and text settings
// ---------------------------------------------------------------------------

inline constexpr std::uint16_t zCP_UTF8 = 65001;
inline constexpr std::uint16_t zCP_UTF16 = 1200;
inline constexpr std::uint16_t zCP_UTF16BE = 1201;
inline constexpr std::uint16_t zCP_us_ascii = 20127;
// The character set has no known code page; each text is examined.
inline constexpr std::uint16_t zCP_NONE = 0xFFFF;

// Encoding class of a client character set.
enum TZCharEncoding { ceDefault, ceAnsi, ceUTF8, ceUTF16, ceUTF32 };

// The form in which string values are meant to reach the application.
enum TZControlsCodePage { cCP_UTF16 = 0, cCP_UTF8 = 1, cGET_ACP = 2 };

// One client character set as a driver declares it.
struct TZCodePage {
  UnicodeString Name;
  std::int32_t ID = 0;
  std::int32_t CharWidth = 0;
  TZCharEncoding Encoding = ceDefault;
  std::uint16_t CP = 0;
  UnicodeString ZAlias;
  bool IsStringFieldCPConsistent = false;
};
using PZCodePage = const TZCodePage*;

// Stands for an unknown character set.
inline constinit const TZCodePage ClientCodePageDummy{u"", 0, 1, ceAnsi, zCP_NONE, u"", false};

// Date and time formats of one direction; the lengths are in characters.
struct TZFormatSettings {
  UnicodeString DateFormat;
  std::uint8_t DateFormatLen = 0;
  UnicodeString TimeFormat;
  std::uint8_t TimeFormatLen = 0;
  UnicodeString DateTimeFormat;
  std::uint8_t DateTimeFormatLen = 0;
};
using PZFormatSettings = TZFormatSettings*;

// The routine types of the nineteen conversion slots. "String" is UTF-16.
using TZAnsiToUTF8 = RawByteString (*)(const RawByteString& Src);
using TZUTF8ToAnsi = RawByteString (*)(const RawByteString& Src);
using TZRawToAnsi = RawByteString (*)(const RawByteString& Src, std::uint16_t RawCP);
using TZAnsiToString = UnicodeString (*)(const RawByteString& Src, std::uint16_t StringCP);
using TZStringToAnsi = RawByteString (*)(const UnicodeString& Src, std::uint16_t StringCP);
using TZAnsiToRaw = RawByteString (*)(const RawByteString& Src, std::uint16_t RawCP);
using TZUTF8ToString = UnicodeString (*)(const RawByteString& Src, std::uint16_t StringCP);
using TZStringToUTF8 = RawByteString (*)(const UnicodeString& Src, std::uint16_t StringCP);
using TZRawToUTF8 = RawByteString (*)(const RawByteString& Src, std::uint16_t CP);
using TZUTF8ToRaw = RawByteString (*)(const RawByteString& Src, std::uint16_t CP);
using TPRawToUTF8 = RawByteString (*)(const void* Src, std::size_t Len, std::uint16_t RawCP);
using TZStringToRaw = RawByteString (*)(const UnicodeString& Src, std::uint16_t StringCP,
                                        std::uint16_t RawCP);
using TZRawToString = UnicodeString (*)(const RawByteString& Src, std::uint16_t RawCP,
                                        std::uint16_t StringCP);
using TZUnicodeToRaw = RawByteString (*)(const UnicodeString& US, std::uint16_t CP);
using TZRawToUnicode = UnicodeString (*)(const RawByteString& S, std::uint16_t CP);
using TZUnicodeToString = UnicodeString (*)(const UnicodeString& Src, std::uint16_t StringCP);
using TZStringToUnicode = UnicodeString (*)(const UnicodeString& Src, std::uint16_t StringCP);
using TPRawToString = UnicodeString (*)(const void* Src, std::int32_t Len, std::uint16_t RawCP,
                                        std::uint16_t StringCP);
using TPUnicodeToString = UnicodeString (*)(const char16_t* Src, std::uint32_t CodePoints,
                                            std::uint16_t StringCP);

struct TConvertEncodingFunctions {
  TZAnsiToUTF8 ZAnsiToUTF8 = nullptr;
  TZUTF8ToAnsi ZUTF8ToAnsi = nullptr;
  TZRawToAnsi ZRawToAnsi = nullptr;
  TZAnsiToString ZAnsiToString = nullptr;
  TZStringToAnsi ZStringToAnsi = nullptr;
  TZAnsiToRaw ZAnsiToRaw = nullptr;
  TZUTF8ToString ZUTF8ToString = nullptr;
  TZStringToUTF8 ZStringToUTF8 = nullptr;
  TZRawToUTF8 ZRawToUTF8 = nullptr;
  TZUTF8ToRaw ZUTF8ToRaw = nullptr;
  TPRawToUTF8 ZPRawToUTF8 = nullptr;
  TZStringToRaw ZStringToRaw = nullptr;
  TZRawToString ZRawToString = nullptr;
  TZUnicodeToRaw ZUnicodeToRaw = nullptr;
  TZRawToUnicode ZRawToUnicode = nullptr;
  TZUnicodeToString ZUnicodeToString = nullptr;
  TZStringToUnicode ZStringToUnicode = nullptr;
  TPRawToString ZPRawToString = nullptr;          // never filled
  TPUnicodeToString ZPUnicodeToString = nullptr;  // never filled
};

// The text settings of one connection. A connection owns its record; its
// statements, result sets and other objects point at it.
struct TZConSettings {
  bool AutoEncode = false;
  // Text sent in an 8-bit client code page must reach the server as written:
  // a character the page lacks raises instead of becoming "?" (see
  // SetConvertFunctions).
  bool ExactClientText = false;
  TZControlsCodePage CPType = cCP_UTF16;
  std::uint16_t CTRL_CP = 0;
  TConvertEncodingFunctions ConvFuncs;
  PZCodePage ClientCodePage = nullptr;
  TZFormatSettings DisplayFormatSettings;
  TZFormatSettings ReadFormatSettings;
  TZFormatSettings WriteFormatSettings;
  void* DataBaseSettings = nullptr;
  RawByteString Protocol;
  RawByteString Database;
  RawByteString User;
};
using PZConSettings = TZConSettings*;

// A borrowed text buffer: Len code units (bytes, or UTF-16 units for the
// code pages 1200 and 1201) at P in code page CP.
struct TZCharRec {
  std::uint32_t Len = 0;
  const void* P = nullptr;
  std::uint16_t CP = 0;
};
using PZCharRec = TZCharRec*;

// The operating system's code page and the most bytes one of its characters
// takes. On Linux the system code page is UTF-8; SetZOSCodePage sets both
// again from what the system reports.
inline std::uint16_t ZOSCodePage = zCP_UTF8;
inline std::uint16_t ZOSCodePageMaxCharSize = 4;

// The code page the system reports for its text (65001 on Linux).
std::uint16_t GetACP();
void SetZOSCodePage();

// The default settings record; filled on first use (system code page,
// conversion routines, formats).
TZConSettings& ConSettingsDummy();

// Never-empty pointers to empty texts.
inline constexpr const char16_t* PEmptyUnicodeString = u"";
inline constexpr const char* PEmptyAnsiString = "";

// The base of every object that works with a connection's text settings.
class TZCodePagedObject : public RefCounted {
 public:
  PZConSettings GetConSettings() const { return FConSettings; }
  // Sets CTRL_CP, CPType and AutoEncode from the connection properties
  // ("controls_cp").
  void SetConSettingsFromInfo(const TStrings* Info);

 protected:
  TZCodePagedObject() = default;
  PZConSettings FConSettings = nullptr;
};

std::uint32_t Hash(const UnicodeString& Key);
std::uint32_t Hash(const RawByteString& Key);

// Lower-cases S, then upper-cases the first letter (a to z only) of each word
// between the delimiters (characters up to 255 that are in WordDelims).
UnicodeString AnsiProperCase(const UnicodeString& S, const std::string& WordDelims);

// Dest gets Len units, each byte of Src widened (no code page); with no Src
// Dest is only sized.
void ZSetString(const void* Src, std::int32_t Len, UnicodeString& Dest);
void ZSetString(const void* Src, std::uint32_t Len, RawByteString& Dest);

// ---------------------------------------------------------------------------
// Text encoding conversions
// ---------------------------------------------------------------------------

enum TEncodeType { etUSASCII, etUTF8, etANSI };

enum TCharConversionFlag : std::uint8_t {
  ccfNoTrailingZero = 1 << 0,
  ccfReplacementCharacterForUnmatchedSurrogate = 1 << 1,
};
using TCharConversionFlags = std::uint8_t;

// True when text can be copied between the two code pages unchanged.
bool ZCompatibleCodePages(std::uint16_t CP1, std::uint16_t CP2);
bool IsMBCSCodePage(std::uint16_t CP);
TEncodeType ZDetectUTF8Encoding(const void* Source, std::size_t Len);

// UTF-8 to UTF-16. Each malformed sequence (bad lead or continuation byte,
// truncated, overlong, above U+10FFFF) becomes U+FFFD and decoding goes on.
// Never writes more units than input bytes; a terminating zero follows.
std::size_t UTF8ToWideChar(const char* Source, std::size_t SourceBytes, char16_t* Dest);
std::size_t UTF8ToWideChar(const char* Source, char16_t* Dest, std::size_t SourceBytes,
                           std::size_t MaxDestChars);
// UTF-16 to UTF-8; Dest has room for MaxDestBytes plus the terminator.
std::size_t PUnicodeToUtf8Buf(char* Dest, std::size_t MaxDestBytes, const char16_t* Source,
                              std::size_t SourceChars, TCharConversionFlags Flags);

// Decodes bytes of code page CP into Dest (at most MaxDestChars units plus a
// terminator); returns the units written.
std::size_t PRaw2PUnicode(const char* Source, char16_t* Dest, std::size_t SourceBytes,
                          std::size_t MaxDestChars, std::uint16_t CP);
// Dest has room for SourceBytes + 1 units.
std::size_t PRaw2PUnicodeBuf(const char* Source, char16_t* Dest, std::size_t SourceBytes, std::uint16_t CP);
// Decodes into a heap buffer of UTF-16 units (std::malloc/std::free) of
// capacity CodePoints, which is replaced or resized as needed; Dest may be the
// buffer that holds Source. Returns the units, or -1 (Dest freed) for no
// Source.
std::int64_t PRaw2PUnicodeBuf(const char* Source, std::size_t SourceBytes, std::size_t CodePoints,
                              char16_t*& Dest, std::uint16_t CP);
// Encodes into at most MaxDestBytes bytes, no terminator. An unmatched
// surrogate becomes U+FFFD in UTF-8; a character another page cannot hold
// becomes "?".
std::size_t PUnicode2PRawBuf(const char16_t* Source, char* Dest, std::size_t SourceChars,
                             std::size_t MaxDestBytes, std::uint16_t CP);
std::size_t PRawToPRawBuf(const char* Source, char* Dest, std::size_t SourceBytes, std::size_t MaxDestBytes,
                          std::uint16_t SrcCP, std::uint16_t DestCP);

UnicodeString PRawToUnicode(const char* Source, std::size_t SourceBytes, std::uint16_t CP);
RawByteString PUnicodeToRaw(const char16_t* Source, std::size_t CodePoints, std::uint16_t CP);
UnicodeString USASCII7ToUnicodeString(const char* Source, std::size_t Len);
UnicodeString USASCII7ToUnicodeString(const RawByteString& S);
RawByteString ConvertZMsgToRaw(const UnicodeString& AMessage, std::uint16_t MsgCP, std::uint16_t RawCP);
RawByteString ConvertEMsgToRaw(const UnicodeString& AMessage, std::uint16_t RawCP);

// The conversion routines (TConvertEncodingFunctions). StringCP is not used:
// strings are UTF-16.
UnicodeString ZRawToUnicode(const RawByteString& S, std::uint16_t CP);
RawByteString ZUnicodeToRaw(const UnicodeString& US, std::uint16_t CP);
UnicodeString ZUnknownRawToUnicode(const RawByteString& S, std::uint16_t CP);
UnicodeString ZUnknownRawToUnicodeWithAutoEncode(const RawByteString& S, std::uint16_t CP);
RawByteString ZUnicodeToUnknownRaw(const UnicodeString& US, std::uint16_t CP);
RawByteString ZConvertAnsiToRaw(const RawByteString& Src, std::uint16_t RawCP);
RawByteString ZConvertRawToAnsi(const RawByteString& Src, std::uint16_t RawCP);
RawByteString ZConvertAnsiToUTF8(const RawByteString& Src);
RawByteString ZConvertUTF8ToAnsi(const RawByteString& Src);
RawByteString ZConvertRawToUTF8(const RawByteString& Src, std::uint16_t CP);
RawByteString ZConvertUTF8ToRaw(const RawByteString& Src, std::uint16_t CP);
RawByteString ZConvertPRawToUTF8(const void* Src, std::size_t Len, std::uint16_t RawCP);
UnicodeString ZConvertRawToString(const RawByteString& Src, std::uint16_t RawCP, std::uint16_t StringCP);
RawByteString ZConvertStringToRaw(const UnicodeString& Src, std::uint16_t StringCP, std::uint16_t RawCP);
RawByteString ZConvertStringToRawWithAutoEncode(const UnicodeString& Src, std::uint16_t StringCP,
                                                std::uint16_t RawCP);
// The same for text that must be sent as written: a character the page cannot
// hold raises EZSQLException naming it and the page, nothing is converted.
RawByteString ZUnicodeToRawExact(const UnicodeString& US, std::uint16_t CP);
RawByteString ZConvertStringToRawExact(const UnicodeString& Src, std::uint16_t StringCP, std::uint16_t RawCP);
RawByteString ZConvertUTF8ToRawExact(const RawByteString& Src, std::uint16_t CP);
RawByteString ZConvertAnsiToRawExact(const RawByteString& Src, std::uint16_t RawCP);
UnicodeString ZConvertUTF8ToString(const RawByteString& Src, std::uint16_t StringCP);
UnicodeString ZMoveUTF8ToString(const RawByteString& Src, std::uint16_t StringCP);
RawByteString ZConvertStringToUTF8(const UnicodeString& Src, std::uint16_t StringCP);
RawByteString ZConvertStringToUTF8WithAutoEncode(const UnicodeString& Src, std::uint16_t StringCP);
RawByteString ZMoveStringToUTF8(const UnicodeString& Src, std::uint16_t StringCP);
RawByteString ZConvertStringToAnsi(const UnicodeString& Src, std::uint16_t StringCP);
RawByteString ZConvertStringToAnsiWithAutoEncode(const UnicodeString& Src, std::uint16_t StringCP);
RawByteString ZMoveStringToAnsi(const UnicodeString& Src, std::uint16_t StringCP);
UnicodeString ZConvertAnsiToString(const RawByteString& Src, std::uint16_t StringCP);
UnicodeString ZMoveAnsiToString(const RawByteString& Src, std::uint16_t StringCP);
UnicodeString ZConvertUnicodeToString(const UnicodeString& Src, std::uint16_t StringCP);
UnicodeString ZConvertStringToUnicode(const UnicodeString& Src, std::uint16_t StringCP);
UnicodeString ZConvertStringToUnicodeWithAutoEncode(const UnicodeString& Src, std::uint16_t StringCP);
RawByteString ZMoveAnsiToRaw(const RawByteString& Src, std::uint16_t CP);
RawByteString ZMoveRawToAnsi(const RawByteString& Src, std::uint16_t CP);
RawByteString ZMoveRawToUTF8(const RawByteString& Src, std::uint16_t CP);
RawByteString ZMoveUTF8ToRaw(const RawByteString& Src, std::uint16_t CP);
RawByteString ZMoveAnsiToUTF8(const RawByteString& Src);
RawByteString ZMoveUTF8ToAnsi(const RawByteString& Src);
RawByteString ZMovePRawToUTF8(const void* Src, std::size_t Len, std::uint16_t RawCP);

// Fills ConSettings->ConvFuncs from its client code page, controls code page,
// AutoEncode and ExactClientText.
void SetConvertFunctions(PZConSettings ConSettings);

}  // namespace tmx
