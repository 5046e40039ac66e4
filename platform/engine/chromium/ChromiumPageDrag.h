// A drag the page of a windowless browser started, which the browser intercepts (Input.dragIntercepted)
// and the program runs. Until one of our drag events ends it (a drop on the page, or a cancel) the page
// takes no mouse input at all. So a drag the program cannot take is cancelled at once and said once: one
// whose message does not fit the protocol (read and converted whole before anything acts on it), that
// carries more than kMaxDragEntries items or files, or whose message was too long to be read.
//
// A drag's message may carry tens of megabytes: it is read on the pipe's reader thread (ReadPageDrag),
// straight into what the program's drag data holds, never into a parsed copy of the whole message; the
// GUI thread only offers what was read. A cancel carries no data: the page knows its own drag.
#pragma once

#include <QPointF>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/engine/EngineDragData.h"

namespace tmx::engine::chromium {

// The protocol's method of a page's drag.
constexpr const char* kPageDragMethod = "Input.dragIntercepted";
// The most items, and the most files, a page's drag may carry: a page's drag has a few of each (one per
// kind of data it sets). One with more is no page's: reading it whole would take the program's memory.
constexpr size_t kMaxDragEntries = 1000;

// A page's drag as the reader read it.
struct PageDragStart {
  DragContents contents;
  uint32 allowed_ops = 0;
  std::string session;  // the page's session (empty: not told)
  std::string misfit;   // why the program cannot take it (empty: it can)
  // The memory it holds, in bytes: itself, and the block of each text and of the list of files.
  size_t Bytes() const;
};

// The most memory (Bytes) a drag read from a message of `text_bytes` may hold: each byte of the message
// is in one of its strings at most, which the drag holds as UTF-16, two bytes at most per byte, and a
// file twice (its path, and its name that ends it): four bytes per byte of text; and per file its entry
// in the list, with each string's terminator.
size_t PageDragBytesAtMost(size_t text_bytes);

// The data of a drag event that needs none (a cancel, a move): no items, no operation.
nlohmann::json NoDragData();

// Reads an Input.dragIntercepted message's text: the first item of each kind and every file, with each
// field's type checked; a misfit, or more than kMaxDragEntries items or files, ends the reading at once.
PageDragStart ReadPageDrag(std::string_view message);

class PageDrag {
 public:
  // `send` sends an Input.dispatchDragEvent with the parameters given.
  explicit PageDrag(std::function<void(nlohmann::json)> send) : send_(std::move(send)) {}

  // Offers the drag's contents and allowed operations to the program; true when it takes the drag.
  using Offer = std::function<bool(DragContents contents, uint32 allowed_ops)>;
  // The page started a drag; it starts where the mouse is, `at`. One the program does not take, or that
  // does not fit, is cancelled.
  void Started(PageDragStart drag, QPointF at, const Offer& offer);
  // A drag the program cannot take, `why`: cancelled (the page's drag whose message could not be read,
  // say).
  void Cancel(const std::string& why, QPointF at);
  // Ends the drag the program runs with a cancel at (x, y); nothing when none runs.
  void End(double x, double y);
  // The drag ended otherwise (the program dropped it on the page).
  void Forget() { running_ = false; }

 private:
  std::function<void(nlohmann::json)> send_;
  bool running_ = false;  // the program runs a drag of the page
};

}  // namespace tmx::engine::chromium
