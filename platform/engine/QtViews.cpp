// The Qt back end's views: every view is a widget (windows top-level widgets, panels plain widgets
// with a box or a stacked "fill" layout, label and menu buttons push buttons, text fields line edits,
// scroll views scroll areas, browser views a widget that holds the browser's view), and the displays
// are Qt's screens. User input comes back through the peer's sink: clicks, edits, focus, resizes and
// the closing of a window.
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedLayout>
#include <QWidget>

#include "platform/engine/EngineViews.h"

namespace tmx::engine {

namespace {

QString Q(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string U(const QString& text) {
  return text.toStdU16String();
}

cef_rect_t RectOf(const QRect& r) {
  return cef_rect_t{r.x(), r.y(), r.width(), r.height()};
}

QWidget* NewWidget(ViewKind kind) {
  switch (kind) {
    case ViewKind::kLabelButton:
    case ViewKind::kMenuButton:
      return new QPushButton();
    case ViewKind::kTextfield:
      return new QLineEdit();
    case ViewKind::kScrollView: {
      auto* area = new QScrollArea();
      area->setWidgetResizable(true);
      return area;
    }
    case ViewKind::kBrowserView: {
      auto* holder = new QWidget();
      auto* layout = new QVBoxLayout(holder);
      layout->setContentsMargins(0, 0, 0, 0);
      return holder;
    }
    case ViewKind::kWindow:
    case ViewKind::kPanel:
      break;
  }
  return new QWidget();
}

class QtViewPeer;

// Reports the widget's resizes, moves, focus changes and (windows) the user's closing to the peer.
class ViewEvents : public QObject {
 public:
  explicit ViewEvents(QtViewPeer& peer) : peer_(peer) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtViewPeer& peer_;
};

class QtViewPeer : public ViewPeer {
 public:
  explicit QtViewPeer(ViewKind kind) : ViewPeer(kind), widget_(NewWidget(kind)), events_(*this) {
    widget_->installEventFilter(&events_);
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data()))
      QObject::connect(button, &QAbstractButton::clicked, &events_, [this] {
        if (sink.pressed) sink.pressed();
      });
    if (auto* field = Field())
      QObject::connect(field, &QLineEdit::textEdited, &events_, [this] {
        if (sink.text_edited) sink.text_edited();
      });
  }
  ~QtViewPeer() override {
    if (widget_) {
      widget_->removeEventFilter(&events_);
      delete widget_.data();
    }
  }

  QWidget* widget() const { return widget_.data(); }
  bool closing() const { return closing_; }

  void SetBounds(const cef_rect_t& bounds) override {
    if (widget_) widget_->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
  }
  cef_rect_t Bounds() const override { return widget_ ? RectOf(widget_->geometry()) : cef_rect_t{}; }
  cef_point_t ScreenOrigin() const override {
    if (!widget_) return {};
    const QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
    return cef_point_t{origin.x(), origin.y()};
  }
  cef_size_t PreferredSize() const override {
    if (!widget_) return {};
    const QSize hint = widget_->sizeHint();
    return cef_size_t{std::max(hint.width(), 0), std::max(hint.height(), 0)};
  }
  // A view is visible until hidden, also before it has a parent (a widget without one is hidden
  // until shown): the state is kept, and a child's widget shown or hidden by it when placed.
  void SetVisible(bool visible) override {
    ViewPeer::SetVisible(visible);
    if (widget_ && (kind() == ViewKind::kWindow || widget_->parentWidget())) widget_->setVisible(visible);
  }
  bool Visible() const override {
    if (kind() == ViewKind::kWindow) return widget_ && widget_->isVisible();
    return ViewPeer::Visible();
  }
  void SetEnabled(bool enabled) override {
    if (widget_) widget_->setEnabled(enabled);
  }
  bool Enabled() const override { return widget_ && widget_->isEnabled(); }
  void SetFocusable(bool focusable) override {
    if (widget_) widget_->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
  }
  bool Focusable() const override { return widget_ && widget_->focusPolicy() != Qt::NoFocus; }
  void RequestFocus() override {
    if (!widget_) return;
    widget_->window()->activateWindow();
    widget_->setFocus(Qt::OtherFocusReason);
  }
  void SetBackgroundColor(cef_color_t color) override {
    ViewPeer::SetBackgroundColor(color);
    if (!widget_) return;
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(color));
    widget_->setPalette(palette);
    widget_->setAutoFillBackground(true);
  }

