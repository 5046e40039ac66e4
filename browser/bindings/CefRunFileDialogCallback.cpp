/*
 * Tells the program which paths were chosen when a file dialog closes: the C function finds the
 * object behind self, copies the engine's list and calls OnFileDialogDismissed, which the fast
 * form passes to its closure.
 */
#include "browser/bindings/CefRunFileDialogCallback.h"

#include "browser/bindings/CefStringList.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "platform/classes/Classes.h"

namespace tmx {

// The structure must be the counted base plus exactly one pointer, the slot filled by the
// constructor; any other layout stops the build.
static_assert(sizeof(cef_run_file_dialog_callback_t) == sizeof(cef_base_ref_counted_t) + sizeof(void*));

namespace {

constexpr const char* kDismissedName = "cef_run_file_dialog_callback_on_file_dialog_dismissed";

void DeliverFilePaths(TCefRunFileDialogCallbackOwn& aCallback, cef_string_list_t aFilePaths) {
  TStringList paths;
  // A null list counts as no paths: the callback is still called, with an empty list.
  if (aFilePaths != nullptr) {
    const Ref<ICefStringList> engineList = MakeRef<TCefStringListRef>(aFilePaths);
    engineList->CopyToStrings(&paths);
  }
  aCallback.OnFileDialogDismissed(&paths);
}

}  // namespace

void CEF_CALLBACK cef_run_file_dialog_callback_on_file_dialog_dismissed(cef_run_file_dialog_callback_t* self,
                                                                        cef_string_list_t file_paths) {
  GuardEngineCallback(kDismissedName, [&] {
    auto* callback = dynamic_cast<TCefRunFileDialogCallbackOwn*>(CefGetObject(self));
    if (callback == nullptr) return;
    try {
      DeliverFilePaths(*callback, file_paths);
    } catch (const Exception& e) {
      // The handler's answer decides: true sends the exception on to the outer guard, false ends
      // it here.
      if (CustomExceptionHandler(kDismissedName, e)) throw;
    }
  });
}

TCefRunFileDialogCallbackOwn::TCefRunFileDialogCallbackOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_run_file_dialog_callback_t)) {
  DataAs<cef_run_file_dialog_callback_t>()->on_file_dialog_dismissed =
      cef_run_file_dialog_callback_on_file_dialog_dismissed;
}

void TCefRunFileDialogCallbackOwn::OnFileDialogDismissed(TStrings* aFilePaths) {
  (void)aFilePaths;
}

void TCefFastRunFileDialogCallback::OnFileDialogDismissed(TStrings* aFilePaths) {
  // An object made with an empty closure ignores the dismissal.
  if (FCallback) FCallback(aFilePaths);
}

}  // namespace tmx
