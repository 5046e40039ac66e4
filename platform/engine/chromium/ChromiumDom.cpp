// The page's document behind the engine's document and node structures, over the DevTools protocol's
// DOM domain (see ChromiumScript.h for the round-trips and their bound).
//
// A visit reads the whole tree once (DOM.getDocument, and DOM.requestChildNodes below the depth one
// message of the protocol can nest, kPieceDepth levels at a time): names, types, values and attributes are answered
// from that snapshot; markup, bounds, inner text, the live value of a form control, whether a node is
// editable, the focused node, the title and the selection are asked of the page; a change of a value or
// an attribute goes to the page and into the snapshot. As the API says, the document and its nodes are
// valid only during the visit: afterwards they answer neutrally, and so they do once the visit's
// round-trips have taken kVisitBoundMs in all.
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <unordered_map>
#include <vector>

#include "platform/engine/EngineLog.h"
#include "platform/engine/EngineRuntime.h"
#include "platform/engine/chromium/ChromiumScript.h"
#include "platform/engine/chromium/DevToolsFields.h"

namespace tmx::engine::chromium {
namespace {

std::u16string U16(const std::string& s) {
  return FromUtf8(s);
}

// The levels of the tree read in one message: the protocol nests a message at most about 300 deep, two
// per level of the tree.
constexpr int kPieceDepth = 100;
// The pieces one visit reads at most: a document that needs more is not visited.
constexpr size_t kMaxPieces = 2000;
// How long one visit may hold the UI thread in round-trips to the page, reading the tree and answering
// the visitor's questions together; past it the visit gives up (said once) and answers neutrally. A
// document 1,000 levels deep takes about 5 s to read on a busy machine (each piece a few hundred ms).
constexpr int kVisitBoundMs = 20000;

struct DomNode {
  int id = 0;
  int type = 0;  // the DOM's nodeType
  std::u16string name, value;
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  std::vector<DomNode*> children;
  DomNode* parent = nullptr;
  size_t index = 0;  // among the parent's children

  bool IsElement() const { return type == 1; }
  const std::u16string* Attribute(const std::u16string& key) const {
    for (auto& [k, v] : attributes)
      if (k == key) return &v;
    return nullptr;
  }
  std::u16string LowerName() const { return QString::fromStdU16String(name).toLower().toStdU16String(); }
};

// One visit's view of the document.
struct Snapshot {
  std::shared_ptr<PageChannel> page;
  bool valid = true;
  std::vector<std::unique_ptr<DomNode>> nodes;
  std::unordered_map<int, DomNode*> by_id;
  DomNode* root = nullptr;
  std::u16string base_url;
  bool xml = false;

  DomNode* Add(const Json& j, DomNode* parent) {
    nodes.push_back(std::make_unique<DomNode>());
    DomNode* n = nodes.back().get();
    n->id = Field(j, "nodeId", 0);
    n->type = Field(j, "nodeType", 0);
    n->name = U16(Field(j, "nodeName", std::string()));
    n->value = U16(Field(j, "nodeValue", std::string()));
    const Json attributes = Field(j, "attributes", Json::array());
    for (size_t k = 0; k + 1 < attributes.size(); k += 2)
      n->attributes.emplace_back(U16(As<std::string>(attributes[k])), U16(As<std::string>(attributes[k + 1])));
    n->parent = parent;
    by_id[n->id] = n;
    // Children below the piece's depth come in a piece of their own.
    if (!j.contains("children") && Field(j, "childNodeCount", 0) > 0) cut.push_back(n);
    AddChildren(n, Field(j, "children", Json::array()));
    return n;
  }

  void AddChildren(DomNode* n, const Json& children) {
    for (const Json& child : children) {
      DomNode* c = Add(child, n);
      c->index = n->children.size();
      n->children.push_back(c);
    }
  }

