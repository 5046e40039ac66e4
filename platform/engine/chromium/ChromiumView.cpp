#include "platform/engine/chromium/ChromiumView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

namespace tmx::engine::chromium {

namespace {

const char* ButtonName(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton: return "left";
    case Qt::RightButton: return "right";
    case Qt::MiddleButton: return "middle";
    default: return "none";
  }
}

// The protocol's modifier bits: Alt 1, Ctrl 2, Meta 4, Shift 8.
int ModifiersOf(Qt::KeyboardModifiers m) {
  return (m & Qt::AltModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::MetaModifier ? 4 : 0) |
         (m & Qt::ShiftModifier ? 8 : 0);
}

// The DOM key name and Windows key code of the keys that type no text.
struct NamedKey {
  int qt;
  const char* name;
  int code;
};
constexpr NamedKey kNamedKeys[] = {
    {Qt::Key_Return, "Enter", 13},    {Qt::Key_Enter, "Enter", 13},      {Qt::Key_Backspace, "Backspace", 8},
    {Qt::Key_Tab, "Tab", 9},          {Qt::Key_Escape, "Escape", 27},    {Qt::Key_Delete, "Delete", 46},
    {Qt::Key_Left, "ArrowLeft", 37},  {Qt::Key_Up, "ArrowUp", 38},       {Qt::Key_Right, "ArrowRight", 39},
    {Qt::Key_Down, "ArrowDown", 40},  {Qt::Key_Home, "Home", 36},        {Qt::Key_End, "End", 35},
    {Qt::Key_PageUp, "PageUp", 33},   {Qt::Key_PageDown, "PageDown", 34}, {Qt::Key_Shift, "Shift", 16},
    {Qt::Key_Control, "Control", 17}, {Qt::Key_Alt, "Alt", 18},
};

const NamedKey* NamedKeyOf(int key) {
  for (const auto& k : kNamedKeys)
    if (k.qt == key) return &k;
  return nullptr;
}

}  // namespace

ChromiumView::ChromiumView(QWidget* parent, PageLink& page) : QWidget(parent), page_(&page) {
  setFocusPolicy(Qt::StrongFocus);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void ChromiumView::ShowFrame(const nlohmann::json& params) {
  const std::string data = params.value("data", std::string());
  QImage image = QImage::fromData(QByteArray::fromBase64(QByteArray::fromStdString(data)), "JPEG");
  const nlohmann::json meta = params.value("metadata", nlohmann::json::object());
  if (!image.isNull()) {
    frame_ = std::move(image);
    offset_top_ = meta.value("offsetTop", 0.0);
    device_width_ = meta.value("deviceWidth", 0.0);
    device_height_ = meta.value("deviceHeight", 0.0);
    update();
  }
  if (page_) page_->AckFrame(params.value("sessionId", 0));
}

void ChromiumView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::white);
  if (frame_.isNull()) return;
  // The frame covers the page's device area below its top offset, in the page's own pixels.
  const double w = device_width_ > 0 ? device_width_ : frame_.width();
  const double h = device_height_ > 0 ? device_height_ : frame_.height();
  const double sx = width() / w, sy = height() / (h + offset_top_);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.drawImage(QRectF(0, offset_top_ * sy, w * sx, h * sy), frame_);
}

void ChromiumView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (page_) page_->SendViewport(width(), height());
}

QPointF ChromiumView::PagePoint(QPointF p) const {
  const double w = device_width_ > 0 ? device_width_ : width();
  const double h = device_height_ > 0 ? device_height_ + offset_top_ : height();
  return {p.x() * w / std::max(1, width()), p.y() * h / std::max(1, height()) - offset_top_};
}

void ChromiumView::SendMouse(const char* type, QMouseEvent* event, int click_count) {
  if (!page_) return;
  const QPointF at = PagePoint(event->position());
  page_->SendInput("Input.dispatchMouseEvent", {{"type", type},
                                                {"x", at.x()},
                                                {"y", at.y()},
                                                {"button", ButtonName(event->button())},
                                                {"buttons", static_cast<int>(event->buttons())},
                                                {"clickCount", click_count},
                                                {"modifiers", ModifiersOf(event->modifiers())}});
}

void ChromiumView::mousePressEvent(QMouseEvent* event) {
  setFocus();
  SendMouse("mousePressed", event, 1);
}
void ChromiumView::mouseReleaseEvent(QMouseEvent* event) {
  SendMouse("mouseReleased", event, 1);
}
void ChromiumView::mouseMoveEvent(QMouseEvent* event) {
  SendMouse("mouseMoved", event, 0);
}

void ChromiumView::wheelEvent(QWheelEvent* event) {
  if (!page_) return;
  const QPointF at = PagePoint(event->position());
  page_->SendInput("Input.dispatchMouseEvent", {{"type", "mouseWheel"},
                                                {"x", at.x()},
                                                {"y", at.y()},
                                                {"deltaX", -event->angleDelta().x()},
                                                {"deltaY", -event->angleDelta().y()},
                                                {"modifiers", ModifiersOf(event->modifiers())}});
}

void ChromiumView::keyPressEvent(QKeyEvent* event) {
  if (!page_ || page_->KeyBeforePage(*event)) return;
  const int modifiers = ModifiersOf(event->modifiers());
  if (const NamedKey* key = NamedKeyOf(event->key())) {
    nlohmann::json params = {{"type", "rawKeyDown"},
                             {"key", key->name},
                             {"windowsVirtualKeyCode", key->code},
                             {"modifiers", modifiers}};
    page_->SendInput("Input.dispatchKeyEvent", params);
    if (key->code == 13) page_->SendInput("Input.dispatchKeyEvent", {{"type", "char"}, {"text", "\r"}});
    return;
  }
  const std::string text = event->text().toStdString();
  if (text.empty()) return;
  // Text the keyboard composed (accents through dead keys among them) is typed as it stands.
  page_->SendInput("Input.dispatchKeyEvent",
                   {{"type", "keyDown"}, {"text", text}, {"key", text}, {"modifiers", modifiers}});
}

void ChromiumView::keyReleaseEvent(QKeyEvent* event) {
  if (!page_ || page_->KeyBeforePage(*event)) return;
  const NamedKey* key = NamedKeyOf(event->key());
  const std::string text = event->text().toStdString();
  if (!key && text.empty()) return;
  page_->SendInput("Input.dispatchKeyEvent",
                   {{"type", "keyUp"},
                    {"key", key ? key->name : text},
                    {"windowsVirtualKeyCode", key ? key->code : 0},
                    {"modifiers", ModifiersOf(event->modifiers())}});
}

}  // namespace tmx::engine::chromium
