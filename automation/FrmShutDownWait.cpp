#include "automation/FrmShutDownWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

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
  // Where the window is now, as the window system tells it: the operator
  // may have moved it while the program was busy with the step before, and
  // a resize on X gives the window's whole geometry, so a place not taken
  // yet would put it back.
  if (isVisible()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  FStep->setText(WithBoundTogether(QString::fromStdString(step)));
  FStep->setVisible(!step.empty());
  FitToText();
}

void TFrmShutDownWait::closeEvent(QCloseEvent* event) {
  bool canClose = true;
  if (FCloseCheck) FCloseCheck(nullptr, canClose);
  if (canClose)
    event->accept();
  else
    event->ignore();
}

void TFrmShutDownWait::FitToText() {
  int width = std::max(kMinWidth, TitleBarWidth(windowTitle()));
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen != nullptr) width = std::min(width, screen->availableGeometry().width());
  layout()->activate();
  // At least the widest word of each text fits, whatever the wrap does.
  width = std::max(width, layout()->minimumSize().width());
  int height = std::max(kMinHeight, layout()->totalHeightForWidth(width));
  if (!isVisible()) {
    // Room for a step of two lines from the start: a window that is shown
    // only grows (a resize on X gives the window's place too, and the place
    // the program knows may be older than where the operator just put it).
    if (FStep->isHidden())
      height += 2 * FStep->fontMetrics().lineSpacing() + 2 * FStep->margin() + layout()->spacing();
  }
  if (!isVisible() || width > this->width() || height > this->height()) {
    width = std::max(width, isVisible() ? this->width() : 0);
    height = std::max(height, isVisible() ? this->height() : 0);
    setMinimumSize(width, height);
    resize(width, height);
  }
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  QRect frame = frameGeometry();
  if (!isVisible()) {
    frame.moveCenter(area.center());
    move(frame.topLeft());
    return;
  }
  // Grown past the screen's edge: back inside, the least it takes.
  QPoint inside = frame.topLeft();
  inside.setX(std::max(area.left(), std::min(inside.x(), area.right() + 1 - frame.width())));
  inside.setY(std::max(area.top(), std::min(inside.y(), area.bottom() + 1 - frame.height())));
  if (inside != frame.topLeft()) move(inside);
}

}  // namespace tmx
