// Program objects told when a file dialog closes: the callback with an empty
// default, and the form that hands the chosen paths to a closure (made by the
// browser host wrapper's RunFileDialogProc).
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefRunFileDialogCallbackOwn : public TCefBaseRefCountedOwn, public ICefRunFileDialogCallback {
 public:
  TCefRunFileDialogCallbackOwn();
  void OnFileDialogDismissed(TStrings* aFilePaths) override;

 protected:
  ~TCefRunFileDialogCallbackOwn() override = default;
};

class TCefFastRunFileDialogCallback : public TCefRunFileDialogCallbackOwn {
 public:
  explicit TCefFastRunFileDialogCallback(TCefRunFileDialogCallbackProc aCallback)
      : FCallback(std::move(aCallback)) {}
  void OnFileDialogDismissed(TStrings* aFilePaths) override;

 protected:
  ~TCefFastRunFileDialogCallback() override = default;

 private:
  TCefRunFileDialogCallbackProc FCallback;
};

// The engine's callback of every TCefRunFileDialogCallbackOwn. The path list
// is borrowed: it is copied into a list of the program's own for the call.
void CEF_CALLBACK cef_run_file_dialog_callback_on_file_dialog_dismissed(cef_run_file_dialog_callback_t* self,
                                                                        cef_string_list_t file_paths);

}  // namespace tmx
