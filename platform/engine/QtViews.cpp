// The Qt back end's views: every view is a widget (windows top-level widgets, panels plain widgets
// with a box or a stacked "fill" layout, label and menu buttons push buttons, text fields line edits,
// scroll views scroll areas, browser views a widget that holds the browser's view), and the displays
// are Qt's screens. User input comes back through the peer's sink: clicks, edits, keys, focus,
// activation, resizes and the closing of a window. A window's overlays are child widgets above its
// contents and outside its layout, its menus Qt menus, its accelerators Qt shortcuts; the input the
// program sends is Qt's key and mouse events, given to the widgets as the window system gives them.
#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QClipboard>
#include <QCloseEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedLayout>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <map>

#include "platform/engine/EngineViews.h"
#include "platform/engine/QtInput.h"

namespace tmx::engine {

namespace {

// Passes the length explicitly, so the text needs no terminator and may be empty.
QString Q(const std::u16string& text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

std::u16string U(const QString& text) {
  return text.toStdU16String();
}

cef_rect_t RectOf(const QRect& r) {
  return cef_rect_t{r.x(), r.y(), r.width(), r.height()};
}

// Both types pack a colour as 0xAARRGGBB, so a cast is enough and the alpha is kept.
cef_color_t ArgbOf(const QColor& color) {
  return static_cast<cef_color_t>(color.rgba());
}

// A font list as the engine writes it, "<families>,[<styles>] <size>px" ("Arial, Helvetica, Bold 14px"):
// the families, then bold and italic, then the size in pixels.
QFont FontOf(const QString& list, QFont font) {
  // "Arial, Helvetica, Bold 14px" splits into three parts. The last yields "Bold" and "14px",
  // which set bold and 14 pixels; the other two become the families after trimming. An empty list
  // leaves the font as it was.
  QStringList parts = list.split(',', Qt::SkipEmptyParts);
  if (parts.isEmpty()) return font;
  const QStringList last = parts.takeLast().split(' ', Qt::SkipEmptyParts);
  QStringList families;
  for (const QString& family : parts) families << family.trimmed();
  // With a lone part such as "14px" there are no families, and the font keeps the one it has.
  if (!families.isEmpty()) font.setFamilies(families);
  for (const QString& word : last) {
    if (word.compare("Bold", Qt::CaseInsensitive) == 0) font.setBold(true);
    else if (word.compare("Italic", Qt::CaseInsensitive) == 0) font.setItalic(true);
    else if (word.endsWith("px") && word.chopped(2).toInt() > 0) font.setPixelSize(word.chopped(2).toInt());
  }
  return font;
}

// The text a key code types.
QString TextOfKey(int key_code, uint32 flags) {
  // TypedCharacter returns 0 for a key that types nothing, which becomes an empty string rather
  // than a NUL character.
  const char16_t c = TypedCharacter(key_code, flags);
  return c ? QString(QChar(c)) : QString();
}

// Makes the widget without a parent; the peer owns it until InsertChild, SetContent or AddOverlay
// puts it under another widget. Windows and panels are the same plain QWidget, and a window is one
// that stays without a parent.
QWidget* NewWidget(ViewKind kind) {
  switch (kind) {
    case ViewKind::kLabelButton:
    case ViewKind::kMenuButton:
      return new QPushButton();
    case ViewKind::kTextfield:
      return new QLineEdit();
    case ViewKind::kScrollView: {
      auto* area = new QScrollArea();
      // Lets the content grow with the viewport instead of staying at its own size.
      area->setWidgetResizable(true);
      return area;
    }
    case ViewKind::kBrowserView: {
      auto* holder = new QWidget();
      // BrowserEmbedded relies on this layout to make the browser's widget follow the holder. The
      // zero margins let it cover the holder fully.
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
  // Keeps a reference, so it must not outlive the peer; the peer holds it as a member.
  explicit ViewEvents(QtViewPeer& peer) : peer_(peer) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtViewPeer& peer_;
};

// A window's filter on its window-system window, which gets the mouse before the widget under it: for
// drags of the window by its draggable regions.
class WindowDrags : public QObject {
 public:
  // Installed on the QWindow by WatchWindowHandle, not on the widget as ViewEvents is.
  explicit WindowDrags(QtViewPeer& peer) : peer_(peer) {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtViewPeer& peer_;
};

// Owns one widget and translates between the engine's view calls and Qt. Qt deletes child widgets
// along with their parent, so the widget may go before its peer; the methods therefore test
// widget_ first and answer with an empty or zero value when it is gone.
class QtViewPeer : public ViewPeer {
 public:
  explicit QtViewPeer(ViewKind kind) : ViewPeer(kind), widget_(NewWidget(kind)), events_(*this) {
    widget_->installEventFilter(&events_);

    // The connections use events_ as their context object, since the peer itself is no QObject.
    // They end when events_ is destroyed, so no click or edit can reach a dead peer.
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data()))
      QObject::connect(button, &QAbstractButton::clicked, &events_, [this] {
        if (sink.pressed) sink.pressed();
      });
    // textEdited fires for the user's edits and not for setText(), so a text set by the program
    // does not come back as an edit.
    if (auto* field = Field())
      QObject::connect(field, &QLineEdit::textEdited, &events_, [this] {
        if (sink.text_edited) sink.text_edited();
      });
  }
  ~QtViewPeer() override {
    // The widget is already gone when a parent's deletion took it along. Otherwise the filter
    // comes off first, because deleting a widget can still send events and these would reach a
    // peer in the middle of its destruction.
    if (widget_) {
      widget_->removeEventFilter(&events_);
      delete widget_.data();
    }
  }

  QWidget* widget() const { return widget_.data(); }
  bool closing() const { return closing_; }

  void SetBounds(const cef_rect_t& bounds) override {
    if (!widget_) return;
    widget_->setGeometry(bounds.x, bounds.y, bounds.width, bounds.height);
    // A window that cannot be resized has its minimum and maximum pinned to its size. An earlier
    // pin would hold setGeometry() to the old size, so the pin is moved to the new size
    // afterwards.
    if (kind() == ViewKind::kWindow && !Frame().can_resize) widget_->setFixedSize(bounds.width, bounds.height);
  }
  // For a child the position is relative to its parent, for a window it is on the screen; a
  // window's frame is not counted.
  cef_rect_t Bounds() const override { return widget_ ? RectOf(widget_->geometry()) : cef_rect_t{}; }
  cef_point_t ScreenOrigin() const override {
    if (!widget_) return {};
    const QPoint origin = widget_->mapToGlobal(QPoint(0, 0));
    return cef_point_t{origin.x(), origin.y()};
  }
  cef_size_t PreferredSize() const override {
    if (!widget_) return {};
    const QSize hint = widget_->sizeHint();
    // Qt's hint is -1 by -1 for a widget that has none, for example a plain one without a layout;
    // that becomes 0 by 0.
    return cef_size_t{std::max(hint.width(), 0), std::max(hint.height(), 0)};
  }
  // A view is visible until hidden, also before it has a parent (a widget without one is hidden
  // until shown): the state is kept, and a child's widget shown or hidden by it when placed.
  void SetVisible(bool visible) override {
    ViewPeer::SetVisible(visible);
    // A child without a parent is left alone, since showing it would open it as a window of its
    // own. InsertChild and AddOverlay apply the kept state later.
    if (widget_ && (kind() == ViewKind::kWindow || widget_->parentWidget())) widget_->setVisible(visible);
  }
  bool Visible() const override {
    // A window is asked directly, as its widget's state is the real one; the other kinds answer
    // from the state kept by SetVisible.
    if (kind() == ViewKind::kWindow) return widget_ && widget_->isVisible();
    return ViewPeer::Visible();
  }
  void SetEnabled(bool enabled) override {
    if (widget_) widget_->setEnabled(enabled);
  }
  bool Enabled() const override { return widget_ && widget_->isEnabled(); }
  void SetFocusable(bool focusable) override {
    // StrongFocus accepts focus both by Tab and by click.
    if (widget_) widget_->setFocusPolicy(focusable ? Qt::StrongFocus : Qt::NoFocus);
  }
  bool Focusable() const override { return widget_ && widget_->focusPolicy() != Qt::NoFocus; }
  void SetInsets(const cef_insets_t& insets) override {
    // The two sides order the edges differently: Qt takes left, top, right, bottom, while the
    // engine's struct holds top, left, bottom, right. Insets() turns them back.
    if (widget_) widget_->setContentsMargins(insets.left, insets.top, insets.right, insets.bottom);
  }
  cef_insets_t Insets() const override {
    if (!widget_) return {};
    const QMargins m = widget_->contentsMargins();
    return cef_insets_t{m.top(), m.left(), m.bottom(), m.right()};
  }
  void SetTooltip(const std::u16string& text) override {
    if (widget_) widget_->setToolTip(Q(text));
  }
  std::u16string Tooltip() const override { return widget_ ? U(widget_->toolTip()) : std::u16string(); }
  void SetAccessibleName(const std::u16string& name) override {
    if (widget_) widget_->setAccessibleName(Q(name));
  }
  std::u16string AccessibleName() const override {
    return widget_ ? U(widget_->accessibleName()) : std::u16string();
  }
  void RequestFocus() override {
    if (!widget_) return;
    // The window is activated first, because a widget gets the keyboard focus only while its
    // window is the active one.
    widget_->window()->activateWindow();
    widget_->setFocus(Qt::OtherFocusReason);
  }
  void SetBackgroundColor(cef_color_t color) override {
    ViewPeer::SetBackgroundColor(color);
    if (!widget_) return;
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::Window, QColor::fromRgba(color));
    widget_->setPalette(palette);
    // A plain child widget does not paint its palette's background by itself; without this the
    // colour would not show.
    widget_->setAutoFillBackground(true);
  }

  void InsertChild(ViewPeer& child, int index) override {
    QWidget* w = static_cast<QtViewPeer&>(child).widget();
    if (!widget_ || !w) return;
    // An index outside the list is moved to the nearest end: with 3 children, -1 becomes 0 and 10
    // becomes 3.
    index = std::clamp(index, 0, static_cast<int>(children_.size()));
    // The list keeps the children's order apart from the layout, so that SetLayout can place them
    // again in a new one.
    children_.insert(children_.begin() + index, w);
    w->setParent(widget_);
    PlaceInLayout(w, index, default_flex_);
    // setParent() hides a widget, so the child's kept visibility has to be applied again after it.
    w->setVisible(child.Visible());
    // A newly parented widget lands on top of its siblings, which would cover the overlays.
    RaiseOverlays();
  }
  void RemoveChild(ViewPeer& child) override {
    QWidget* w = static_cast<QtViewPeer&>(child).widget();
    if (!w) return;
    // Drops the child from the list too, or the next SetLayout would put it back into the layout.
    children_.erase(std::remove(children_.begin(), children_.end(), w), children_.end());
    if (widget_ && widget_->layout()) widget_->layout()->removeWidget(w);
    w->hide();
    // Without a parent the widget is left to its own peer, and deleting this view no longer takes
    // it along.
    w->setParent(nullptr);
  }
  void SetLayout(LayoutKind kind, const cef_box_layout_settings_t* settings) override {
    if (!widget_) return;
    // A widget holds one layout, and Qt refuses a second while the first is there. Deleting the
    // layout leaves the child widgets alive.
    delete widget_->layout();
    if (kind == LayoutKind::kBox) {
      auto* box = new QBoxLayout(settings && settings->horizontal ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom,
                                 widget_);
      if (settings) {
        const cef_insets_t& in = settings->inside_border_insets;
        // Each margin is the edge's own inset plus the spacing for its direction: a left inset of
        // 4 with a horizontal spacing of 10 gives 14.
        box->setContentsMargins(in.left + settings->inside_border_horizontal_spacing,
                                in.top + settings->inside_border_vertical_spacing,
                                in.right + settings->inside_border_horizontal_spacing,
                                in.bottom + settings->inside_border_vertical_spacing);
        box->setSpacing(settings->between_child_spacing);
        default_flex_ = settings->default_flex;
      }
    } else if (kind == LayoutKind::kFill) {
      auto* fill = new QStackedLayout(widget_);
      // StackAll keeps all children visible on top of each other; the default mode would show just
      // the current one.
      fill->setStackingMode(QStackedLayout::StackAll);
    }
    // The children were added to the old layout or to none, so each one still alive is placed
    // again in its kept order. They get the default flex here, and a value set earlier by SetFlex
    // has to be set again.
    for (size_t i = 0; i < children_.size(); ++i)
      if (children_[i]) PlaceInLayout(children_[i], static_cast<int>(i), default_flex_);
  }
  void SetFlex(ViewPeer& child, int flex) override {
    // Flex has a meaning in a box layout alone; under a fill layout or none the call does nothing.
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
    // takeWidget() hands the old content back. Without it setWidget() would delete that widget
    // while its peer still stands for it. A null `content` just empties the area.
    if (QWidget* old = area->takeWidget()) old->setParent(nullptr);
    if (content) area->setWidget(static_cast<QtViewPeer*>(content)->widget());
  }
  cef_rect_t VisibleContentRect() const override {
    auto* area = qobject_cast<QScrollArea*>(widget_.data());
    return area ? RectOf(area->viewport()->rect()) : ViewPeer::VisibleContentRect();
  }
  int ScrollbarSize(bool vertical) const override {
    auto* area = qobject_cast<QScrollArea*>(widget_.data());
    if (!area) return 0;
    const QScrollBar* bar = vertical ? area->verticalScrollBar() : area->horizontalScrollBar();
    // A bar that is not shown takes no room and counts as 0. The size is the bar's thickness: the
    // width of a vertical one, the height of a horizontal one.
    if (!bar || !bar->isVisible()) return 0;
    return vertical ? bar->width() : bar->height();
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
    // Both ends are held to the text's length: in "hello", 2 to 99 selects from 2 with length 3.
    // When `from` is the larger end the length is negative, which setSelection() accepts, and the
    // cursor ends at `to`.
    const int a = std::min(static_cast<int>(from), size);
    const int b = std::min(static_cast<int>(to), size);
    field->setSelection(a, b - a);
  }
  cef_range_t Selection() const override {
    auto* field = Field();
    if (!field || !field->hasSelectedText()) {
      const int cursor = field ? field->cursorPosition() : 0;
      // Without a selection the answer is an empty range at the cursor, so cursor 3 gives 3 to 3.
      return cef_range_t{cursor, cursor};
    }
    // selectionStart() is the lower end whichever way the text was selected, so the range does not
    // tell on which side the cursor stands.
    const int start = field->selectionStart();
    return cef_range_t{start, start + field->selectionLength()};
  }
  size_t CursorPosition() const override { return Field() ? static_cast<size_t>(Field()->cursorPosition()) : 0; }
  void Click() override {
    // Goes through the button's own clicked signal and so reaches sink.pressed like a user's
    // click; a disabled button ignores it.
    if (auto* button = qobject_cast<QAbstractButton*>(widget_.data())) button->click();
  }

  // A text field's (and a button's) colours are its palette's; the default text colour is kept apart
  // from a colour applied over the whole text.
  void SetTextColor(cef_color_t color) override {
    ViewPeer::SetTextColor(color);
    SetColor(Field() ? QPalette::Text : QPalette::ButtonText, color);
  }
  void SetDisabledTextColor(cef_color_t color) override {
    if (!widget_) return;
    QPalette palette = widget_->palette();
    // Sets the Disabled colour group alone, unlike SetColor, which writes the role for every
    // group.
    palette.setColor(QPalette::Disabled, Field() ? QPalette::Text : QPalette::ButtonText, QColor::fromRgba(color));
    widget_->setPalette(palette);
  }
  void SetSizeLimits(const cef_size_t& size, bool minimum) override {
    if (!widget_) return;
    // The engine's empty size lifts the limit.
    const bool none = size.width <= 0 && size.height <= 0;
    // Qt has no "unlimited" flag: a minimum of 0 by 0 and a maximum of QWIDGETSIZE_MAX are its
    // values for no limit.
    if (minimum) widget_->setMinimumSize(none ? QSize(0, 0) : QSize(size.width, size.height));
    else widget_->setMaximumSize(none ? QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX) : QSize(size.width, size.height));
  }
  cef_color_t SelectionTextColor() const override { return ColorOf(QPalette::HighlightedText); }
  void SetSelectionTextColor(cef_color_t color) override { SetColor(QPalette::HighlightedText, color); }
  cef_color_t SelectionBackgroundColor() const override { return ColorOf(QPalette::Highlight); }
  void SetSelectionBackgroundColor(cef_color_t color) override { SetColor(QPalette::Highlight, color); }
  cef_color_t PlaceholderColor() const override { return ColorOf(QPalette::PlaceholderText); }
  void SetPlaceholderColor(cef_color_t color) override { SetColor(QPalette::PlaceholderText, color); }
  void SetFontList(const std::u16string& fonts) override {
    ViewPeer::SetFontList(fonts);
    if (widget_) widget_->setFont(FontOf(Q(fonts), widget_->font()));
  }
  bool ApplyTextColor(cef_color_t color, const cef_range_t* range) override {
    // A line edit has one colour for its whole text, so a partial range is refused with false. The
    // base class's default colour is not touched here, in contrast to SetTextColor.
    if (!Field() || !WholeText(range)) return false;
    SetColor(QPalette::Text, color);
    return true;
  }
  bool ApplyTextStyle(cef_text_style_t style, bool add, const cef_range_t* range) override {
    // As with the colour, one font covers the whole text. Field() is tested first because
    // WholeText uses it without a check.
    if (!Field() || !WholeText(range)) return false;
    QFont font = Field()->font();
    switch (style) {
      case CEF_TEXT_STYLE_BOLD: font.setBold(add); break;
      case CEF_TEXT_STYLE_ITALIC: font.setItalic(add); break;
      case CEF_TEXT_STYLE_STRIKE: font.setStrikeOut(add); break;
      case CEF_TEXT_STYLE_UNDERLINE: font.setUnderline(add); break;
      default: return false;  // a diagonal strike Qt's fonts do not draw
    }
    Field()->setFont(font);
    return true;
  }
  bool IsCommandEnabled(int command_id) const override {
    QLineEdit* field = Field();
    if (!field) return false;
    // Cut and copy are refused unless the field shows its text as typed, so a password cannot
    // reach the clipboard; deleting a selection stays possible.
    const bool plain = field->echoMode() == QLineEdit::Normal;
    const bool writable = !field->isReadOnly();
    switch (command_id) {
      case CEF_TFC_CUT: return field->hasSelectedText() && writable && plain;
      case CEF_TFC_COPY: return field->hasSelectedText() && plain;
      case CEF_TFC_PASTE: return writable && !QGuiApplication::clipboard()->text().isEmpty();
      case CEF_TFC_UNDO: return writable && field->isUndoAvailable();
      case CEF_TFC_DELETE: return field->hasSelectedText() && writable;
      case CEF_TFC_SELECT_ALL: return !field->text().isEmpty();
      default: return false;
    }
  }
  void ExecuteCommand(int command_id) override {
    QLineEdit* field = Field();
    // Tested again here because the commands do more than their enabled state allows: del()
    // without a selection would remove the character after the cursor.
    if (!field || !IsCommandEnabled(command_id)) return;
    switch (command_id) {
      case CEF_TFC_CUT: return field->cut();
      case CEF_TFC_COPY: return field->copy();
      case CEF_TFC_PASTE: return field->paste();
      case CEF_TFC_UNDO: return field->undo();
      case CEF_TFC_DELETE: return field->del();
      case CEF_TFC_SELECT_ALL: return field->selectAll();
      default: return;
    }
  }
  // A line edit forgets its undo history when its text is set: the text, cursor and selection stay.
  void ClearEditHistory() override {
    QLineEdit* field = Field();
    if (!field) return;
    const int cursor = field->cursorPosition();
    // Read before setText(), which drops the selection and moves the cursor to the end.
    // selectionStart() is -1 when nothing is selected.
    const int start = field->selectionStart(), length = field->selectionLength();
    field->setText(field->text());
    if (start >= 0 && length > 0) {
      // The selection is rebuilt in its old direction, since the cursor sits at the end it was
      // dragged to. For 1 to 4 with the cursor at 1, selecting from 4 by -3 leaves it at 1; with
      // the cursor at 4, selecting from 1 by 3 leaves it at 4.
      const bool cursor_first = cursor == start;
      field->setSelection(cursor_first ? start + length : start, cursor_first ? -length : length);
    } else {
      field->setCursorPosition(cursor);
    }
  }

  void SetTitle(const std::u16string& title) override {
    if (widget_) widget_->setWindowTitle(Q(title));
  }
  std::u16string Title() const override { return widget_ ? U(widget_->windowTitle()) : std::u16string(); }
  void Show() override {
    // Shown first: the window-system window that WatchWindowHandle needs may not exist until then.
    SetVisible(true);
    WatchWindowHandle();
  }
  void SetDraggableRegions(std::vector<cef_draggable_region_t> regions) override {
    ViewPeer::SetDraggableRegions(std::move(regions));
    // Covers a window that is already shown; before that there may be no handle yet, and Show()
    // installs the filter.
    WatchWindowHandle();
  }
  void Hide() override { SetVisible(false); }
  // The common code has decided: the window goes without asking again.
  void Close() override {
    // Set before hiding, so that a close event from now on no longer asks sink.close_requested.
    // The widget itself stays until the peer is destroyed.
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
    // The calls below would show a hidden window, so for one the state is just kept by the base
    // class.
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
    // Qt's window states can be combined, so the order decides: a maximized window that was then
    // minimized holds both and is reported as minimized.
    if (widget_->isFullScreen()) return CEF_SHOW_STATE_FULLSCREEN;
    if (widget_->isMinimized()) return CEF_SHOW_STATE_MINIMIZED;
    if (widget_->isMaximized()) return CEF_SHOW_STATE_MAXIMIZED;
    return ViewPeer::ShowState();
  }
  void SetAlwaysOnTop(bool on_top) override {
    ViewPeer::SetAlwaysOnTop(on_top);
    if (widget_) widget_->setWindowFlag(Qt::WindowStaysOnTopHint, on_top);
  }
  void SetFrame(const WindowFrame& frame) override {
    ViewPeer::SetFrame(frame);
    if (!widget_) return;
    widget_->setWindowFlag(Qt::FramelessWindowHint, frame.frameless);
    widget_->setWindowFlag(Qt::WindowMaximizeButtonHint, frame.can_maximize);
    widget_->setWindowFlag(Qt::WindowMinimizeButtonHint, frame.can_minimize);
    // Pins the current size; SetBounds moves the pin when the program asks for another one.
    if (!frame.can_resize) widget_->setFixedSize(widget_->size());
  }

  void AddOverlay(ViewPeer& overlay) override {
    QWidget* w = static_cast<QtViewPeer&>(overlay).widget();
    if (!widget_ || !w) return;
    // Overlays are kept out of children_, so no layout places them and SetLayout passes them over.
    overlays_.push_back(w);
    w->setParent(widget_);
    w->setVisible(overlay.Visible());
    w->raise();
  }
  void RemoveOverlay(ViewPeer& overlay) override {
    QWidget* w = static_cast<QtViewPeer&>(overlay).widget();
    if (!w) return;
    overlays_.erase(std::remove(overlays_.begin(), overlays_.end(), w), overlays_.end());
    w->hide();
    w->setParent(nullptr);
  }

  void ShowMenu(std::shared_ptr<MenuData> menu, cef_point_t at, std::function<void(int)> chosen) override {
    // At most one menu is open per window. Closing the old one makes it answer -1 to its own
    // callback, through the event loop.
    CancelMenu();
    // Without a widget there is nothing to show the menu over, but the caller still gets its one
    // answer.
    if (!widget_) return chosen(-1);
    menu_ = PopUpMenu(widget_, QPoint(at.x, at.y), menu, std::move(chosen));
  }
  void CancelMenu() override {
    if (menu_) menu_->close();
  }

  void SendKeyPress(int key_code, uint32 flags) override {
    if (!widget_) return;
    const int key = QtKeyOf(key_code);
    const Qt::KeyboardModifiers modifiers = QtModifiersOf(flags);
    const QString text = TextOfKey(key_code, flags);
    // An open menu takes the keys, as a popup takes them from the window system; else the focused
    // widget, after the window's shortcuts (Qt tries them before it delivers a key press).
    QWidget* target = menu_ && menu_->isVisible() ? menu_.data() : widget_->focusWidget();
    if (!target) target = widget_;
    // The press may run a handler that deletes the target, for instance by closing its window or
    // menu. The release is sent only if the target is still there.
    QPointer<QWidget> alive(target);
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (!alive) return;
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(target, &release);
  }
  void SendMouseMove(int screen_x, int screen_y) override {
    // Kept for later: SendMouseEvents takes no position, so its press and release happen at this
    // point.
    mouse_ = QPoint(screen_x, screen_y);
    SendMouse(QEvent::MouseMove, Qt::NoButton);
  }
  void SendMouseEvents(cef_mouse_button_type_t button, bool down, bool up) override {
    const Qt::MouseButton which = button == MBT_RIGHT    ? Qt::RightButton
                                  : button == MBT_MIDDLE ? Qt::MiddleButton
                                                         : Qt::LeftButton;
    if (down) {
      // Updated before the event is sent, as Qt has it: a press counts its own button among those
      // held, and a release no longer does. Buttons held in between go along with each mouse move.
      buttons_ |= which;
      SendMouse(QEvent::MouseButtonPress, which);
    }
    if (up) {
      buttons_ &= ~which;
      SendMouse(QEvent::MouseButtonRelease, which);
    }
  }

  void SetAccelerator(int command_id, const Accelerator& keys) override {
    // A command has one shortcut, so setting it again replaces the old keys.
    RemoveAccelerator(command_id);
    if (!widget_) return;
    Qt::KeyboardModifiers modifiers;
    if (keys.shift) modifiers |= Qt::ShiftModifier;
    if (keys.ctrl) modifiers |= Qt::ControlModifier;
    if (keys.alt) modifiers |= Qt::AltModifier;
    // The shortcut is a child of the window's widget and, as a WindowShortcut, works while that
    // window is active, whichever widget in it has the focus.
    auto* shortcut = new QShortcut(QKeySequence(QKeyCombination(modifiers, Qt::Key(QtKeyOf(keys.key_code)))),
                                   widget_, nullptr, nullptr, Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, &events_, [this, command_id] {
      GuardedVoid("views accelerator", [&] {
        if (sink.accelerator) sink.accelerator(command_id);
      });
    });
    accelerators_[command_id] = shortcut;
  }
  void RemoveAccelerator(int command_id) override {
    auto it = accelerators_.find(command_id);
    if (it == accelerators_.end()) return;
    // The pointer is null when Qt already deleted the shortcut with its window; deleting null does
    // nothing, and the entry goes either way.
    delete it->second.data();
    accelerators_.erase(it);
  }
  void RemoveAllAccelerators() override {
    while (!accelerators_.empty()) RemoveAccelerator(accelerators_.begin()->first);
  }

  // A press of the left button in a draggable region of a frameless window moves it with the mouse.
  bool DragsWindow(QEvent* event) {
    if (!widget_ || !Frame().frameless) return false;
    // The cast holds because WindowDrags passes on mouse events alone. A result of true keeps the
    // event from the widgets.
    auto* mouse = static_cast<QMouseEvent*>(event);
    switch (event->type()) {
      case QEvent::MouseButtonPress: {
        if (mouse->button() != Qt::LeftButton) return false;
        const QPoint at = widget_->mapFromGlobal(mouse->globalPosition().toPoint());
        if (!InDraggableRegion(DraggableRegions(), at.x(), at.y())) return false;
        // The offset stays fixed for the whole drag. With the window at (500, 300) and a press at
        // (520, 340) it is (20, 40), and a move to (620, 360) puts the window at (600, 320).
        drag_from_ = mouse->globalPosition().toPoint() - widget_->pos();
        return drag_ = true;
      }
      case QEvent::MouseMove:
        if (!drag_) return false;
        widget_->move(mouse->globalPosition().toPoint() - drag_from_);
        return true;
      case QEvent::MouseButtonRelease:
        // Ends the drag and takes the release if there was one; otherwise the release goes on to
        // the widgets.
        return std::exchange(drag_, false);
      default:
        return false;
    }
  }

  // The handle is the QWidget pointer itself and not a window-system id, so whoever receives it
  // must treat it as a widget.
  cef_window_handle_t Handle() const override { return reinterpret_cast<cef_window_handle_t>(widget_.data()); }
  // The browser's view is the holder's child widget: it follows the holder's size from now on.
  void BrowserEmbedded() override {
    // Has to run after the browser's widget became a direct child of the holder; children added
    // later are not in the layout.
    if (!widget_ || !widget_->layout()) return;
    for (QWidget* child : widget_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
      widget_->layout()->addWidget(child);
  }

 private:
  QLineEdit* Field() const { return qobject_cast<QLineEdit*>(widget_.data()); }
  cef_color_t ColorOf(QPalette::ColorRole role) const { return widget_ ? ArgbOf(widget_->palette().color(role)) : 0; }
  void SetColor(QPalette::ColorRole role, cef_color_t color) {
    if (!widget_) return;
    QPalette palette = widget_->palette();
    palette.setColor(role, QColor::fromRgba(color));
    widget_->setPalette(palette);
  }
  // A range that is absent or spans the whole text.
  bool WholeText(const cef_range_t* range) const {
    // `from` and `to` may come in either order. For a text of 5, {5, 0} is the whole text and {0,
    // 4} is not. The caller must have checked Field().
    if (!range) return true;
    const int size = static_cast<int>(Field()->text().size());
    return std::min(range->from, range->to) <= 0 && std::max(range->from, range->to) >= size;
  }
  void RaiseOverlays() {
    // Raised in the order they were added, so the latest overlay ends on top.
    for (QWidget* overlay : overlays_)
      if (overlay) overlay->raise();
  }
  void WatchWindowHandle() {
    // windowHandle() is null until Qt has made the window-system window, and then nothing is
    // installed. Callers simply try again later.
    if (QWindow* handle = widget_ && kind() == ViewKind::kWindow ? widget_->windowHandle() : nullptr)
      handle->installEventFilter(&drags_);  // once: Qt replaces an earlier installation
  }
  // A mouse event at the last point the program moved the mouse to, given to the window as the window
  // system gives it: the window passes it to its widget there. A window not shown gets none.
  void SendMouse(QEvent::Type type, Qt::MouseButton button) {
    QWindow* handle = widget_ ? widget_->windowHandle() : nullptr;
    if (!handle) return;
    WatchWindowHandle();
    // mouse_ is in screen coordinates, while the window expects its own: with the window at (500,
    // 300), the point (520, 340) becomes (20, 40).
    const QPointF at = handle->mapFromGlobal(QPointF(mouse_));
    QMouseEvent event(type, at, QPointF(mouse_), button, buttons_, Qt::NoModifier);
    QCoreApplication::sendEvent(handle, &event);
  }
  void PlaceInLayout(QWidget* w, int index, int flex) {
    // A fill layout has no use for flex. Without a layout the child stays where SetBounds put it.
    if (auto* box = qobject_cast<QBoxLayout*>(widget_->layout())) box->insertWidget(index, w, flex);
    else if (auto* fill = qobject_cast<QStackedLayout*>(widget_->layout())) fill->insertWidget(index, w);
  }

  // Does not own by itself: the destructor deletes the widget, unless a parent widget's deletion
  // has already cleared this pointer. It is declared before events_, which the constructor
  // installs on it.
  QPointer<QWidget> widget_;
  ViewEvents events_;
  WindowDrags drags_{*this};
  // In layout order. An entry turns null when its widget is deleted elsewhere, which is why the
  // loops test each one.
  std::vector<QPointer<QWidget>> children_;
  std::vector<QPointer<QWidget>> overlays_;
  std::map<int, QPointer<QShortcut>> accelerators_;
  // Turns null by itself once the closed menu has been deleted, so CancelMenu can be called at any
  // time.
  QPointer<QMenu> menu_;
  QPoint mouse_;                  // where the program last moved the mouse (screen)
  Qt::MouseButtons buttons_;      // the buttons it holds down
  bool drag_ = false;             // the window follows the mouse
  QPoint drag_from_;              // the mouse's offset from the window's corner
  // Stretch for children placed without a value of their own; SetLayout takes it from the box
  // settings.
  int default_flex_ = 0;
  bool closing_ = false;
};

// Runs before the widget handles the event. A key the sink takes stops there, while the other
// events go on to the widget. If a handler throws before `taken` is set, the event goes on as
// well.
bool ViewEvents::eventFilter(QObject* watched, QEvent* event) {
  bool taken = false;
  GuardedVoid("views widget event", [&] {
    if (watched != peer_.widget()) return;
    switch (event->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        // A text field's delegate sees the key before the field types it; a window's after its widgets
        // let it pass on to the window.
        if (peer_.sink.key_event) taken = peer_.sink.key_event(KeyEventOf(*static_cast<QKeyEvent*>(event)));
        break;
      case QEvent::WindowActivate:
      case QEvent::WindowDeactivate:
        // Qt also sends activation changes to the widgets inside a window, so the kind is tested
        // to report them for the window alone.
        if (peer_.kind() == ViewKind::kWindow && peer_.sink.activation)
          peer_.sink.activation(event->type() == QEvent::WindowActivate);
        break;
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
  return taken;
}

bool WindowDrags::eventFilter(QObject*, QEvent* event) {
  const QEvent::Type type = event->type();
  // Other events leave at once. This also guarantees the type that DragsWindow casts to.
  if (type != QEvent::MouseButtonPress && type != QEvent::MouseMove && type != QEvent::MouseButtonRelease)
    return false;
  bool taken = false;
  GuardedVoid("views window drag", [&] { taken = peer_.DragsWindow(event); });
  return taken;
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
    // Puts the primary screen first, so it gets id 1: screens A and B with B as the primary become
    // B, A. The ids are positions in this list and hold for as long as the set of screens and the
    // primary stay the same.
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
    // The turn from the panel's natural orientation to the present one, in degrees: 0, 90, 180 or
    // 270.
    info.rotation = screen->angleBetween(screen->nativeOrientation(), screen->orientation());
    displays.push_back(info);
  }
  return displays;
}

}  // namespace tmx::engine
