// Wrappers of the engine's print settings and of the continuations of the
// print dialog and the print job.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefHandlerInterfaces.h"

namespace tmx {

// Three thin, reference-counted views over engine objects: print settings, the print dialog's
// continuation and the print job's continuation. The pointer given to a constructor is kept by
// TCefBaseRefCountedRef, and the private S() casts it to the matching C structure for each call,
// so the classes add no state of their own and a setting read back comes from the engine. UnWrap
// leads from a raw engine pointer to an interface reference.
class TCefPrintSettingsRef : public TCefBaseRefCountedRef, public ICefPrintSettings {
 public:
  explicit TCefPrintSettingsRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefPrintSettings> UnWrap(void* aData);
  // New print settings of the engine; nil when the library is not loaded.
  static Ref<ICefPrintSettings> New();
  bool IsValid() override;
  bool IsReadOnly() override;
  void SetOrientation(bool aLandscape) override;
  bool IsLandscape() override;
  void SetPrinterPrintableArea(const TCefSize& aPhysicalSizeDeviceUnits,
                               const TCefRect& aPrintableAreaDeviceUnits, bool aLandscapeNeedsFlip) override;
  void SetDeviceName(const std::string& aName) override;
  std::string GetDeviceName() override;
  void SetDpi(int aDpi) override;
  int GetDpi() override;
  void SetPageRanges(const TCefRangeArray& aRanges) override;
  std::size_t GetPageRangesCount() override;
  // Replaces the contents of aRanges; it comes back empty when the settings have no ranges.
  void GetPageRanges(TCefRangeArray& aRanges) override;
  void SetSelectionOnly(bool aSelectionOnly) override;
  bool IsSelectionOnly() override;
  void SetCollate(bool aCollate) override;
  bool WillCollate() override;
  void SetColorModel(TCefColorModel aModel) override;
  TCefColorModel GetColorModel() override;
  void SetCopies(int aCopies) override;
  int GetCopies() override;
  void SetDuplexMode(int aMode) override;
  int GetDuplexMode() override;

 protected:
  ~TCefPrintSettingsRef() override = default;

 private:
  // The cast is unchecked, so the void pointer given to the constructor has to be a
  // cef_print_settings_t. The S() of the other two classes relies on the same rule for its own
  // structure.
  cef_print_settings_t* S() const { return DataAs<cef_print_settings_t>(); }
};

class TCefPrintDialogCallbackRef : public TCefBaseRefCountedRef, public ICefPrintDialogCallback {
 public:
  explicit TCefPrintDialogCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefPrintDialogCallback> UnWrap(void* aData);
  // Goes on with the print dialog using aSettings, whose engine structure is taken out and passed
  // along.
  void cont(const Ref<ICefPrintSettings>& aSettings) override;
  void cancel() override;

 protected:
  ~TCefPrintDialogCallbackRef() override = default;

 private:
  cef_print_dialog_callback_t* S() const { return DataAs<cef_print_dialog_callback_t>(); }
};

class TCefPrintJobCallbackRef : public TCefBaseRefCountedRef, public ICefPrintJobCallback {
 public:
  explicit TCefPrintJobCallbackRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefPrintJobCallback> UnWrap(void* aData);
  void cont() override;

 protected:
  ~TCefPrintJobCallbackRef() override = default;

 private:
  cef_print_job_callback_t* S() const { return DataAs<cef_print_job_callback_t>(); }
};

}  // namespace tmx
