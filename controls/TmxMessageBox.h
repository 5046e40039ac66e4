// Message boxes as wide as their title: a window manager draws a window's
// title in its title bar, beside the bar's icon and boxes, and cuts what does
// not fit ("Arquivo anexo gravado; dema… gravadas"), while Qt sizes a box for
// its text and a title without the program's name it adds.
#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace tmx {

// What a title bar needs beside its text: the icon and the boxes of a
// window manager's usual themes.
inline constexpr int kTitleBarExtra = 150;

// The title the window manager is given for a window titled `title`: Qt adds
// " — " and the application's display name when the program set one.
QString TitleForWindowManager(const QString& title);
// The width a window needs for the window manager to draw `title` whole:
// the title as the window manager is given it, in the title bar's font, with
// the bar's icon and boxes; at most the screen's width.
int TitleBarWidth(const QString& title);

// Makes `box` at least as wide as its title bar needs.
void FitToTitle(QMessageBox& box);
// A modal box (as QMessageBox's own static functions show it) as wide as its
// title bar needs; the button pressed.
QMessageBox::StandardButton ShowMessageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                           const QString& text,
                                           QMessageBox::StandardButtons buttons = QMessageBox::Ok);

}  // namespace tmx
