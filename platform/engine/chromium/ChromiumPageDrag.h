// A drag the page of a windowless browser started, which the browser intercepts (Input.dragIntercepted)
// and the program runs. Until one of our drag events ends it (a drop on the page, or a cancel) the page
// takes no mouse input at all. So a drag the program cannot take is cancelled at once and said once: one
// whose message does not fit the protocol (read and converted whole before anything acts on it), or
// whose message was too long to be read.
#pragma once

#include <QPointF>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/engine/EngineDragData.h"

namespace tmx::engine::chromium {

class PageDrag {
 public:
  // `send` sends an Input.dispatchDragEvent with the parameters given.
  explicit PageDrag(std::function<void(nlohmann::json)> send) : send_(std::move(send)) {}

  // Offers the drag's contents and allowed operations to the program; true when it takes the drag.
  using Offer = std::function<bool(const DragContents& contents, uint32 allowed_ops)>;
  // An Input.dragIntercepted event's parameters; the drag starts where the mouse is, `at`. One the program
  // does not take is cancelled.
  void Started(const nlohmann::json& params, QPointF at, const Offer& offer);
  // A drag the program cannot take, `why`: cancelled (the page's drag whose message could not be read,
  // say).
  void Cancel(const std::string& why, QPointF at);
  // Ends the drag the program runs with a drag event of `type` at (x, y); nothing when none runs.
  void End(const char* type, double x, double y);
  // The drag ended otherwise (the program dropped it on the page).
  void Forget() { data_ = nullptr; }

 private:
  std::function<void(nlohmann::json)> send_;
  nlohmann::json data_;  // the drag data of the drag the program runs (null: none)
};

// What the protocol's drag data of a page's drag carries, as the program's drag data holds it: the first
// item of each kind. Throws BadMessage (DevToolsFields.h) when a field does not fit.
DragContents ContentsOfDragData(const nlohmann::json& data);

}  // namespace tmx::engine::chromium
