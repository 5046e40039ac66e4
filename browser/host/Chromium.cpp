// TChromium: the browser component with the parts that need widgets.
#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "browser/host/ChromiumCore.h"

namespace tmx {

namespace {

// Gives the browser component its widget side: it finds the form around the component, creates the
// browser or its DevTools inside a host widget, moves and resizes that form, and copies the view
// into a bitmap. Window handles here are QWidget pointers cast to integers. Creation and DevTools
// calls work out handle and rectangle, then go on to TChromiumCore. The form methods start from
// GetParentForm and do nothing without a form; the two snapshot methods start from BrowserWidget
// and answer false without a view.
constexpr int kMinClientSize = 100;

TRect ClientRectOf(const QWidget* aWidget) {
  return TRect{0, 0, aWidget->width(), aWidget->height()};
}

QRect VirtualDesktop() {
  QScreen* screen = QGuiApplication::primaryScreen();
  return screen != nullptr ? screen->virtualGeometry() : QRect();
}

// Appends the lowest aBytes bytes, least significant first, whatever the machine's byte order: 54
// in 4 bytes becomes 36 00 00 00 (hex).
void PutLE(std::vector<unsigned char>& aOut, std::uint32_t aValue, int aBytes) {
  for (int i = 0; i < aBytes; ++i) aOut.push_back(static_cast<unsigned char>(aValue >> (8 * i)));
}

// File header (14 bytes) and info header (40 bytes) of a 32-bit bottom-up
// bitmap without compression.
std::vector<unsigned char> BitmapHeaders(int aWidth, int aHeight) {
  // Rows of 4-byte pixels need no padding, so the size is exact: 100 by 50 gives 20000, and a file
  // size of 20054.
  const std::uint32_t pixels = static_cast<std::uint32_t>(aWidth) * static_cast<std::uint32_t>(aHeight) * 4;
  std::vector<unsigned char> out{'B', 'M'};
  PutLE(out, 54 + pixels, 4);
  PutLE(out, 0, 4);
  PutLE(out, 54, 4);
  PutLE(out, 40, 4);
  PutLE(out, static_cast<std::uint32_t>(aWidth), 4);
  // A positive height means rows stored bottom-up, so SaveAsBitmapStream has to write the last
  // scan line first.
  PutLE(out, static_cast<std::uint32_t>(aHeight), 4);
  PutLE(out, 1, 2);
  PutLE(out, 32, 2);
  PutLE(out, 0, 4);
  PutLE(out, pixels, 4);
  // 38 bytes are written so far; these 16 complete the 54 given above as the offset of the pixels.
  out.resize(out.size() + 16, 0);  // resolution and palette: none
  return out;
}

// A coordinate clamped to the desktop: never below its start (nor below 0)
// and never so far that the form leaves it.
int ClampToDesktop(int aValue, int aDesktopStart, int aDesktopSize, int aFormSize) {
  // On a desktop starting at 0 and 1920 wide, a form 800 wide asked to go to 1500 lands at 1120,
  // and one asked to go to -30 lands at 0.
  return std::min(std::max(aValue, std::max(aDesktopStart, 0)), aDesktopSize - aFormSize);
}

}  // namespace

TChromium::TChromium(TComponent* AOwner) : TChromiumCore(AOwner) {}

QWidget* TChromium::GetParentForm() const {
  // The nearest owner that is a widget decides; the form stored by SetParentForm counts only when
  // no owner is one.
  for (TComponent* owner = Owner(); owner != nullptr; owner = owner->Owner())
    if (auto* widget = dynamic_cast<QWidget*>(owner)) return widget->window();
  return FParentForm.data();
}

void TChromium::SetParentForm(QWidget* aForm) {
  FParentForm = aForm != nullptr ? aForm->window() : nullptr;
}

TCefWindowHandle TChromium::GetParentFormHandle() const {
  if (QWidget* form = GetParentForm()) return reinterpret_cast<TCefWindowHandle>(form);
  if (QWidget* active = QApplication::activeWindow()) return reinterpret_cast<TCefWindowHandle>(active);
  return 0;
}

bool TChromium::CreateBrowser(QWidget* aBrowserParent, const std::string& aWindowName,
                              const Ref<ICefRequestContext>& aContext,
                              const Ref<ICefDictionaryValue>& aExtraInfo) {
  if (aBrowserParent != nullptr) {
    // The first host widget also sets the form, but one set earlier is kept.
    if (FParentForm == nullptr) SetParentForm(aBrowserParent);
    return TChromiumCore::CreateBrowser(reinterpret_cast<TCefWindowHandle>(aBrowserParent),
                                        ClientRectOf(aBrowserParent), aWindowName, aContext, aExtraInfo,
                                        false);
  }
  return TChromiumCore::CreateBrowser(0, TRect{}, aWindowName, aContext, aExtraInfo, false);
}

void TChromium::InitializeDevToolsWindowInfo(QWidget* aDevTools) {
  if (aDevTools != nullptr) {
    DefaultInitializeDevToolsWindowInfo(reinterpret_cast<TCefWindowHandle>(aDevTools),
                                        ClientRectOf(aDevTools), aDevTools->objectName().toStdString());
  } else {
    DefaultInitializeDevToolsWindowInfo(0, TRect{}, "");
  }
}

void TChromium::ShowDevTools(TCefPoint aInspectElementAt, QWidget* aDevTools) {
  if (!Initialized()) return;
  InitializeDevToolsWindowInfo(aDevTools);
  TCefWindowInfo info = CefDevWindowInfo();
  TChromiumCore::ShowDevTools(aInspectElementAt, &info);
}

// The DevTools view leaves its host widget before the engine closes it.
void TChromium::CloseDevTools(QWidget* aDevTools) {
  if (!Initialized()) return;
  if (aDevTools != nullptr) {
    const auto children = aDevTools->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Qt deletes children with their parent, so a detached view no longer depends on the host's
    // lifetime. Only the first direct child is detached.
    if (!children.isEmpty()) children.first()->setParent(nullptr);
  }
  TChromiumCore::CloseDevTools();
}

void TChromium::MoveFormTo(int x, int y) {
  QWidget* form = GetParentForm();
  if (form == nullptr) return;
  const QRect desktop = VirtualDesktop();
  // The frame's size is used, so the title bar and borders count towards the form's extent.
  form->move(ClampToDesktop(x, desktop.left(), desktop.width(), form->frameGeometry().width()),
             ClampToDesktop(y, desktop.top(), desktop.height(), form->frameGeometry().height()));
}

void TChromium::MoveFormBy(int dx, int dy) {
  if (QWidget* form = GetParentForm()) MoveFormTo(form->x() + dx, form->y() + dy);
}

void TChromium::SetFormLeftTo(int x) {
  if (QWidget* form = GetParentForm()) MoveFormTo(x, form->y());
}

void TChromium::SetFormTopTo(int y) {
  if (QWidget* form = GetParentForm()) MoveFormTo(form->x(), y);
}

void TChromium::ResizeFormWidthTo(int x) {
  // A width of 40 is raised to 100; the height stays as it is.
  if (QWidget* form = GetParentForm()) form->resize(std::max(x, kMinClientSize), form->height());
}

void TChromium::ResizeFormHeightTo(int y) {
  if (QWidget* form = GetParentForm()) form->resize(form->width(), std::max(y, kMinClientSize));
}

QWidget* TChromium::BrowserWidget() const {
  return IsOSR() ? nullptr : WidgetOfHandle(WindowHandle());
}

bool TChromiumCore::SetNewBrowserParent(TCefWindowHandle aNewParentHwnd) {
  QWidget* view = WidgetOfHandle(WindowHandle());
  QWidget* parent = WidgetOfHandle(aNewParentHwnd);
  if (view == nullptr || parent == nullptr) return false;
  view->setParent(parent);
  view->setGeometry(parent->rect());
  // setParent hides a widget, so the view must be shown again.
  view->show();
  return view->parentWidget() == parent;
}

bool TChromium::SaveAsBitmapStream(TStream* aStream) const {
  QWidget* view = BrowserWidget();
  if (aStream == nullptr || view == nullptr || view->width() <= 0 || view->height() <= 0) return false;
  // ARGB32 matches the 32 bits per pixel in the headers. On a scaled display the grabbed image can
  // have more pixels than the view, so the headers take the image's size.
  const QImage image = view->grab(view->rect()).toImage().convertToFormat(QImage::Format_ARGB32);
  if (image.isNull()) return false;
  const std::vector<unsigned char> headers = BitmapHeaders(image.width(), image.height());
  aStream->SetPosition(0);
  aStream->WriteBuffer(headers.data(), static_cast<std::int64_t>(headers.size()));
  for (int y = image.height() - 1; y >= 0; --y)
    aStream->WriteBuffer(image.constScanLine(y), image.width() * 4);
  aStream->SetPosition(0);
  return true;
}

bool TChromium::TakeSnapshot(QPixmap* aBitmap) const {
  QWidget* view = BrowserWidget();
  if (aBitmap == nullptr || view == nullptr || view->width() <= 0 || view->height() <= 0) return false;
  *aBitmap = view->grab(view->rect());
  // On failure the caller's pixmap has already been replaced by the null one.
  return !aBitmap->isNull();
}

}  // namespace tmx
