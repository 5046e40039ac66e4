/*
 * Carries a text from the engine to a program object. The C callback finds the visitor behind the
 * structure, converts the text and calls the virtual Visit, which either ignores it, passes it to
 * a closure or reports it to the browser component.
 */
#include "browser/bindings/CefStringVisitor.h"

#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

// The constructor fills a single slot, so an engine structure with more slots must fail to
// compile.
static_assert(sizeof(cef_string_visitor_t) == sizeof(cef_base_ref_counted_t) + sizeof(void*));

void CEF_CALLBACK cef_string_visitor_visit(cef_string_visitor_t* self, const cef_string_t* string) {
  GuardEngineCallback("cef_string_visitor_visit", [&] {
    if (auto* visitor = dynamic_cast<TCefStringVisitorOwn*>(CefGetObject(self)))
      visitor->Visit(CefString(string));
  });
}

TCefStringVisitorOwn::TCefStringVisitorOwn() : TCefBaseRefCountedOwn(sizeof(cef_string_visitor_t)) {
  DataAs<cef_string_visitor_t>()->visit = cef_string_visitor_visit;
}

void TCefStringVisitorOwn::Visit(const std::string& aStr) {
  (void)aStr;
}

void TCefFastStringVisitor::Visit(const std::string& aStr) {
  // Calling an empty std::function would throw.
  if (FVisit) FVisit(aStr);
}

void TCustomCefStringVisitor::Visit(const std::string& aStr) {
  FEvents.Report("TCustomCefStringVisitor.Visit", true,
                 [&](IChromiumEvents& aEvents) { aEvents.doTextResultAvailable(aStr); });
}

}  // namespace tmx