  // Reads the children of the nodes whose children did not come with their piece; false (the reason in
  // `error`) when a piece does not come or there are too many.
  bool ReadCut(std::string& error) {
    for (size_t pieces = 0; !cut.empty(); ++pieces) {
      if (pieces == kMaxPieces) {
        error = "the document needs more than " + std::to_string(kMaxPieces) + " pieces";
        return false;
      }
      DomNode* n = cut.back();
      cut.pop_back();
      std::vector<Json> sent;
      const int bound_ms = BoundOfNextCall();
      if (bound_ms <= 0) {
        error = "the visit took longer than " + std::to_string(kVisitBoundMs) + " ms";
        return false;
      }
      if (!page->CallDomCollecting("DOM.requestChildNodes", {{"nodeId", n->id}, {"depth", kPieceDepth}},
                                   "DOM.setChildNodes", sent, error, bound_ms))
        return false;
      for (const Json& piece : sent)
        if (Field(piece, "parentId", 0) == n->id) AddChildren(n, Field(piece, "nodes", Json::array()));
    }
    return true;
  }

  std::vector<DomNode*> cut;

  const std::chrono::steady_clock::time_point deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kVisitBoundMs);
  // The bound of the next round-trip: one's own, or what is left of the visit's; 0 when nothing is.
  int BoundOfNextCall() const {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    return static_cast<int>(std::clamp<int64_t>(left, 0, kScriptBoundMs));
  }

  // A bounded round-trip while the visit lasts.
  bool Call(const std::string& method, Json params, Json& result) {
    if (!valid || !Runtime::Get().OnUiThread()) return false;
    const int bound_ms = BoundOfNextCall();
    if (bound_ms <= 0) {
      // The visit gives up: its document and nodes answer neutrally from now on.
      valid = false;
      WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__,
               "Chromium: the document visit gave up after " + std::to_string(kVisitBoundMs) + " ms");
      return false;
    }
    std::string error;
    if (page->CallDom(method, std::move(params), result, error, bound_ms)) return true;
    WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: " + method + ": " + error);
    return false;
  }

  // `function` called on the node's script object; its value.
  Json OnNode(const DomNode& n, const char* function) {
    Json resolved, reply;
    if (!Call("DOM.resolveNode", {{"nodeId", n.id}, {"objectGroup", "tmx-dom"}}, resolved)) return Json();
    const std::string object = Field(Field(resolved, "object", Json::object()), "objectId", std::string());
    if (object.empty()) return Json();
    Call("Runtime.callFunctionOn",
         {{"functionDeclaration", function}, {"objectId", object}, {"returnByValue", true}, {"silent", true}}, reply);
    page->PostDom("Runtime.releaseObject", {{"objectId", object}});
    return Field(Field(reply, "result", Json::object()), "value", Json());
  }

  // An expression of the page's main world, by value.
  Json InPage(const std::string& expression) {
    Json reply;
    if (!Call("Runtime.evaluate", {{"expression", expression}, {"returnByValue", true}, {"silent", true}}, reply))
      return Json();
    return Field(Field(reply, "result", Json::object()), "value", Json());
  }

  Json selection;
  bool selection_read = false;
  const Json& Selection() {
    if (!selection_read) {
      selection_read = true;
      selection = InPage(
          "(() => { const s = getSelection(); if (!s || !s.rangeCount || s.isCollapsed) return null;"
          " const r = s.getRangeAt(0); const box = document.createElement('div'); box.appendChild(r.cloneContents());"
          " return {start: r.startOffset, end: r.endOffset, text: s.toString(), markup: box.innerHTML}; })()");
    }
    return selection;
  }
};
using SnapshotPtr = std::shared_ptr<Snapshot>;

cef_domnode_t* NewNode(const SnapshotPtr& doc, DomNode* node);

std::u16string JsonText(const Json& j) {
  return j.is_string() ? U16(j.get<std::string>()) : std::u16string();
}

