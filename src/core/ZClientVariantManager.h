// The variant manager of one connection: it knows the connection's text
// settings, so it converts every text kind into every other, formats and
// parses dates as the connection does, and hands out any value as raw bytes or
// as a character buffer in a code page the caller names.
#pragma once

#include <cstdint>

#include "src/core/ZEncoding.h"
#include "src/core/ZVariantManager.h"

namespace tmx {

class IZClientVariantManager : public virtual IZVariantManager {
 public:
  static constexpr TGUID IID = MakeGuid("73A1A2C7-7C38-4620-B7FE-2426BF839BE5");
  using IZVariantManager::GetAsCharRec;
  using IZVariantManager::GetAsRawByteString;

  // The value as bytes of code page RawCP.
  virtual RawByteString GetAsRawByteString(const TZVariant& Value, std::uint16_t RawCP) const = 0;
  // A buffer of the value's text in CodePage, valid as long as Value keeps its
  // text: text that has to be produced is stored in Value itself (its
  // VUnicodeString or VRawByteString slot; its kind does not change).
  virtual TZCharRec GetAsCharRec(TZVariant& Value, std::uint16_t CodePage) const = 0;
};

class TZClientVariantManager : public TZSoftVariantManager, public virtual IZClientVariantManager {
 public:
  // The settings record is not owned; it must outlive the manager.
  explicit TZClientVariantManager(PZConSettings ConSettings);

  using TZSoftVariantManager::GetAsCharRec;
  TZVariant Convert(const TZVariant& Value, TZVariantType NewType) const override;
  RawByteString GetAsRawByteString(const TZVariant& Value) const override {
    return TZSoftVariantManager::GetAsRawByteString(Value);
  }
  RawByteString GetAsRawByteString(const TZVariant& Value, std::uint16_t RawCP) const override;
  TZCharRec GetAsCharRec(TZVariant& Value, std::uint16_t CodePage) const override;

 protected:
  ~TZClientVariantManager() override = default;

 private:
  std::uint16_t ClientCP() const;
  std::uint16_t CtrlCP() const { return FConSettings->CTRL_CP; }
  const TConvertEncodingFunctions& Funcs() const { return FConSettings->ConvFuncs; }

  TZVariant ToBoolean(const TZVariant& Value) const;
  TZVariant ToString(const TZVariant& Value) const;
  TZVariant ToUnicodeString(const TZVariant& Value) const;
  TZVariant ToAnsiString(const TZVariant& Value) const;
  TZVariant ToUTF8String(const TZVariant& Value) const;
  TZVariant ToRawByteString(const TZVariant& Value) const;
  TZVariant ToDateTime(const TZVariant& Value) const;
  TZVariant ToCharRec(const TZVariant& Value) const;
  TDateTime UnicodeTextToDateTime(const UnicodeString& Text) const;
  TDateTime RawTextToDateTime(const RawByteString& Text) const;

  PZConSettings FConSettings;
};

}  // namespace tmx
