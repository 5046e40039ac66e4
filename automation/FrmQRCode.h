// The QR-code window of the login with the desktop presentation: the page's
// QR canvas, captured as a PNG data URL every 2000 ms, is decoded once per
// distinct code and shown; and the processing that decides whether a code is
// new.
#pragma once

#include <QDialog>
#include <QTimer>
#include <functional>
#include <string>

#include "automation/RAzaverClasses.h"
#include "automation/RAzaverTypes.h"

class QLabel;

namespace tmx {

// The last QR text processed in this process is forgotten: the next one is
// processed again even when it is the same.
void ClearLastQrcodeCtr();
// Decides whether the result's data URL is new and, when it is, decodes its
// Base64 part (after the 22-character prefix) into FImageStream; a part of at
// most 3000 bytes (as one line with its line break) is not decoded but still
// counts as a change.
void ProcessQRCodeImage(TResultQRCodeClass& result);
// The picture of the decoded bytes; false for none or an unreadable one.
bool CreateImage(const TResultQRCodeClass& result, QImage& picture);
// Lets every QR-code console message run ProcessQRCodeImage (done by the
// first QR-code window).
void InstallQrCodeProcessing();

class TFrmQRCode : public QDialog {
 public:
  explicit TFrmQRCode(QWidget* parent = nullptr);
  ~TFrmQRCode() override;

  void ShowForm(TFormQrCodeType PFormQrCodeType);
  // Shows the QR picture or the loading animation.
  void SetView(QLabel* image);
  // The console window's handling of a QR-code message: hidden for the HTTP
  // and image tags; a changed code is shown and handed to `onGetQrCode`.
  void ProcessQrCode(TQrCodeClass& qrCode, const std::function<void(const TResultQRCodeClass&)>& onGetQrCode);

  // The capture, run by the timer (the console window's handler).
  std::function<void()> OnTimerGetQrCode;
  // Raised when the operator confirms closing.
  std::function<void(TFrmQRCode*)> FCLoseForm;
  // Set only when the console window goes: the window may then really close.
  bool FPodeFechar = false;

  QLabel* Timg_QrCode = nullptr;
  QLabel* Timg_Animacao = nullptr;
  QTimer* Timer() { return &FTimerGetQrCode; }
  TFormQrCodeType FormQrCodeType() const { return FFormQrCodeType; }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void closeEvent(QCloseEvent*) override;

 private:
  void FormShow();

  bool FShow = false;
  TFormQrCodeType FFormQrCodeType = Ft_Desktop;
  QTimer FTimerGetQrCode;
};

}  // namespace tmx
