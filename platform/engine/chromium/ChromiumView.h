// The widget that shows a page of the child browser inside the program's window: the page's screencast
// frames, placed and scaled by their metadata; the widget's size becomes the page's viewport, and the
// operator's mouse, wheel and keys go back to the page as input events.
#pragma once

#include <QImage>
#include <QKeyEvent>
#include <QWidget>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/chromium/ChromiumInput.h"

namespace tmx::engine::chromium {

// What the view asks of its page.
class PageLink {
 public:
  virtual ~PageLink() = default;
  virtual void SendViewport(int width, int height) = 0;
  virtual void SendInput(const std::string& method, nlohmann::json params) = 0;
  // Input.dispatchKeyEvent, with the lock state the page reads for it.
  virtual void SendKeyInput(nlohmann::json params, KeyLocks locks) = 0;
  virtual void AckFrame(int frame_session) = 0;
  // A key of the operator before the page sees it; true when the program took it.
  virtual bool KeyBeforePage(const QKeyEvent& /*event*/) { return false; }
};

class ChromiumView : public QWidget {
 public:
  ChromiumView(QWidget* parent, PageLink& page);

  // A Page.screencastFrame event's parameters: shown, and acknowledged so that the next one comes.
  void ShowFrame(const nlohmann::json& params);
  // The last frame shown (empty before the first).
  const QImage& frame() const { return frame_; }
  // The page went away: the view asks nothing more of it.
  void Detach() { page_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;

 private:
  void SendMouse(const char* type, QMouseEvent* event, int click_count);
  void SendKey(const QKeyEvent& event, bool down);
  // A point of the widget in the page's coordinates.
  QPointF PagePoint(QPointF widget_point) const;

  PageLink* page_;
  QImage frame_;
  double offset_top_ = 0;
  double device_width_ = 0, device_height_ = 0;
};

}  // namespace tmx::engine::chromium
