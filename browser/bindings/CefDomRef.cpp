/*
 * Lets program code read a page's document and walk its nodes through C++ objects instead of the
 * engine's C structures. A method calls the function pointer of the same purpose in the wrapped
 * structure, passing that structure as its first argument, and converts the result: ints to bool,
 * engine strings to std::string, and structures to new wrappers. The usual path starts at a
 * document, takes a node from it, such as the body, and goes on from node to node by parent,
 * sibling and child. Nodes lead back to their document, so the two classes use each other's
 * UnWrap.
 */
#include "browser/bindings/CefDomRef.h"

#include "browser/bindings/CefStringList.h"
#include "browser/host/CefBindingHelpers.h"
#include "platform/classes/Classes.h"

namespace tmx {

// Checks at compile time that the engine's header still has the layout wrapped here: the reference
// counting base followed by 14 function pointers, one for each document method below. With 8-byte
// pointers that is 112 bytes after the base.
static_assert(sizeof(cef_domdocument_t) == sizeof(cef_base_ref_counted_t) + 14 * sizeof(void*));
// The same check for a node, with 26 function pointers, or 208 bytes after the base at 8 bytes
// each. If a function is added to or dropped from the structure, the build stops here.
static_assert(sizeof(cef_domnode_t) == sizeof(cef_base_ref_counted_t) + 26 * sizeof(void*));

// ---- Document ----

Ref<ICefDomDocument> TCefDomDocumentRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefDomDocumentRef, ICefDomDocument>(aData);
}

TCefDomDocumentType TCefDomDocumentRef::GetType() {
  return Doc()->get_type(Doc());
}
Ref<ICefDomNode> TCefDomDocumentRef::GetDocument() {
  return TCefDomNodeRef::UnWrap(Doc()->get_document(Doc()));
}
Ref<ICefDomNode> TCefDomDocumentRef::GetBody() {
  return TCefDomNodeRef::UnWrap(Doc()->get_body(Doc()));
}
Ref<ICefDomNode> TCefDomDocumentRef::GetHead() {
  return TCefDomNodeRef::UnWrap(Doc()->get_head(Doc()));
}
std::string TCefDomDocumentRef::GetTitle() {
  // The engine's string is allocated for the caller. CefStringFreeAndGet copies the text out and
  // frees it, so reading the pointer directly would leak it.
  return CefStringFreeAndGet(Doc()->get_title(Doc()));
}
Ref<ICefDomNode> TCefDomDocumentRef::GetElementById(const std::string& aId) {
  // A named local keeps the view, and the aId text behind it, alive until the engine has returned.
  const CefStringView id(aId);
  return TCefDomNodeRef::UnWrap(Doc()->get_element_by_id(Doc(), id));
}
Ref<ICefDomNode> TCefDomDocumentRef::GetFocusedNode() {
  return TCefDomNodeRef::UnWrap(Doc()->get_focused_node(Doc()));
}
bool TCefDomDocumentRef::HasSelection() {
  return Doc()->has_selection(Doc()) != 0;
}
int TCefDomDocumentRef::GetSelectionStartOffset() {
  // The offsets are passed on as the engine gives them. Ask HasSelection first, since a number
  // alone does not tell whether anything is selected.
  return Doc()->get_selection_start_offset(Doc());
}
int TCefDomDocumentRef::GetSelectionEndOffset() {
  return Doc()->get_selection_end_offset(Doc());
}
std::string TCefDomDocumentRef::GetSelectionAsMarkup() {
  return CefStringFreeAndGet(Doc()->get_selection_as_markup(Doc()));
}
std::string TCefDomDocumentRef::GetSelectionAsText() {
  return CefStringFreeAndGet(Doc()->get_selection_as_text(Doc()));
}
std::string TCefDomDocumentRef::GetBaseUrl() {
  return CefStringFreeAndGet(Doc()->get_base_url(Doc()));
}
std::string TCefDomDocumentRef::GetCompleteUrl(const std::string& aPartialURL) {
  const CefStringView partialURL(aPartialURL);
  // The partial address goes in as a view that needs no freeing, while the result is a new engine
  // string that does.
  return CefStringFreeAndGet(Doc()->get_complete_url(Doc(), partialURL));
}

// ---- Node ----

Ref<ICefDomNode> TCefDomNodeRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefDomNodeRef, ICefDomNode>(aData);
}

