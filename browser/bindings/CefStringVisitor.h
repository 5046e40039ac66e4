// Program objects that receive a text from the engine: the string visitor
// with an empty default, and the form that hands the text to a closure (made
// by the frame wrapper's GetSourceProc and GetTextProc).
#pragma once

#include <functional>

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

using TCefStringVisitorProc = std::function<void(const std::string& aStr)>;

class TCefStringVisitorOwn : public TCefBaseRefCountedOwn, public ICefStringVisitor {
 public:
  TCefStringVisitorOwn();
  void Visit(const std::string& aStr) override;

 protected:
  ~TCefStringVisitorOwn() override = default;
};

class TCefFastStringVisitor : public TCefStringVisitorOwn {
 public:
  explicit TCefFastStringVisitor(TCefStringVisitorProc aProc) : FVisit(std::move(aProc)) {}
  void Visit(const std::string& aStr) override;

 protected:
  ~TCefFastStringVisitor() override = default;

 private:
  TCefStringVisitorProc FVisit;
};

// Hands a frame's source or text to the browser component, once.
class TCustomCefStringVisitor : public TCefStringVisitorOwn {
 public:
  explicit TCustomCefStringVisitor(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void Visit(const std::string& aStr) override;

 protected:
  ~TCustomCefStringVisitor() override = default;

 private:
  TChromiumEventsLink FEvents;
};

// The engine's visit callback of every TCefStringVisitorOwn.
void CEF_CALLBACK cef_string_visitor_visit(cef_string_visitor_t* self, const cef_string_t* string);

}  // namespace tmx