class DocumentImpl : public ApiObject<cef_domdocument_t> {
 public:
  explicit DocumentImpl(SnapshotPtr doc) : doc_(std::move(doc)) {
    using D = cef_domdocument_t;
    auto* a = Api();
    a->get_type = Catching([](D* self) -> cef_dom_document_type_t {
      Snapshot* d = Of(self);
      return !d ? DOM_DOCUMENT_TYPE_UNKNOWN : d->xml ? DOM_DOCUMENT_TYPE_XHTML : DOM_DOCUMENT_TYPE_HTML;
    });
    a->get_document = Catching([](D* self) -> cef_domnode_t* {
      Snapshot* d = Of(self);
      return d ? NewNode(Shared(self), d->root) : nullptr;
    });
    a->get_body = Catching([](D* self) -> cef_domnode_t* { return Child(self, u"BODY"); });
    a->get_head = Catching([](D* self) -> cef_domnode_t* { return Child(self, u"HEAD"); });
    a->get_title = Catching([](D* self) -> cef_string_userfree_t {
      Snapshot* d = Of(self);
      return d ? NewUserFree(JsonText(d->InPage("document.title")), true) : nullptr;
    });
    a->get_element_by_id = Catching([](D* self, const cef_string_t* id) -> cef_domnode_t* {
      Snapshot* d = Of(self);
      const std::u16string wanted = ToU16(id);
      if (!d || wanted.empty()) return nullptr;
      // The first element in document order with that id, as the page's own getElementById.
      for (auto& n : d->nodes) {
        const std::u16string* value = n->IsElement() ? n->Attribute(u"id") : nullptr;
        if (value && *value == wanted) return NewNode(Shared(self), n.get());
      }
      return nullptr;
    });
    a->get_focused_node = Catching([](D* self) -> cef_domnode_t* {
      Snapshot* d = Of(self);
      if (!d) return nullptr;
      Json reply, node;
      if (!d->Call("Runtime.evaluate", {{"expression", "document.activeElement"}, {"objectGroup", "tmx-dom"}}, reply))
        return nullptr;
      const std::string object = Field(Field(reply, "result", Json::object()), "objectId", std::string());
      if (object.empty()) return nullptr;
      const bool found = d->Call("DOM.requestNode", {{"objectId", object}}, node);
      d->page->PostDom("Runtime.releaseObject", {{"objectId", object}});
      auto it = found ? d->by_id.find(Field(node, "nodeId", 0)) : d->by_id.end();
      return it == d->by_id.end() ? nullptr : NewNode(Shared(self), it->second);
    });
    a->has_selection = Catching([](D* self) -> int {
      Snapshot* d = Of(self);
      return d && d->Selection().is_object() ? 1 : 0;
    });
    a->get_selection_start_offset = Catching([](D* self) -> int { return SelectionNumber(self, "start"); });
    a->get_selection_end_offset = Catching([](D* self) -> int { return SelectionNumber(self, "end"); });
    a->get_selection_as_markup =
        Catching([](D* self) -> cef_string_userfree_t { return SelectionText(self, "markup"); });
    a->get_selection_as_text = Catching([](D* self) -> cef_string_userfree_t { return SelectionText(self, "text"); });
    a->get_base_url = Catching([](D* self) -> cef_string_userfree_t {
      Snapshot* d = Of(self);
      return d ? NewUserFree(d->base_url, true) : nullptr;
    });
    a->get_complete_url = Catching([](D* self, const cef_string_t* partial) -> cef_string_userfree_t {
      Snapshot* d = Of(self);
      if (!d) return nullptr;
      const QUrl base(QString::fromStdU16String(d->base_url));
      const QUrl full = base.resolved(QUrl(QString::fromStdU16String(ToU16(partial))));
      return NewUserFree(full.toString().toStdU16String(), true);
    });
  }

 private:
  static Snapshot* Of(cef_domdocument_t* self) {
    auto* me = From<DocumentImpl>(self);
    return me && me->doc_->valid ? me->doc_.get() : nullptr;
  }
  static SnapshotPtr Shared(cef_domdocument_t* self) { return From<DocumentImpl>(self)->doc_; }
  // The element `tag` under the root's HTML element.
  static cef_domnode_t* Child(cef_domdocument_t* self, const std::u16string& tag) {
    Snapshot* d = Of(self);
    if (!d) return nullptr;
    for (DomNode* top : d->root->children)
      if (top->IsElement())
        for (DomNode* c : top->children)
          if (c->IsElement() && c->name == tag) return NewNode(Shared(self), c);
    return nullptr;
  }
  static int SelectionNumber(cef_domdocument_t* self, const char* key) {
    Snapshot* d = Of(self);
    return d && d->Selection().is_object() ? Field(d->Selection(), key, 0) : 0;
  }
  static cef_string_userfree_t SelectionText(cef_domdocument_t* self, const char* key) {
    Snapshot* d = Of(self);
    return d && d->Selection().is_object() ? NewUserFree(U16(Field(d->Selection(), key, std::string())), true)
                                           : nullptr;
  }

