#include "automation/FrmShutDownWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "browser/host/X11Display.h"

namespace tmx {
namespace {

// An extra-large activity indicator: a ring of spokes, the bright one
// turning.
class TActivityIndicator : public QWidget {
 public:
  explicit TActivityIndicator(QWidget* parent) : QWidget(parent) {
    setFixedSize(48, 48);
    auto* timer = new QTimer(this);
    QObject::connect(timer, &QTimer::timeout, this, [this] {
      FStep = (FStep + 1) % kSpokes;
      update();
    });
    timer->start(80);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(width() / 2.0, height() / 2.0);
    const QColor ink = palette().color(QPalette::WindowText);
    for (int i = 0; i < kSpokes; ++i) {
      QColor spoke = ink;
      spoke.setAlphaF(0.15 + 0.85 * ((i + kSpokes - FStep) % kSpokes) / (kSpokes - 1.0));
      p.setPen(QPen(spoke, 4, Qt::SolidLine, Qt::RoundCap));
      p.drawLine(QPointF(0, -12), QPointF(0, -21));
      p.rotate(360.0 / kSpokes);
    }
  }

 private:
  static constexpr int kSpokes = 12;
  int FStep = 0;
};

QLabel* WrappedLabel(const std::string& text, QWidget* parent) {
  auto* label = new QLabel(QString::fromStdString(text), parent);
  QFont font = label->font();
  font.setPointSize(10);
  label->setFont(font);
  label->setWordWrap(true);
  label->setAlignment(Qt::AlignCenter);
  label->setMargin(4);
  return label;
}

}  // namespace

TFrmShutDownWait::TFrmShutDownWait(const std::string& caption, const std::string& text,
                                   TCloseQueryEvent closeCheck)
    // A window of its own, not a dialog: a dialog without a parent is made
    // transient for the program's group leader, and a window manager may
    // hide such a window once the group has no main window left (the main
    // window and the browser's go at the first step).
    : QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                           Qt::WindowMaximizeButtonHint | Qt::WindowStaysOnTopHint),
      FCloseCheck(std::move(closeCheck)) {
  setWindowTitle(QString::fromStdString(caption));
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(0, 0, 8, 0);
  auto* panel = new QWidget(this);
  panel->setFixedWidth(kPanelWidth);
  auto* panelLayout = new QVBoxLayout(panel);
  panelLayout->addWidget(new TActivityIndicator(panel), 0, Qt::AlignCenter);
  layout->addWidget(panel);
  auto* texts = new QVBoxLayout;
  FText = WrappedLabel(text, this);
  FStep = WrappedLabel(std::string(), this);
  FStep->setObjectName("etapa");
  FStep->hide();
  texts->addWidget(FText, 1);
  texts->addWidget(FStep, 1);
  layout->addLayout(texts, 1);
  FAskAgain.setSingleShot(true);
  FAskAgain.setInterval(250);
  QObject::connect(&FAskAgain, &QTimer::timeout, this, [this] { AskForTheSize(); });
  FitToText();
}

// The bound a step announces is read whole: "(até 3 s)" is never split
// across lines, the words before it wrap as they must.
static QString WithBoundTogether(QString step) {
  const qsizetype open = step.lastIndexOf(QStringLiteral(" ("));
  if (open < 0) return step;
  for (qsizetype i = open + 1; i < step.size(); ++i)
    if (step[i] == QLatin1Char(' ')) step[i] = QChar(0x00A0);
  return step;
}

void TFrmShutDownWait::SetStep(const std::string& step) {
  FStep->setText(WithBoundTogether(QString::fromStdString(step)));
  FStep->setVisible(!step.empty());
  FitToText();
  AwaitTheSizeAsked();
}

void TFrmShutDownWait::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  if (FCloseCheck) FCloseCheck(nullptr, canClose);
  if (canClose)
    event->accept();
  else
    event->ignore();
}

QSize TFrmShutDownWait::SizeForTexts() {
  int width = std::max(kMinWidth, TitleBarWidth(windowTitle()));
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) width = std::min(width, screen->availableGeometry().width());
  layout()->activate();
  // At least the widest word of each text fits, whatever the wrap does.
  width = std::max(width, layout()->minimumSize().width());
  int height = std::max(kMinHeight, layout()->totalHeightForWidth(width));
  // Room for a step of two lines from the start: a window that is shown
  // grows only when a step needs more.
  if (!isVisible() && FStep->isHidden())
    height += 2 * FStep->fontMetrics().lineSpacing() + 2 * FStep->margin() + layout()->spacing();
  return {width, height};
}

void TFrmShutDownWait::FitToText() {
  const QSize wanted = SizeForTexts();
  if (!isVisible()) {
    setMinimumSize(wanted);
    resize(wanted);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
    return;
  }
  const QSize grown = wanted.expandedTo(size());
  if (grown == size()) {
    KeepWholeOnScreen();
    return;
  }
  FAsked = grown;
  FAsks = 0;
  AskForTheSize();
}

void TFrmShutDownWait::AskForTheSize() {
  if (FAsked.isEmpty()) return;
  const qreal ratio = devicePixelRatio();
  if (ResizeKeepingPlace(winId(), qRound(FAsked.width() * ratio), qRound(FAsked.height() * ratio))) {
    // A window manager moving the window (the operator dragging it) drops
    // what the program asks meanwhile: asked again until it is given.
    if (++FAsks < kSizeAsks) FAskAgain.start();
    return;
  }
  // No window system that places the window on its own: Qt's resize is the
  // whole of it.
  setMinimumSize(FAsked);
  resize(FAsked);
  SizeGiven();
}

void TFrmShutDownWait::SizeGiven() {
  FAsked = QSize();
  FAskAgain.stop();
  setMinimumSize(size());
  KeepWholeOnScreen();
}

void TFrmShutDownWait::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!FAsked.isEmpty() && width() >= FAsked.width() && height() >= FAsked.height()) SizeGiven();
}

void TFrmShutDownWait::AwaitTheSizeAsked() {
  // The step is laid out in the size it needs before the next step, which
  // may keep the event loop from running; the spinner's timer wakes the
  // wait while the window system says nothing.
  QDeadlineTimer bound(kSizeWaitMs);
  while (!FAsked.isEmpty() && !bound.hasExpired())
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents);
}

void TFrmShutDownWait::KeepWholeOnScreen() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  // Grown past the screen's edge: back inside, the least it takes.
  const QRect area = screen->availableGeometry();
  const QRect frame = frameGeometry();
  QPoint inside = frame.topLeft();
  inside.setX(std::max(area.left(), std::min(inside.x(), area.right() + 1 - frame.width())));
  inside.setY(std::max(area.top(), std::min(inside.y(), area.bottom() + 1 - frame.height())));
  if (inside != frame.topLeft()) move(inside);
}

}  // namespace tmx
