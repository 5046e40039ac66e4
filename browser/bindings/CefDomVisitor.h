// Program objects that visit a frame's document: the DOM visitor with an
// empty default, and the form that hands the document to a closure (made by
// the frame wrapper's VisitDomProc).
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefDomVisitorOwn : public TCefBaseRefCountedOwn, public ICefDomVisitor {
 public:
  TCefDomVisitorOwn();
  void visit(const Ref<ICefDomDocument>& aDocument) override;

 protected:
  ~TCefDomVisitorOwn() override = default;
};

class TCefFastDomVisitor : public TCefDomVisitorOwn {
 public:
  explicit TCefFastDomVisitor(TCefDomVisitorProc aProc) : FProc(std::move(aProc)) {}
  void visit(const Ref<ICefDomDocument>& aDocument) override;

 protected:
  ~TCefFastDomVisitor() override = default;

 private:
  TCefDomVisitorProc FProc;
};

// The engine's visit callback of every TCefDomVisitorOwn.
void CEF_CALLBACK cef_dom_visitor_visite(cef_domvisitor_t* self, cef_domdocument_t* document);

}  // namespace tmx