  SnapshotPtr doc_;
};

cef_dom_node_type_t NodeType(int dom_type) {
  switch (dom_type) {
    case 1: return DOM_NODE_TYPE_ELEMENT;
    case 2: return DOM_NODE_TYPE_ATTRIBUTE;
    case 3: return DOM_NODE_TYPE_TEXT;
    case 4: return DOM_NODE_TYPE_CDATA_SECTION;
    case 7: return DOM_NODE_TYPE_PROCESSING_INSTRUCTIONS;
    case 8: return DOM_NODE_TYPE_COMMENT;
    case 9: return DOM_NODE_TYPE_DOCUMENT;
    case 10: return DOM_NODE_TYPE_DOCUMENT_TYPE;
    case 11: return DOM_NODE_TYPE_DOCUMENT_FRAGMENT;
    default: return DOM_NODE_TYPE_UNSUPPORTED;
  }
}

// The form control kind of an element, as the page's own `type` property words it; empty for others.
std::u16string FormControlType(const DomNode& n) {
  if (!n.IsElement()) return {};
  const std::u16string tag = n.LowerName();
  const std::u16string* type = n.Attribute(u"type");
  const std::u16string lower_type = type ? QString::fromStdU16String(*type).toLower().toStdU16String() : u"";
  if (tag == u"input") return lower_type.empty() ? u"text" : lower_type;
  if (tag == u"select") return n.Attribute(u"multiple") ? u"select-multiple" : u"select-one";
  if (tag == u"textarea") return u"textarea";
  if (tag == u"button") return lower_type == u"reset" || lower_type == u"button" ? lower_type : u"submit";
  if (tag == u"fieldset" || tag == u"output") return tag;
  return {};
}

