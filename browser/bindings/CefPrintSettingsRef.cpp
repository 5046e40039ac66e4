/*
 * Calls through the function tables of the engine's print settings, print dialog callback and
 * print job callback objects. Each instance method passes the wrapped structure back as the first
 * argument, as the C interface expects, and translates at the boundary: int flags to bool, engine
 * strings to std::string, a vector to a count and a pointer. Settings come either from New, which
 * asks the engine for a fresh object, or from UnWrap around a pointer already in hand, and can
 * then be given to the dialog callback's cont.
 */
#include "browser/bindings/CefPrintSettingsRef.h"

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

Ref<ICefPrintSettings> TCefPrintSettingsRef::New() {
  // The create function comes from the engine library, so it must not be reached before the
  // library is loaded; callers have to be ready for a null result.
  if (!CefLibLoaded()) return nullptr;
  return UnWrap(cef_print_settings_create());
}

Ref<ICefPrintSettings> TCefPrintSettingsRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefPrintSettingsRef, ICefPrintSettings>(aData);
}
bool TCefPrintSettingsRef::IsValid() {
  return S()->is_valid(S()) != 0;
}
bool TCefPrintSettingsRef::IsReadOnly() {
  return S()->is_read_only(S()) != 0;
}
void TCefPrintSettingsRef::SetOrientation(bool aLandscape) {
  S()->set_orientation(S(), aLandscape ? 1 : 0);
}
bool TCefPrintSettingsRef::IsLandscape() {
  return S()->is_landscape(S()) != 0;
}
void TCefPrintSettingsRef::SetPrinterPrintableArea(const TCefSize& aPhysicalSizeDeviceUnits,
                                                   const TCefRect& aPrintableAreaDeviceUnits,
                                                   bool aLandscapeNeedsFlip) {
  S()->set_printer_printable_area(S(), &aPhysicalSizeDeviceUnits, &aPrintableAreaDeviceUnits,
                                  aLandscapeNeedsFlip ? 1 : 0);
}
void TCefPrintSettingsRef::SetDeviceName(const std::string& aName) {
  // The temporary string view lives until the end of this statement, so it covers the engine call
  // but nothing after it.
  S()->set_device_name(S(), CefStringView(aName));
}
std::string TCefPrintSettingsRef::GetDeviceName() {
  return CefStringFreeAndGet(S()->get_device_name(S()));
}
void TCefPrintSettingsRef::SetDpi(int aDpi) {
  S()->set_dpi(S(), aDpi);
}
int TCefPrintSettingsRef::GetDpi() {
  return S()->get_dpi(S());
}
void TCefPrintSettingsRef::SetPageRanges(const TCefRangeArray& aRanges) {
  // An empty list goes out as count 0 with a null pointer, so the engine is not given the data
  // pointer of an empty vector.
  S()->set_page_ranges(S(), aRanges.size(), aRanges.empty() ? nullptr : aRanges.data());
}
std::size_t TCefPrintSettingsRef::GetPageRangesCount() {
  return S()->get_page_ranges_count(S());
}
void TCefPrintSettingsRef::GetPageRanges(TCefRangeArray& aRanges) {
  // The array is sized first because the engine writes into memory the caller supplies; whatever
  // the caller had in it is discarded.
  aRanges.assign(GetPageRangesCount(), TCefRange{});
  if (aRanges.empty()) return;
  // count goes in as the capacity and comes back as the number filled: with room for 3 and 2
  // filled, the array is cut to 2.
  std::size_t count = aRanges.size();
  S()->get_page_ranges(S(), &count, aRanges.data());
  // Ranges the engine did not fill are not ranges of the settings.
  if (count < aRanges.size()) aRanges.resize(count);
}
void TCefPrintSettingsRef::SetSelectionOnly(bool aSelectionOnly) {
  S()->set_selection_only(S(), aSelectionOnly ? 1 : 0);
}
bool TCefPrintSettingsRef::IsSelectionOnly() {
  return S()->is_selection_only(S()) != 0;
}
void TCefPrintSettingsRef::SetCollate(bool aCollate) {
  S()->set_collate(S(), aCollate ? 1 : 0);
}
bool TCefPrintSettingsRef::WillCollate() {
  return S()->will_collate(S()) != 0;
}
void TCefPrintSettingsRef::SetColorModel(TCefColorModel aModel) {
  S()->set_color_model(S(), aModel);
}
TCefColorModel TCefPrintSettingsRef::GetColorModel() {
  return S()->get_color_model(S());
}
void TCefPrintSettingsRef::SetCopies(int aCopies) {
  S()->set_copies(S(), aCopies);
}
int TCefPrintSettingsRef::GetCopies() {
  return S()->get_copies(S());
}
void TCefPrintSettingsRef::SetDuplexMode(int aMode) {
  S()->set_duplex_mode(S(), static_cast<cef_duplex_mode_t>(aMode));
}
int TCefPrintSettingsRef::GetDuplexMode() {
  return S()->get_duplex_mode(S());
}

Ref<ICefPrintDialogCallback> TCefPrintDialogCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefPrintDialogCallbackRef, ICefPrintDialogCallback>(aData);
}
void TCefPrintDialogCallbackRef::cont(const Ref<ICefPrintSettings>& aSettings) {
  S()->cont(S(), static_cast<cef_print_settings_t*>(CefGetData(aSettings)));
}
void TCefPrintDialogCallbackRef::cancel() {
  S()->cancel(S());
}

Ref<ICefPrintJobCallback> TCefPrintJobCallbackRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefPrintJobCallbackRef, ICefPrintJobCallback>(aData);
}
void TCefPrintJobCallbackRef::cont() {
  S()->cont(S());
}

}  // namespace tmx
