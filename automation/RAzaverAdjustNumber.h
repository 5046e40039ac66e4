// Phone number adjustment: a number as the user types it becomes the chat id
// the web client expects (FormatIn); a number reported by the web client
// becomes a display form (FormatOut).
#pragma once

#include <string>

#include "automation/RAzaverTypes.h"
#include "platform/classes/Object.h"
#include "platform/classes/Types.h"

namespace tmx {

class RAzaverAdjusteNumber : public TObject {
 public:
  explicit RAzaverAdjusteNumber(TObject* owner = nullptr);

  // A value holding "@" is a chat id and passes unchanged. Otherwise, with
  // AutoAdjust on, a number of LengthDDD + LengthPhone digits (one more with
  // AllowOneDigitMore) has no country code: DDIDefault is put in front and
  // "@c.us" after; fewer digits are refused; more pass unchanged. An empty
  // result raises "Número inválido".
  std::string FormatIn(const std::string& PNum);
  // "+55 (81) 9.0000-0000" from "5581900000000".
  std::string FormatOut(const std::string& PNum) const;
  // Records an adjusted result.
  void SetPhone(const std::string& text);

  bool AutoAdjust() const { return FAutoAdjust; }
  void SetAutoAdjust(bool value) { FAutoAdjust = value; }
  int LengthDDI() const { return FLengthDDI; }
  void SetLengthDDI(int value) { FLengthDDI = value; }
  int LengthDDD() const { return FLengthDDD; }
  void SetLengthDDD(int value) { FLengthDDD = value; }
  int LengthPhone() const { return FLengthPhone; }
  void SetLengthPhone(int value) { FLengthPhone = value; }
  bool AllowOneDigitMore() const { return FAllowOneDigit; }
  void SetAllowOneDigitMore(bool value) { FAllowOneDigit = value; }
  int DDIDefault() const { return FDDIDefault; }
  void SetDDIDefault(int value) { FDDIDefault = value; }

  TTypeNumber LastType() const { return FLastType; }
  const std::string& LastAdjuste() const { return FLastAdjuste; }
  const std::string& LastDDI() const { return FLastDDI; }
  const std::string& LastDDD() const { return FLastDDD; }
  const std::string& LastNumber() const { return FLastNumber; }
  const std::string& LastNumberFormat() const { return FLastNumberFormat; }
  TDateTime LastAdjustDt() const { return FLastAdjustDt; }
  TObject* Owner() const { return FOwner; }

 private:
  TDateTime FLastAdjustDt = 0;
  std::string FLastAdjuste;
  std::string FLastDDI, FLastDDD, FLastNumber;
  bool FAutoAdjust = true;
  int FDDIDefault = 55;
  int FLengthDDI = 2, FLengthDDD = 2, FLengthPhone = 8;
  std::string FLastNumberFormat;
  TTypeNumber FLastType = TypUndefined;
  bool FAllowOneDigit = true;
  TObject* FOwner = nullptr;
};

}  // namespace tmx
