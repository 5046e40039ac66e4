// Wrappers of a renderer's document and its nodes, by the rules of every
// wrapper: texts go as views and come back copied and freed, nodes and
// documents are wrapped by UnWrap.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefDomDocumentRef : public TCefBaseRefCountedRef, public ICefDomDocument {
 public:
  explicit TCefDomDocumentRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefDomDocument> UnWrap(void* aData);

  TCefDomDocumentType GetType() override;
  Ref<ICefDomNode> GetDocument() override;
  Ref<ICefDomNode> GetBody() override;
  Ref<ICefDomNode> GetHead() override;
  std::string GetTitle() override;
  Ref<ICefDomNode> GetElementById(const std::string& aId) override;
  Ref<ICefDomNode> GetFocusedNode() override;
  bool HasSelection() override;
  int GetSelectionStartOffset() override;
  int GetSelectionEndOffset() override;
  std::string GetSelectionAsMarkup() override;
  std::string GetSelectionAsText() override;
  std::string GetBaseUrl() override;
  std::string GetCompleteUrl(const std::string& aPartialURL) override;

 protected:
  ~TCefDomDocumentRef() override = default;

 private:
  cef_domdocument_t* Doc() const { return DataAs<cef_domdocument_t>(); }
};

class TCefDomNodeRef : public TCefBaseRefCountedRef, public ICefDomNode {
 public:
  explicit TCefDomNodeRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefDomNode> UnWrap(void* aData);

  TCefDomNodeType GetType() override;
  bool IsText() override;
  bool IsElement() override;
  bool IsEditable() override;
  bool IsFormControlElement() override;
  std::string GetFormControlElementType() override;
  bool IsSame(const Ref<ICefDomNode>& aThat) override;
  std::string GetName() override;
  std::string GetValue() override;
  bool SetValue(const std::string& aValue) override;
  std::string GetAsMarkup() override;
  Ref<ICefDomDocument> GetDocument() override;
  Ref<ICefDomNode> GetParent() override;
  Ref<ICefDomNode> GetPreviousSibling() override;
  Ref<ICefDomNode> GetNextSibling() override;
  bool HasChildren() override;
  Ref<ICefDomNode> GetFirstChild() override;
  Ref<ICefDomNode> GetLastChild() override;
  std::string GetElementTagName() override;
  bool HasElementAttributes() override;
  bool HasElementAttribute(const std::string& aAttrName) override;
  std::string GetElementAttribute(const std::string& aAttrName) override;
  // The engine fills the map through its handle.
  void GetElementAttributes(const Ref<ICefStringMap>& aAttrMap) override;
  // Appends one line per attribute: name=value, or the one of them that is
  // not empty; nothing for a null list.
  void GetElementAttributes(TStrings* aAttrList) override;
  bool SetElementAttribute(const std::string& aAttrName, const std::string& aValue) override;
  std::string GetElementInnerText() override;
  TCefRect GetElementBounds() override;

 protected:
  ~TCefDomNodeRef() override = default;

 private:
  cef_domnode_t* Node() const { return DataAs<cef_domnode_t>(); }
};

}  // namespace tmx