class NodeImpl : public ApiObject<cef_domnode_t> {
 public:
  NodeImpl(SnapshotPtr doc, DomNode* node) : doc_(std::move(doc)), node_(node) {
    using N = cef_domnode_t;
    auto* a = Api();
    a->get_type = Catching([](N* self) -> cef_dom_node_type_t {
      DomNode* n = Of(self);
      return n ? NodeType(n->type) : DOM_NODE_TYPE_UNSUPPORTED;
    });
    a->is_text = Catching([](N* self) -> int { return Of(self) && Of(self)->type == 3 ? 1 : 0; });
    a->is_element = Catching([](N* self) -> int { return Of(self) && Of(self)->IsElement() ? 1 : 0; });
    a->is_editable = Catching([](N* self) -> int {
      DomNode* n = Of(self);
      if (!n || !n->IsElement()) return 0;
      const Json editable = Doc(self)->OnNode(
          *n,
          "function(){return this.isContentEditable || ((this instanceof HTMLInputElement ||"
          " this instanceof HTMLTextAreaElement) && !this.readOnly && !this.disabled)}");
      return editable == true ? 1 : 0;
    });
    a->is_form_control_element =
        Catching([](N* self) -> int { return Of(self) && !FormControlType(*Of(self)).empty() ? 1 : 0; });
    a->get_form_control_element_type = Catching([](N* self) -> cef_string_userfree_t {
      DomNode* n = Of(self);
      return n ? NewUserFree(FormControlType(*n), true) : nullptr;
    });
    a->is_same = Catching([](N* self, N* that) -> int {
      Adopt<N> other(that);
      DomNode* n = Of(self);
      return n && n == Of(that) ? 1 : 0;
    });
    a->get_name = Catching([](N* self) -> cef_string_userfree_t {
      DomNode* n = Of(self);
      return n ? NewUserFree(n->name, true) : nullptr;
    });
    a->get_value = Catching([](N* self) -> cef_string_userfree_t {
      DomNode* n = Of(self);
      if (!n) return nullptr;
      // A form control's value is its live one, which the operator may have typed.
      if (!FormControlType(*n).empty())
        return NewUserFree(JsonText(Doc(self)->OnNode(*n, "function(){return String(this.value ?? '')}")), true);
      return NewUserFree(n->value, true);
    });
    a->set_value = Catching([](N* self, const cef_string_t* value) -> int {
      DomNode* n = Of(self);
      const std::u16string text = ToU16(value);
      Json done;
      if (!n || n->IsElement() || !Doc(self)->Call("DOM.setNodeValue", {{"nodeId", n->id}, {"value", ToUtf8(text)}}, done))
        return 0;
      n->value = text;
      return 1;
    });
    a->get_as_markup = Catching([](N* self) -> cef_string_userfree_t {
      DomNode* n = Of(self);
      Json reply;
      if (!n || !Doc(self)->Call("DOM.getOuterHTML", {{"nodeId", n->id}}, reply)) return nullptr;
      return NewUserFree(U16(Field(reply, "outerHTML", std::string())), true);
    });
    a->get_document = Catching([](N* self) -> cef_domdocument_t* {
      return Of(self) ? (new DocumentImpl(From<NodeImpl>(self)->doc_))->Api() : nullptr;
    });
    a->get_parent = Catching([](N* self) -> N* {
      DomNode* n = Of(self);
      return n ? NewNode(Doc(self), n->parent) : nullptr;
    });
    a->get_previous_sibling = Catching([](N* self) -> N* { return Sibling(self, -1); });
    a->get_next_sibling = Catching([](N* self) -> N* { return Sibling(self, 1); });
    a->has_children = Catching([](N* self) -> int { return Of(self) && !Of(self)->children.empty() ? 1 : 0; });
    a->get_first_child = Catching([](N* self) -> N* {
      DomNode* n = Of(self);
      return n && !n->children.empty() ? NewNode(Doc(self), n->children.front()) : nullptr;
    });
    a->get_last_child = Catching([](N* self) -> N* {
      DomNode* n = Of(self);
      return n && !n->children.empty() ? NewNode(Doc(self), n->children.back()) : nullptr;
    });
    a->get_element_tag_name = Catching([](N* self) -> cef_string_userfree_t {
      DomNode* n = Of(self);
      return n && n->IsElement() ? NewUserFree(n->name, true) : nullptr;
    });
    a->has_element_attributes =
        Catching([](N* self) -> int { return Of(self) && !Of(self)->attributes.empty() ? 1 : 0; });
    a->has_element_attribute = Catching([](N* self, const cef_string_t* name) -> int {
      DomNode* n = Of(self);
      return n && n->Attribute(ToU16(name)) ? 1 : 0;
    });
    a->get_element_attribute = Catching([](N* self, const cef_string_t* name) -> cef_string_userfree_t {
      DomNode* n = Of(self);
      const std::u16string* value = n ? n->Attribute(ToU16(name)) : nullptr;
      return value ? NewUserFree(*value, true) : nullptr;
    });
    a->get_element_attributes = Catching([](N* self, cef_string_map_t map) {
      DomNode* n = Of(self);
      if (!n || !map) return;
      for (auto& [k, v] : n->attributes) {
        const cef_string_t key = View(k), value = View(v);
        cef_string_map_append(map, &key, &value);
      }
    });
    a->set_element_attribute = Catching([](N* self, const cef_string_t* name, const cef_string_t* value) -> int {
      DomNode* n = Of(self);
      const std::u16string key = ToU16(name), text = ToU16(value);
      Json done;
      if (!n || !n->IsElement() || key.empty() ||
          !Doc(self)->Call("DOM.setAttributeValue", {{"nodeId", n->id}, {"name", ToUtf8(key)}, {"value", ToUtf8(text)}},
                           done))
        return 0;
      auto it = std::find_if(n->attributes.begin(), n->attributes.end(), [&](auto& kv) { return kv.first == key; });
      if (it != n->attributes.end())
        it->second = text;
      else
        n->attributes.emplace_back(key, text);
      return 1;
    });
    a->get_element_inner_text = Catching([](N* self) -> cef_string_userfree_t {
      DomNode* n = Of(self);
      if (!n || !n->IsElement()) return nullptr;
      return NewUserFree(JsonText(Doc(self)->OnNode(*n, "function(){return this.innerText ?? this.textContent ?? ''}")),
                         true);
    });
    a->get_element_bounds = Catching([](N* self) -> cef_rect_t {
      DomNode* n = Of(self);
      Json reply;
      // An element the page does not lay out (hidden, detached) has no box: an empty rectangle.
      if (!n || !n->IsElement() || !Doc(self)->Call("DOM.getBoxModel", {{"nodeId", n->id}}, reply)) return cef_rect_t{};
      const Json quad = Field(Field(reply, "model", Json::object()), "border", Json::array());
      if (quad.size() != 8) return cef_rect_t{};
      double left = As<double>(quad[0]), right = left, top = As<double>(quad[1]), bottom = top;
      for (size_t k = 0; k < 8; k += 2) {
        left = std::min(left, As<double>(quad[k]));
        right = std::max(right, As<double>(quad[k]));
        top = std::min(top, As<double>(quad[k + 1]));
        bottom = std::max(bottom, As<double>(quad[k + 1]));
      }
      return cef_rect_t{static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)),
                        static_cast<int>(std::lround(right - left)), static_cast<int>(std::lround(bottom - top))};
    });
  }

 private:
  static DomNode* Of(cef_domnode_t* self) {
    auto* me = From<NodeImpl>(self);
    return me && me->doc_->valid ? me->node_ : nullptr;
  }
  static const SnapshotPtr& Doc(cef_domnode_t* self) { return From<NodeImpl>(self)->doc_; }
  static cef_domnode_t* Sibling(cef_domnode_t* self, int step) {
    DomNode* n = Of(self);
    if (!n || !n->parent) return nullptr;
    const auto& siblings = n->parent->children;
    const long at = static_cast<long>(n->index) + step;
    return at >= 0 && at < static_cast<long>(siblings.size()) ? NewNode(Doc(self), siblings[at]) : nullptr;
  }

  SnapshotPtr doc_;
  DomNode* node_;
};