  void InsertChild(ViewPeer& child, int index) override {
    QWidget* w = static_cast<QtViewPeer&>(child).widget();
    if (!widget_ || !w) return;
    index = std::clamp(index, 0, static_cast<int>(children_.size()));
    children_.insert(children_.begin() + index, w);
    w->setParent(widget_);
    PlaceInLayout(w, index, default_flex_);
    w->setVisible(child.Visible());
  }
  void RemoveChild(ViewPeer& child) override {
    QWidget* w = static_cast<QtViewPeer&>(child).widget();
    if (!w) return;
    children_.erase(std::remove(children_.begin(), children_.end(), w), children_.end());
    if (widget_ && widget_->layout()) widget_->layout()->removeWidget(w);
    w->hide();
    w->setParent(nullptr);
  }
  void SetLayout(LayoutKind kind, const cef_box_layout_settings_t* settings) override {
    if (!widget_) return;
    delete widget_->layout();
    if (kind == LayoutKind::kBox) {
      auto* box = new QBoxLayout(settings && settings->horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                 widget_);
      if (settings) {
        const cef_insets_t& in = settings->inside_border_insets;
        box->setContentsMargins(in.left + settings->inside_border_horizontal_spacing,
                                in.top + settings->inside_border_vertical_spacing,
                                in.right + settings->inside_border_horizontal_spacing,
                                in.bottom + settings->inside_border_vertical_spacing);
        box->setSpacing(settings->between_child_spacing);
        default_flex_ = settings->default_flex;
      }
    } else if (kind == LayoutKind::kFill) {
      auto* fill = new QStackedLayout(widget_);
      fill->setStackingMode(QStackedLayout::StackAll);
    }
    for (size_t i = 0; i < children_.size(); ++i)
      if (children_[i]) PlaceInLayout(children_[i], static_cast<int>(i), default_flex_);
  }
  void SetFlex(ViewPeer& child, int flex) override {
    auto* box = widget_ ? qobject_cast<QBoxLayout*>(widget_->layout()) : nullptr;
    QWidget* w = static_cast<QtViewPeer&>(child).widget();
    if (box && w) box->setStretchFactor(w, flex);
  }
  void Layout() override {
    if (widget_ && widget_->layout()) widget_->layout()->activate();
  }
  void SetContent(ViewPeer* content) override {
    auto* area = qobject_cast<QScrollArea*>(widget_.data());
    if (!area) return;
    if (QWidget* old = area->takeWidget()) old->setParent(nullptr);
    if (content) area->setWidget(static_cast<QtViewPeer*>(content)->widget());
  }
  cef_rect_t VisibleContentRect() const override {
    auto* area = qobject_cast<QScrollArea*>(widget_.data());
    return area ? RectOf(area->viewport()->rect()) : ViewPeer::VisibleContentRect();
  }

