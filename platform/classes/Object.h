// The root object of the class library and its plain notification event.
#pragma once

#include <functional>

namespace tmx {

// Base of the library's plain (uncounted) objects: string lists, streams,
// components. It lets an event name its sender without knowing its class.
class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = default;
  TObject& operator=(const TObject&) = default;
  virtual ~TObject() = default;
};

// An event that only tells who raised it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

}  // namespace tmx