cef_domnode_t* NewNode(const SnapshotPtr& doc, DomNode* node) {
  return node ? (new NodeImpl(doc, node))->Api() : nullptr;
}

}  // namespace

void VisitDom(const std::shared_ptr<PageChannel>& page, cef_domvisitor_t* visitor) {
  GuardedVoid("Chromium: visit_dom", [&] {
    Adopt<cef_domvisitor_t> held(visitor);
    if (!visitor || !visitor->visit || !page->open()) return;
    Json reply;
    std::string error;
    auto doc = std::make_shared<Snapshot>();
    doc->page = page;
    if (page->CallDom("DOM.getDocument", {{"depth", kPieceDepth}}, reply, error, doc->BoundOfNextCall()))
      doc->root = doc->Add(Field(reply, "root", Json::object()), nullptr);
    if (!doc->root || !doc->ReadCut(error)) {
      WriteLog(CEF_LOG_WARNING, __FILE__, __LINE__, "Chromium: the page's document was not read: " + error);
      page->PostDom("DOM.disable", Json::object());
      return;
    }
    const Json root = Field(reply, "root", Json::object());
    doc->base_url = U16(Field(root, "baseURL", Field(root, "documentURL", std::string())));
    doc->xml = !Field(root, "xmlVersion", std::string()).empty();
    // The document and its nodes answer nothing once the visit has ended, however it ended.
    struct EndOfVisit {
      Snapshot& doc;
      ~EndOfVisit() { doc.valid = false; }
    } end_of_visit{*doc};
    visitor->visit(visitor, (new DocumentImpl(doc))->Api());
    // The snapshot's handles in the page go with it; the DOM agent of the visits' own session, which
    // getDocument enabled for the nodes it sent, reports nothing more until the next visit.
    page->PostDom("Runtime.releaseObjectGroup", {{"objectGroup", "tmx-dom"}});
    page->PostDom("DOM.disable", Json::object());
  });
}

}  // namespace tmx::engine::chromium
