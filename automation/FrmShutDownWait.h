// The wait window of the shut-down: always on top, shown centred, with title,
// minimise and maximise boxes but no close box; an animated activity
// indicator in a panel on its left, the text beside it, and under the text
// the step the shut-down waits for now. A close (a window manager's key or
// menu) is put to the close check, which refuses it while the program still
// works. The window is as large as its texts need: the title whole as the
// window manager draws it, and the text and the step wrapped within its
// width, from 298 x 124 up.
#pragma once

#include <QSize>
#include <QTimer>
#include <QWidget>
#include <string>

#include "automation/RAzaverUtils.h"
#include "controls/TmxMessageBox.h"

class QLabel;

namespace tmx {

class TFrmShutDownWait : public QWidget {
 public:
  static constexpr int kMinWidth = 298;
  static constexpr int kMinHeight = 124;
  static constexpr int kPanelWidth = 81;
  static constexpr int kTitleBarExtra = tmx::kTitleBarExtra;

  TFrmShutDownWait(const std::string& caption, const std::string& text, TCloseQueryEvent closeCheck);

  // Shows the step and grows the window to it.
  void SetStep(const std::string& step);
  QLabel* TextLabel() const { return FText; }
  QLabel* StepLabel() const { return FStep; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // How long a step waits for the window system to give the size it asked,
  // and how many times it is asked (once every FAskAgain's interval).
  static constexpr int kSizeWaitMs = 1000;
  static constexpr int kSizeAsks = 40;

  // Width for the title (with the title bar's boxes) and the widest word,
  // height for the wrapped lines at that width (and, before it is shown, a
  // step of two lines).
  QSize SizeForTexts();
  // Centred on the screen until it is shown; from then on it only grows,
  // when a step needs more, and stays where it is (where the operator put
  // it), moved only as far as it must to stay whole on the screen.
  void FitToText();
  // The size a shown window grows to is asked of the window system alone,
  // which tells it back; until then the window keeps the size it has.
  void AskForTheSize();
  void SizeGiven();
  void AwaitTheSizeAsked();
  void KeepWholeOnScreen();

  TCloseQueryEvent FCloseCheck;
  QLabel* FText = nullptr;
  QLabel* FStep = nullptr;
  QSize FAsked;  // empty when nothing is asked
  int FAsks = 0;
  QTimer FAskAgain;
};

}  // namespace tmx
