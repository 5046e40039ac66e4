// What a windowless browser needs from the program: its size, visibility, focus and input passed on to
// the browser's host, and drag and drop between the system and the page over the program's window.
// A drag of the system over the window reaches the page through the drop target (the drag-and-drop
// manager's four events); a drag the page starts is copied on the engine's UI thread and run in the
// system's drag loop later, on the GUI thread, by the component's start-dragging message.
#include <QApplication>
#include <QCursor>
#include <QPoint>
#include <QWidget>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefFileChecks.h"
#include "browser/host/ChromiumCore.h"

namespace tmx {

// ---------------------------------------------------------------------------
// Forwarding to the browser's host

void TChromiumCore::WasResized() {
  // Host() is asked afresh here and in each forwarder below, and the reference is held for the
  // length of the call. Without a host the call is dropped, so one that comes before the browser
  // exists or after it has gone does nothing.
  if (Ref<ICefBrowserHost> host = Host()) host->WasResized();
}

void TChromiumCore::WasHidden(bool hidden) {
  if (Ref<ICefBrowserHost> host = Host()) host->WasHidden(hidden);
}

void TChromiumCore::NotifyScreenInfoChanged() {
  if (Ref<ICefBrowserHost> host = Host()) host->NotifyScreenInfoChanged();
}

void TChromiumCore::SendExternalBeginFrame() {
  if (Ref<ICefBrowserHost> host = Host()) host->SendExternalBeginFrame();
}

void TChromiumCore::SendKeyEvent(const TCefKeyEvent* event) {
  if (Ref<ICefBrowserHost> host = Host()) host->SendKeyEvent(event);
}

void TChromiumCore::SendMouseClickEvent(const TCefMouseEvent* event, TCefMouseButtonType type, bool mouseUp,
                                        int clickCount) {
  if (Ref<ICefBrowserHost> host = Host()) host->SendMouseClickEvent(event, type, mouseUp, clickCount);
}

void TChromiumCore::SendMouseMoveEvent(const TCefMouseEvent* event, bool mouseLeave) {
  if (Ref<ICefBrowserHost> host = Host()) host->SendMouseMoveEvent(event, mouseLeave);
}

void TChromiumCore::SendMouseWheelEvent(const TCefMouseEvent* event, int deltaX, int deltaY) {
  if (Ref<ICefBrowserHost> host = Host()) host->SendMouseWheelEvent(event, deltaX, deltaY);
}

void TChromiumCore::SendTouchEvent(const TCefTouchEvent* event) {
  if (Ref<ICefBrowserHost> host = Host()) host->SendTouchEvent(event);
}

void TChromiumCore::SendCaptureLostEvent() {
  if (Ref<ICefBrowserHost> host = Host()) host->SendCaptureLostEvent();
}

void TChromiumCore::SetFocus(bool focus) {
  if (Ref<ICefBrowserHost> host = Host()) host->SetFocus(focus);
}

void TChromiumCore::SetAccessibilityState(TCefState accessibilityState) {
  if (Ref<ICefBrowserHost> host = Host()) host->SetAccessibilityState(accessibilityState);
}

void TChromiumCore::IMESetComposition(const std::string& text, const std::vector<TCefCompositionUnderline>& underlines,
                                      const TCefRange* replacement_range, const TCefRange* selection_range) {
  if (Ref<ICefBrowserHost> host = Host())
    host->IMESetComposition(text, underlines, replacement_range, selection_range);
}

void TChromiumCore::IMECommitText(const std::string& text, const TCefRange* replacement_range,
                                  int relative_cursor_pos) {
  if (Ref<ICefBrowserHost> host = Host()) host->IMECommitText(text, replacement_range, relative_cursor_pos);
}

void TChromiumCore::IMEFinishComposingText(bool keep_selection) {
  if (Ref<ICefBrowserHost> host = Host()) host->IMEFinishComposingText(keep_selection);
}

void TChromiumCore::IMECancelComposition() {
  if (Ref<ICefBrowserHost> host = Host()) host->IMECancelComposition();
}

void TChromiumCore::DragTargetDragEnter(const Ref<ICefDragData>& dragData, const TCefMouseEvent* event,
                                        std::uint32_t allowedOps) {
  if (Ref<ICefBrowserHost> host = Host()) host->DragTargetDragEnter(dragData, event, allowedOps);
}

void TChromiumCore::DragTargetDragOver(const TCefMouseEvent* event, std::uint32_t allowedOps) {
  if (Ref<ICefBrowserHost> host = Host()) host->DragTargetDragOver(event, allowedOps);
}

void TChromiumCore::DragTargetDragLeave() {
  if (Ref<ICefBrowserHost> host = Host()) host->DragTargetDragLeave();
}

void TChromiumCore::DragTargetDrop(const TCefMouseEvent* event) {
  if (Ref<ICefBrowserHost> host = Host()) host->DragTargetDrop(event);
}

void TChromiumCore::DragSourceEndedAt(int x, int y, std::uint32_t op) {
  if (Ref<ICefBrowserHost> host = Host()) host->DragSourceEndedAt(x, y, op);
}

void TChromiumCore::DragSourceSystemDragEnded() {
  if (Ref<ICefBrowserHost> host = Host()) host->DragSourceSystemDragEnded();
}

void TChromiumCore::SimulateMouseWheel(int aDeltaX, int aDeltaY) {
  const TCefMouseEvent event{0, 0, EVENTFLAG_NONE};
  SendMouseWheelEvent(&event, aDeltaX, aDeltaY);
}

// ---------------------------------------------------------------------------
// The bridge over the program's window

void TChromiumCore::InitializeDragAndDrop(TCefWindowHandle aDropTargetWnd) {
  // Only a windowless browser has the bridge, and it is built once: an existing manager or a set
  // flag ends the call, so the handlers and the target are not set up twice.
  if (!FIsOSR || FDragAndDropInitialized || FDragDropManager || aDropTargetWnd == 0) return;
  CefGuarded("TChromiumCore.InitializeDragAndDrop", [&] {
    QWidget* window = WidgetOfHandle(aDropTargetWnd);
    FDropTargetWnd = aDropTargetWnd;
    FDropTargetWidget = window;
    FDragDropManager = std::make_unique<TCEFDragAndDropMgr>();
    FDragDropManager->DragSource = window;
    // The handlers hold this without ownership, so the manager must not outlive the component.
    // They drop the sender and pass the effect by reference, which is how the page's answer gets
    // back to the system.
    FDragDropManager->OnDragEnter = [this](TCEFDragAndDropMgr*, const Ref<ICefDragData>& aDragData, int aKeyState,
                                           TPointL aPt, std::uint32_t& aEffect) {
      DragDropManager_OnDragEnter(aDragData, aKeyState, aPt, aEffect);
    };
    FDragDropManager->OnDragOver = [this](TCEFDragAndDropMgr*, int aKeyState, TPointL aPt, std::uint32_t& aEffect) {
      DragDropManager_OnDragOver(aKeyState, aPt, aEffect);
    };
    FDragDropManager->OnDragLeave = [this](TCEFDragAndDropMgr*) { DragDropManager_OnDragLeave(); };
    FDragDropManager->OnDrop = [this](TCEFDragAndDropMgr*, int aKeyState, TPointL aPt, std::uint32_t& aEffect) {
      DragDropManager_OnDrop(aKeyState, aPt, aEffect);
    };
    // A window this program does not know (or one already gone) takes no registration.
    RegisterDragDrop(window, MakeRef<TOLEDropTarget>(FDragDropManager.get()));
    FDragAndDropInitialized = true;
  });
}

void TChromiumCore::ShutdownDragAndDrop() {
  if (!FDragAndDropInitialized || FDropTargetWnd == 0) return;
  CefGuarded("TChromiumCore.ShutdownDragAndDrop", [&] {
    // A window that is gone gives null here, which RevokeDragDrop answers with false; the flag is
    // cleared all the same, so page-started drags are no longer taken over.
    RevokeDragDrop(DropTargetWidget());
    FDragAndDropInitialized = false;
  });
}

QWidget* TChromiumCore::DropTargetWidget() const {
  return FDropTargetWidget.data();
}

void TChromiumCore::DropTargetEvent(int aKeyState, TPointL aPt, std::uint32_t aEffect, TCefMouseEvent& aEvent,
                                    std::uint32_t& aAllowedOps) const {
  // The system's point is in screen coordinates. It is made relative to the window first and
  // scaled to the page's logical units last: with the window's corner at 100,50 the point 300,250
  // becomes 200,200 before scaling. Without a window the screen point is used as it is.
  QPoint at(aPt.x, aPt.y);
  if (QWidget* window = DropTargetWidget()) at = window->mapFromGlobal(at);
  aEvent.x = at.x();
  aEvent.y = at.y();
  aEvent.modifiers = GetCefMouseModifiers(static_cast<std::uint32_t>(aKeyState));
  DropEffectToDragOperation(aEffect, aAllowedOps);
  // The caller must have checked GlobalCEFApp, as ToPage does.
  DeviceToLogical(aEvent, GlobalCEFApp->DeviceScaleFactor());
}

// The system is told what the page last said it would do with the drag (nothing until it says).
void TChromiumCore::AnswerDropEffect(std::uint32_t& aEffect) const {
  DragOperationToDropEffect(FDragOperations, aEffect);
}

void TChromiumCore::ToPage(int aKeyState, TPointL aPt, std::uint32_t& aEffect,
                           const std::function<void(const TCefMouseEvent*, std::uint32_t)>& aSend) {
  if (GlobalCEFApp == nullptr) return;
  TCefMouseEvent event{};
  std::uint32_t allowed = DRAG_OPERATION_NONE;
  // aEffect comes in as the effects the source allows and leaves as the page's answer, so it is
  // converted to allowed before AnswerDropEffect overwrites it.
  DropTargetEvent(aKeyState, aPt, aEffect, event, allowed);
  aSend(&event, allowed);
  // The page answers through doOnUpdateDragCursor in its own time, so this may still be the answer
  // to an earlier move.
  AnswerDropEffect(aEffect);
}

void TChromiumCore::DragDropManager_OnDragEnter(const Ref<ICefDragData>& aDragData, int aKeyState, TPointL aPt,
                                                std::uint32_t& aEffect) {
  ToPage(aKeyState, aPt, aEffect, [&](const TCefMouseEvent* aEvent, std::uint32_t aAllowed) {
    // The page must hear of the entry before any move; the move that follows gives it the position
    // at once, without waiting for the pointer to travel.
    DragTargetDragEnter(aDragData, aEvent, aAllowed);
    DragTargetDragOver(aEvent, aAllowed);
  });
}

void TChromiumCore::DragDropManager_OnDragOver(int aKeyState, TPointL aPt, std::uint32_t& aEffect) {
  ToPage(aKeyState, aPt, aEffect,
         [&](const TCefMouseEvent* aEvent, std::uint32_t aAllowed) { DragTargetDragOver(aEvent, aAllowed); });
}

void TChromiumCore::DragDropManager_OnDragLeave() {
  if (GlobalCEFApp != nullptr) DragTargetDragLeave();
}

void TChromiumCore::DragDropManager_OnDrop(int aKeyState, TPointL aPt, std::uint32_t& aEffect) {
  ToPage(aKeyState, aPt, aEffect, [&](const TCefMouseEvent* aEvent, std::uint32_t aAllowed) {
    // A last move puts the page's drop position at the point of release, which may differ from
    // that of the move before.
    DragTargetDragOver(aEvent, aAllowed);
    DragTargetDrop(aEvent);
  });
}

// ---------------------------------------------------------------------------
// A drag the page starts

bool TChromiumCore::doOnStartDragging(const Ref<ICefBrowser>& browser, const Ref<ICefDragData>& dragData,
                                      std::uint32_t allowedOps, int x, int y) {
  bool result = false;
  // The application takes the drag over: the copy waits for the drag loop, which runs on the GUI thread.
  if (FDragAndDropInitialized && FDragDropManager && FDragDropManager->CloneDragData(dragData, allowedOps)) {
    // Set only when the bridge is up and the data was copied. The handler below is called after
    // that, so it can be told whether a drag loop is coming.
    result = true;
    // This only asks for the drag: the engine's UI thread goes back to its work and can answer the
    // page while the drag loop runs.
    SendCompMessage(CEF_STARTDRAGGING);
  }
  if (OnStartDragging) OnStartDragging(this, browser, dragData, allowedOps, x, y, result);
  return result;
}

void TChromiumCore::doOnUpdateDragCursor(const Ref<ICefBrowser>& browser, std::uint32_t operation) {
  // Kept for AnswerDropEffect, which gives it to the system at the next drag event.
  if (FDragAndDropInitialized) FDragOperations = operation;
  if (OnUpdateDragCursor) OnUpdateDragCursor(this, browser, operation);
}

void TChromiumCore::DelayedDragging() {
  QWidget* window = DropTargetWidget();
  // The message arrives later than the request, so the bridge or the window may have gone in
  // between and is tested again.
  if (!FDragAndDropInitialized || window == nullptr || GlobalCEFApp == nullptr) return;
  CefGuarded("TChromiumCore.DelayedDragging", [&] {
    // An answer left from an earlier drag would otherwise be given to the system before the page
    // has judged this one.
    FDragOperations = DRAG_OPERATION_NONE;
    // Returns when the drag is over. Meanwhile the handlers above may run for the same drag, since
    // the pointer can pass over this window, and FDragOperations may change; hence the second
    // reset.
    const std::uint32_t operation = FDragDropManager->StartDragging();
    FDragOperations = DRAG_OPERATION_NONE;
    // The window may have gone while the drag loop ran.
    QPoint at = QCursor::pos();
    if (QWidget* still = DropTargetWidget()) at = still->mapFromGlobal(at);
    DeviceToLogical(at, GlobalCEFApp->DeviceScaleFactor());
    // CEF wants the end position and operation first and the end of the system drag after that.
    // Both are sent for a cancelled drag too, or the page would go on believing that it is
    // dragging.
    DragSourceEndedAt(at.x(), at.y(), operation);
    DragSourceSystemDragEnded();
  });
}

// ---------------------------------------------------------------------------

void TChromium::InitializeDragAndDrop(QWidget* aDropTargetCtrl) {
  // The handle is the widget's address as a number; WidgetOfHandle turns it back only if the
  // application still lists a widget there.
  if (aDropTargetCtrl != nullptr) TChromiumCore::InitializeDragAndDrop(reinterpret_cast<TCefWindowHandle>(aDropTargetCtrl));
}

}  // namespace tmx
