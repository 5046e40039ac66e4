// The engine's windows of a windowed browser as Qt widgets: the browser's
// view and its input widget are found when the browser is created (and at
// each render-view notification), and their events reach the component's
// OnBrowserCompMsg and OnWidgetCompMsg before the widgets see them.
#include <QApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <utility>

#include "browser/host/CefErrorReporting.h"
#include "browser/host/ChromiumCore.h"

namespace tmx {

namespace {

// An event filter that raises a component event for one engine window and
// keeps the event from the window when the handler says so.
class TCompWindowHook : public QObject {
 public:
  TCompWindowHook(QWidget* aWindow, const char* aName, std::function<void(QEvent*, bool&)> aEvent)
      : FWindow(aWindow), FName(aName), FEvent(std::move(aEvent)) {
    FWindow->installEventFilter(this);
  }
  ~TCompWindowHook() override {
    if (FWindow) FWindow->removeEventFilter(this);
  }
  QWidget* Window() const { return FWindow.data(); }

 protected:
  bool eventFilter(QObject* aWatched, QEvent* aEvent) override {
    bool handled = false;
    if (aWatched == FWindow) CefGuarded(FName, [&] { FEvent(aEvent, handled); });
    return handled;
  }

 private:
  QPointer<QWidget> FWindow;
  const char* FName;
  std::function<void(QEvent*, bool&)> FEvent;
};

// Puts a hook on aWindow when the event is assigned; a hook on a window that
// is gone or was replaced comes off.
void HookWindow(std::unique_ptr<QObject>& aStub, QWidget* aWindow, const char* aName,
                const std::function<void(TObject*, QEvent*, bool&)>& aEvent, TObject* aSender) {
  auto* hook = static_cast<TCompWindowHook*>(aStub.get());
  if (hook != nullptr && hook->Window() != aWindow) aStub.reset();
  if (aStub || aWindow == nullptr || !aEvent) return;
  aStub = std::make_unique<TCompWindowHook>(
      aWindow, aName, [aSender, &aEvent](QEvent* e, bool& handled) { aEvent(aSender, e, handled); });
}

}  // namespace

QWidget* TChromiumCore::WidgetOfHandle(TCefWindowHandle aHandle) {
  if (aHandle == 0 || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return nullptr;
  auto* candidate = reinterpret_cast<QWidget*>(aHandle);
  return QApplication::allWidgets().contains(candidate) ? candidate : nullptr;
}

void TChromiumCore::LocateEngineWindows(const Ref<ICefBrowser>& aBrowser) {
  if (!aBrowser || aBrowser->GetIdentifier() != BrowserId()) return;
  Ref<ICefBrowserHost> host = aBrowser->GetHost();
  if (!host) return;
  QWidget* browserWindow = WidgetOfHandle(host->GetWindowHandle());
  QWidget* widgetWindow = browserWindow != nullptr ? browserWindow->focusProxy() : nullptr;
  FBrowserCompHWND = reinterpret_cast<TCefWindowHandle>(browserWindow);
  FWidgetCompHWND = reinterpret_cast<TCefWindowHandle>(widgetWindow);
  FRenderCompHWND = 0;
  HookWindow(FBrowserCompStub, browserWindow, "TChromiumCore.BrowserCompWndProc", OnBrowserCompMsg, this);
  HookWindow(FWidgetCompStub, widgetWindow, "TChromiumCore.WidgetCompWndProc", OnWidgetCompMsg, this);
}

void TChromiumCore::RestoreOldCompWndProc() {
  FBrowserCompStub.reset();
  FWidgetCompStub.reset();
}

}  // namespace tmx