TCefDomNodeType TCefDomNodeRef::GetType() {
  return Node()->get_type(Node());
}
bool TCefDomNodeRef::IsText() {
  return Node()->is_text(Node()) != 0;
}
bool TCefDomNodeRef::IsElement() {
  return Node()->is_element(Node()) != 0;
}
bool TCefDomNodeRef::IsEditable() {
  return Node()->is_editable(Node()) != 0;
}
bool TCefDomNodeRef::IsFormControlElement() {
  return Node()->is_form_control_element(Node()) != 0;
}
std::string TCefDomNodeRef::GetFormControlElementType() {
  return CefStringFreeAndGet(Node()->get_form_control_element_type(Node()));
}
bool TCefDomNodeRef::IsSame(const Ref<ICefDomNode>& aThat) {
  // The engine compares the two structures. Comparing the Refs would compare wrapper objects
  // instead of nodes.
  return Node()->is_same(Node(), static_cast<cef_domnode_t*>(CefGetData(aThat))) != 0;
}
std::string TCefDomNodeRef::GetName() {
  return CefStringFreeAndGet(Node()->get_name(Node()));
}
std::string TCefDomNodeRef::GetValue() {
  return CefStringFreeAndGet(Node()->get_value(Node()));
}
bool TCefDomNodeRef::SetValue(const std::string& aValue) {
  const CefStringView value(aValue);
  // The engine reports success as an int, so a false result means the value was not set.
  return Node()->set_value(Node(), value) != 0;
}
std::string TCefDomNodeRef::GetAsMarkup() {
  return CefStringFreeAndGet(Node()->get_as_markup(Node()));
}
Ref<ICefDomDocument> TCefDomNodeRef::GetDocument() {
  return TCefDomDocumentRef::UnWrap(Node()->get_document(Node()));
}
Ref<ICefDomNode> TCefDomNodeRef::GetParent() {
  // Unqualified UnWrap is this class's own static one. GetDocument above has to name the document
  // class, because its result is of the other type.
  return UnWrap(Node()->get_parent(Node()));
}
Ref<ICefDomNode> TCefDomNodeRef::GetPreviousSibling() {
  return UnWrap(Node()->get_previous_sibling(Node()));
}
Ref<ICefDomNode> TCefDomNodeRef::GetNextSibling() {
  return UnWrap(Node()->get_next_sibling(Node()));
}
bool TCefDomNodeRef::HasChildren() {
  return Node()->has_children(Node()) != 0;
}
Ref<ICefDomNode> TCefDomNodeRef::GetFirstChild() {
  return UnWrap(Node()->get_first_child(Node()));
}
Ref<ICefDomNode> TCefDomNodeRef::GetLastChild() {
  return UnWrap(Node()->get_last_child(Node()));
}
std::string TCefDomNodeRef::GetElementTagName() {
  return CefStringFreeAndGet(Node()->get_element_tag_name(Node()));
}
bool TCefDomNodeRef::HasElementAttributes() {
  return Node()->has_element_attributes(Node()) != 0;
}
bool TCefDomNodeRef::HasElementAttribute(const std::string& aAttrName) {
  const CefStringView attrName(aAttrName);
  return Node()->has_element_attribute(Node(), attrName) != 0;
}
std::string TCefDomNodeRef::GetElementAttribute(const std::string& aAttrName) {
  const CefStringView attrName(aAttrName);
  return CefStringFreeAndGet(Node()->get_element_attribute(Node(), attrName));
}

void TCefDomNodeRef::GetElementAttributes(const Ref<ICefStringMap>& aAttrMap) {
  // A null map is passed on as a null handle instead of being dereferenced. The map belongs to the
  // caller.
  Node()->get_element_attributes(Node(), aAttrMap ? aAttrMap->GetHandle() : nullptr);
}

void TCefDomNodeRef::GetElementAttributes(TStrings* aAttrList) {
  if (aAttrList == nullptr) return;
  // A map of our own receives the attributes, and its Ref frees it on every way out, including a
  // throw from Add.
  const Ref<ICefStringMap> attributes = MakeRef<TCefStringMapOwn>();
  Node()->get_element_attributes(Node(), attributes->GetHandle());
  const std::size_t count = attributes->GetSize();
  for (std::size_t i = 0; i < count; ++i) {
    const std::string key = attributes->GetKey(i);
    const std::string value = attributes->GetValue(i);
    if (!key.empty() && !value.empty()) {
      // The separator is the one set in the target list. With "=", key "id" and value "main" give
      // "id=main", while "disabled" with an empty value gives just "disabled" in the next branch.
      // A pair with both parts empty adds nothing, so fewer lines than count may be added.
      aAttrList->Add(key + aAttrList->NameValueSeparator() + value);
    } else if (!key.empty()) {
      aAttrList->Add(key);
    } else if (!value.empty()) {
      aAttrList->Add(value);
    }
  }
}

bool TCefDomNodeRef::SetElementAttribute(const std::string& aAttrName, const std::string& aValue) {
  const CefStringView attrName(aAttrName);
  const CefStringView value(aValue);
  return Node()->set_element_attribute(Node(), attrName, value) != 0;
}
std::string TCefDomNodeRef::GetElementInnerText() {
  return CefStringFreeAndGet(Node()->get_element_inner_text(Node()));
}
TCefRect TCefDomNodeRef::GetElementBounds() {
  // The rectangle is returned by value, so there is nothing to free.
  return Node()->get_element_bounds(Node());
}

}  // namespace tmx
