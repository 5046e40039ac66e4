// Program objects told when printing to PDF has ended. The Own class leaves
// the report to its descendants; the Fast form hands it to a closure (made by
// the browser host wrapper's PrintToPdfProc) and does nothing without one.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

class TCefPdfPrintCallbackOwn : public TCefBaseRefCountedOwn, public ICefPdfPrintCallback {
 public:
  TCefPdfPrintCallbackOwn();

 protected:
  ~TCefPdfPrintCallbackOwn() override = default;
};

class TCefFastPdfPrintCallback : public TCefPdfPrintCallbackOwn {
 public:
  explicit TCefFastPdfPrintCallback(TOnPdfPrintFinishedProc aProc) : FProc(std::move(aProc)) {}
  void OnPdfPrintFinished(const std::string& aPath, bool aOk) override;

 protected:
  ~TCefFastPdfPrintCallback() override = default;

 private:
  TOnPdfPrintFinishedProc FProc;
};

// Tells the browser component whether printing to PDF succeeded (the path is
// the component's own), once.
class TCefCustomPDFPrintCallBack : public TCefPdfPrintCallbackOwn {
 public:
  explicit TCefCustomPDFPrintCallBack(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnPdfPrintFinished(const std::string& aPath, bool aOk) override;

 protected:
  ~TCefCustomPDFPrintCallBack() override = default;

 private:
  TChromiumEventsLink FEvents;
};

// The engine's callback of every TCefPdfPrintCallbackOwn.
void CEF_CALLBACK cef_pdf_print_callback_on_pdf_print_finished(cef_pdf_print_callback_t* self,
                                                               const cef_string_t* path, int ok);

}  // namespace tmx
