/*
 * Tells the program that printing to PDF has finished. The engine calls the C function set by the
 * constructor, which finds the program object and calls its virtual OnPdfPrintFinished with the
 * path and result as C++ values. From there a closure or the browser component's event takes over.
 */
#include "browser/bindings/CefPdfPrintCallback.h"

#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

static_assert(sizeof(cef_pdf_print_callback_t) == sizeof(cef_base_ref_counted_t) + sizeof(void*));

void CEF_CALLBACK cef_pdf_print_callback_on_pdf_print_finished(cef_pdf_print_callback_t* self,
                                                               const cef_string_t* path, int ok) {
  GuardEngineCallback("cef_pdf_print_callback_on_pdf_print_finished", [&] {
    // When no program object of this type stands behind self, the notice is dropped.
    if (auto* callback = dynamic_cast<TCefPdfPrintCallbackOwn*>(CefGetObject(self)))
      callback->OnPdfPrintFinished(CefString(path), ok != 0);
  });
}

TCefPdfPrintCallbackOwn::TCefPdfPrintCallbackOwn() : TCefBaseRefCountedOwn(sizeof(cef_pdf_print_callback_t)) {
  DataAs<cef_pdf_print_callback_t>()->on_pdf_print_finished = cef_pdf_print_callback_on_pdf_print_finished;
}

void TCefFastPdfPrintCallback::OnPdfPrintFinished(const std::string& aPath, bool aOk) {
  // The closure may be empty; the end of the print then passes without notice.
  if (FProc) FProc(aPath, aOk);
}

void TCefCustomPDFPrintCallBack::OnPdfPrintFinished(const std::string& aPath, bool aOk) {
  (void)aPath;
  // The component's event takes only the result, so the path goes no further than here.
  FEvents.Report("TCefCustomPDFPrintCallBack.OnPdfPrintFinished", true,
                 [&](IChromiumEvents& aEvents) { aEvents.doPdfPrintFinished(aOk); });
}

}  // namespace tmx