  void SetText(const std::u16string& text) override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) button->setText(Q(text));
    else if (auto* field = Field()) field->setText(Q(text));
  }
  std::u16string Text() const override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) return U(button->text());
    if (auto* field = Field()) return U(field->text());
    return {};
  }
  void SetPlaceholder(const std::u16string& text) override {
    if (auto* field = Field()) field->setPlaceholderText(Q(text));
  }
  std::u16string Placeholder() const override { return Field() ? U(Field()->placeholderText()) : std::u16string(); }
  void SetReadOnly(bool read_only) override {
    if (auto* field = Field()) field->setReadOnly(read_only);
  }
  bool ReadOnly() const override { return Field() && Field()->isReadOnly(); }
  void SetPasswordInput(bool password) override {
    if (auto* field = Field()) field->setEchoMode(password ? QLineEdit::Password : QLineEdit::Normal);
  }
  bool PasswordInput() const override { return Field() && Field()->echoMode() == QLineEdit::Password; }
  void Select(size_t from, size_t to) override {
    auto* field = Field();
    if (!field) return;
    const int size = static_cast<int>(field->text().size());
    const int a = std::min(static_cast<int>(from), size);
    const int b = std::min(static_cast<int>(to), size);
    field->setSelection(a, b - a);
  }
  cef_range_t Selection() const override {
    auto* field = Field();
    if (!field || !field->hasSelectedText()) {
      const int cursor = field ? field->cursorPosition() : 0;
      return cef_range_t{cursor, cursor};
    }
    const int start = field->selectionStart();
    return cef_range_t{start, start + field->selectionLength()};
  }
  size_t CursorPosition() const override { return Field() ? static_cast<size_t>(Field()->cursorPosition()) : 0; }
  void Click() override {
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) button->click();
  }

  void SetTitle(const std::u16string& title) override {
    if (widget_) widget_->setWindowTitle(Q(title));
  }
  std::u16string Title() const override { return widget_ ? U(widget_->windowTitle()) : std::u16string(); }
  void Show() override { SetVisible(true); }
  void Hide() override { SetVisible(false); }
  // The common code has decided: the window goes without asking again.
  void Close() override {
    closing_ = true;
    if (widget_) widget_->hide();
  }
  void Activate() override {
    if (!widget_) return;
    widget_->raise();
    widget_->activateWindow();
  }
  bool Active() const override { return widget_ && widget_->isActiveWindow(); }
  void SetShowState(cef_show_state_t state) override {
    ViewPeer::SetShowState(state);
    if (!widget_ || !widget_->isVisible()) return;
    switch (state) {
      case CEF_SHOW_STATE_MAXIMIZED: widget_->showMaximized(); break;
      case CEF_SHOW_STATE_MINIMIZED: widget_->showMinimized(); break;
      case CEF_SHOW_STATE_FULLSCREEN: widget_->showFullScreen(); break;
      default: widget_->showNormal(); break;
    }
  }
  cef_show_state_t ShowState() const override {
    if (!widget_) return CEF_SHOW_STATE_NORMAL;
    if (widget_->isFullScreen()) return CEF_SHOW_STATE_FULLSCREEN;
    if (widget_->isMinimized()) return CEF_SHOW_STATE_MINIMIZED;
    if (widget_->isMaximized()) return CEF_SHOW_STATE_MAXIMIZED;
    return ViewPeer::ShowState();
  }
  void SetAlwaysOnTop(bool on_top) override {
    ViewPeer::SetAlwaysOnTop(on_top);
    if (widget_) widget_->setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  }

  cef_window_handle_t Handle() const override { return reinterpret_cast<cef_window_handle_t>(widget_.data()); }
  // The browser's view is the holder's child widget: it follows the holder's size from now on.
  void BrowserEmbedded() override {
    if (!widget_ || !widget_->layout()) return;
    for (QWidget* child : widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      widget_->layout()->addWidget(child);
  }

 private:
  QLineEdit* Field() const { return qobject_cast<QLineEdit*>(widget_.data()); }
  void PlaceInLayout(QWidget* w, int index, int flex) {
    if (auto* box = qobject_cast<QBoxLayout*>(widget_->layout())) box->insertWidget(index, w, flex);
    else if (auto* fill = qobject_cast<QStackedLayout*>(widget_->layout())) fill->insertWidget(index, w);
  }

  QPointer<QWidget> widget_;
  ViewEvents events_;
  std::vector<QPointer<QWidget>> children_;
  int default_flex_ = 0;
  bool closing_ = false;
};

bool ViewEvents::eventFilter(QObject* watched, QEvent* event) {
  GuardedVoid("views widget event", [&] {
    if (watched != peer_.widget()) return;
    switch (event->type()) {
      case QEvent::Resize:
      case QEvent::Move:
        if (peer_.sink.layout) peer_.sink.layout(peer_.Bounds());
        break;
      case QEvent::FocusIn:
        if (peer_.sink.focus) peer_.sink.focus();
        break;
      case QEvent::FocusOut:
        if (peer_.sink.blur) peer_.sink.blur();
        break;
      case QEvent::Close:
        // The user closes the window: the delegate may refuse.
        if (!peer_.closing() && peer_.sink.close_requested && !peer_.sink.close_requested()) event->ignore();
        break;
      default:
        break;
    }
  });
  return false;
}

}  // namespace

std::unique_ptr<ViewPeer> MakeViewPeer(ViewKind kind) {
  return std::make_unique<QtViewPeer>(kind);
}

std::vector<DisplayInfo> BackendDisplays() {
  std::vector<DisplayInfo> displays;
  QScreen* primary = QGuiApplication::primaryScreen();
  QList<QScreen*> screens = QGuiApplication::screens();
  if (primary) {
    screens.removeAll(primary);
    screens.prepend(primary);
  }
  int64 id = 0;
  for (QScreen* screen : screens) {
    DisplayInfo info;
    info.id = ++id;
    info.scale = static_cast<float>(screen->devicePixelRatio());
    info.bounds = RectOf(screen->geometry());
    info.work_area = RectOf(screen->availableGeometry());
    info.rotation = screen->angleBetween(screen->nativeOrientation(), screen->orientation());
    displays.push_back(info);
  }
  return displays;
}

}  // namespace tmx::engine
