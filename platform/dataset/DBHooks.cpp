/*
 * Stores each process-wide hook in a function-local static, which its getter and setter share
 * through one slot function, so a hook set during another file's static initialization already
 * finds its storage constructed. Setting a hook replaces the former one, without locking.
 */
#include "platform/dataset/DBHooks.h"

#include <utility>

namespace tmx {

namespace {

TDBScreen*& ScreenSlot() {
  static TDBScreen* screen = nullptr;
  return screen;
}

TLoginDialogProc& LoginSlot() {
  static TLoginDialogProc proc;
  return proc;
}

TDataSetExceptionHandler& HandlerSlot() {
  static TDataSetExceptionHandler handler;
  return handler;
}

}  // namespace

TDBScreen* DBScreen() {
  return ScreenSlot();
}

void SetDBScreen(TDBScreen* value) {
  ScreenSlot() = value;
}

const TLoginDialogProc& LoginDialogProc() {
  return LoginSlot();
}

void SetLoginDialogProc(TLoginDialogProc value) {
  LoginSlot() = std::move(value);
}

const TDataSetExceptionHandler& DataSetExceptionHandler() {
  return HandlerSlot();
}

void SetDataSetExceptionHandler(TDataSetExceptionHandler value) {
  HandlerSlot() = std::move(value);
}

void HandleDataSetException(TDataSet* dataSet) {
  const TDataSetExceptionHandler& handler = HandlerSlot();
  // A bare throw needs an exception in flight; outside a catch block it would end in
  // std::terminate.
  if (!handler) throw;
  handler(dataSet, std::current_exception());
}

}  // namespace tmx
