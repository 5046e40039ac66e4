/*
 * Makes a message box wide enough to show its title whole. ShowMessageBox builds the box,
 * FitToTitle adds an invisible spacer to its grid, and TitleBarWidth sizes that spacer from the
 * title as the window manager shows it.
 */
#include "controls/TmxMessageBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>
#include <algorithm>

namespace tmx {

QString TitleForWindowManager(const QString& title) {
  const QString name = QGuiApplication::applicationDisplayName();
  // Qt leaves a title that already ends in the name alone, so the measured text does too.
  if (name.isEmpty() || title.endsWith(name)) return title;
  return title + QString::fromUtf8(" \u2014 ") + name;
}

int TitleBarWidth(const QString& title) {
  const QFontMetrics font(QApplication::font("QMdiSubWindowTitleBar"));
  int width = font.horizontalAdvance(TitleForWindowManager(title)) + kTitleBarExtra;
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    width = std::min(width, screen->availableGeometry().width());
  return width;
}

void FitToTitle(QMessageBox& box) {
  // The box takes its layout's minimum width: a strut across the whole grid
  // holds it open for the title.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (grid == nullptr) return;
  // The spacer lies inside the margins: for a needed width of 300 and margins of 11 + 11 it is 278
  // wide. It takes a new last row, so it covers nothing.
  const int margins = grid->contentsMargins().left() + grid->contentsMargins().right();
  grid->addItem(new QSpacerItem(TitleBarWidth(box.windowTitle()) - margins, 0, QSizePolicy::Minimum,
                                QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text, QMessageBox::StandardButtons buttons) {
  QMessageBox box(icon, title, text, buttons, parent);
  FitToTitle(box);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace tmx
