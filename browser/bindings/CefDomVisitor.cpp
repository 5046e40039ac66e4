/*
 * Lets the engine show a frame's document to a program object: the C callback wraps the document
 * and calls the visitor's virtual visit, which does nothing by default or runs a stored closure.
 */
#include "browser/bindings/CefDomVisitor.h"

#include "browser/bindings/CefDomRef.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

static_assert(sizeof(cef_domvisitor_t) == sizeof(cef_base_ref_counted_t) + sizeof(void*));

void CEF_CALLBACK cef_dom_visitor_visite(cef_domvisitor_t* self, cef_domdocument_t* document) {
  GuardEngineCallback("cef_dom_visitor_visite", [&] {
    // The document's reference is the program's whatever happens: the wrapper gives it back.
    const Ref<ICefDomDocument> doc = TCefDomDocumentRef::UnWrap(document);
    // The cast gives null for an object of another class, and the visit is then skipped.
    if (auto* visitor = dynamic_cast<TCefDomVisitorOwn*>(CefGetObject(self))) visitor->visit(doc);
  });
}

TCefDomVisitorOwn::TCefDomVisitorOwn() : TCefBaseRefCountedOwn(sizeof(cef_domvisitor_t)) {
  DataAs<cef_domvisitor_t>()->visit = cef_dom_visitor_visite;
}

void TCefDomVisitorOwn::visit(const Ref<ICefDomDocument>& aDocument) {
  (void)aDocument;
}

void TCefFastDomVisitor::visit(const Ref<ICefDomDocument>& aDocument) {
  // An empty closure is skipped, since calling an empty std::function would throw.
  if (FProc) FProc(aDocument);
}

}  // namespace tmx
