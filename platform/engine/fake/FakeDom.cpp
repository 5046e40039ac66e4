// The fake back end's documents: a small fixed page as a tree of nodes behind the engine's document and
// node structures, so that the program's DOM wrappers can be driven for tests. Qt WebEngine keeps its
// documents in its own renderer, out of the program's reach; the Chromium back end visits the page's
// document over its protocol (chromium/ChromiumDom.cpp). The fake's frame visits nothing; tests reach
// this document through tmx_fake_dom_document_create.
//
// The page:
//   <html><head><title>Atendimento</title></head>
//   <body><div id="a" b="">Olá <span>mundo</span></div><input id="nome" type="text"
//   value="Ana"></body></html>
// The input holds the focus; nothing is selected; the base address is https://web.exemplo/app/.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {
namespace {

struct Node;
using NodePtr = std::shared_ptr<Node>;

// One node of the page. Children are owned by their parent and the link upwards is weak, because
// owning links in both directions would keep the whole tree alive for ever.
struct Node {
  cef_dom_node_type_t type = DOM_NODE_TYPE_ELEMENT;
  std::u16string tag;   // elements: the tag name in capitals
  std::u16string text;  // text nodes: their text
  std::vector<std::pair<std::u16string, std::u16string>> attributes;
  std::vector<NodePtr> children;
  std::weak_ptr<Node> parent;

  // Null means that the attribute is missing; an attribute with an empty value, like "b" on the
  // page's div, gives a pointer to an empty text. The pointer leads into the list, so it must not
  // be kept past the next SetAttribute, which may move the entries.
  const std::u16string* Attribute(const std::u16string& name) const {
    for (auto& [k, v] : attributes)
      if (k == name) return &v;
    return nullptr;
  }
  // Changes the value in place or adds the attribute at the end, so names stay unique and the
  // order, which Markup shows, stays as it was.
  void SetAttribute(const std::u16string& name, const std::u16string& value) {
    for (auto& [k, v] : attributes)
      if (k == name) {
        v = value;
        return;
      }
    attributes.emplace_back(name, value);
  }
  bool IsInput() const { return type == DOM_NODE_TYPE_ELEMENT && tag == u"INPUT"; }
};

// Holds the tree by its root. The focused node is one of the tree's own nodes, not a copy, so a
// value set through it shows up in the page's markup.
struct Document {
  NodePtr root;
  NodePtr focused;
  std::u16string baseUrl = u"https://web.exemplo/app/";
};
using DocumentPtr = std::shared_ptr<Document>;

// Adds the node as its parent's last child, so the order of the calls in MakePage is the order of
// the page. The parent keeps the node alive.
NodePtr Element(const NodePtr& parent, std::u16string tag,
                std::vector<std::pair<std::u16string, std::u16string>> attributes = {}) {
  auto n = std::make_shared<Node>();
  n->tag = std::move(tag);
  n->attributes = std::move(attributes);
  n->parent = parent;
  if (parent) parent->children.push_back(n);
  return n;
}
NodePtr Text(const NodePtr& parent, std::u16string text) {
  // Made as an element first, to share the linking, and then turned into a text node; its tag
  // stays empty, so no search by tag finds it.
  NodePtr n = Element(parent, u"");
  n->type = DOM_NODE_TYPE_TEXT;
  n->text = std::move(text);
  return n;
}

// Builds a new tree at each call, so what one test changes is not seen through another document.
DocumentPtr MakePage() {
  auto doc = std::make_shared<Document>();
  doc->root = std::make_shared<Node>();
  doc->root->type = DOM_NODE_TYPE_DOCUMENT;
  NodePtr html = Element(doc->root, u"HTML");
  NodePtr head = Element(html, u"HEAD");
  Text(Element(head, u"TITLE"), u"Atendimento");
  NodePtr body = Element(html, u"BODY");
  NodePtr div = Element(body, u"DIV", {{u"id", u"a"}, {u"b", u""}});
  Text(div, u"Olá ");
  Text(Element(div, u"SPAN"), u"mundo");
  doc->focused = Element(body, u"INPUT", {{u"id", u"nome"}, {u"type", u"text"}, {u"value", u"Ana"}});
  return doc;
}

// Searches depth first and gives the first match in page order, or null. The comparison is exact,
// so the tag has to be given in capitals.
NodePtr FindElement(const NodePtr& from, const std::u16string& tag) {
  if (from->type == DOM_NODE_TYPE_ELEMENT && from->tag == tag) return from;
  for (auto& c : from->children)
    if (NodePtr found = FindElement(c, tag)) return found;
  return nullptr;
}
NodePtr FindById(const NodePtr& from, const std::u16string& id) {
  const std::u16string* own = from->Attribute(u"id");
  if (own && *own == id) return from;
  for (auto& c : from->children)
    if (NodePtr found = FindById(c, id)) return found;
  return nullptr;
}
// Joins the texts below the node in page order with nothing between them; the div gives "Olá
// mundo", where the blank comes from its own first text.
std::u16string InnerText(const Node& n) {
  if (n.type == DOM_NODE_TYPE_TEXT) return n.text;
  std::u16string all;
  for (auto& c : n.children) all += InnerText(*c);
  return all;
}
// Only the letters A to Z change, whatever the locale, which is enough for tag names.
std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return s;
}
// Writes the node and all below it back as markup, attributes in their stored order. The document
// node has no tag of its own and gives just its content; an input has no end tag, as HTML defines
// it.
std::u16string Markup(const Node& n) {
  if (n.type == DOM_NODE_TYPE_TEXT) return n.text;
  std::u16string inner;
  for (auto& c : n.children) inner += Markup(*c);
  if (n.type != DOM_NODE_TYPE_ELEMENT) return inner;
  std::u16string open(1, u'<');
  open += Lower(n.tag);
  for (auto& [k, v] : n.attributes) open += u" " + k + u"=\"" + v + u"\"";
  open += u">";
  return n.IsInput() ? open : open + inner + u"</" + Lower(n.tag) + u">";
}

// Declared ahead because the two wrappers make each other: a document hands out nodes, and a node
// hands out its document.
cef_domnode_t* NewNode(const DocumentPtr& doc, const NodePtr& node);

// The document behind the engine's C structure. The constructor fills the table of functions; they
// capture nothing and find their object again from the self pointer they are passed. When that
// yields no object, the functions that read the document answer with null or the unknown type.
class DocumentImpl : public ApiObject<cef_domdocument_t> {
 public:
  explicit DocumentImpl(DocumentPtr doc) : doc_(std::move(doc)) {
    using D = cef_domdocument_t;
    auto* a = Api();
    a->get_type =
        Catching([](D* self) { return Of(self) ? DOM_DOCUMENT_TYPE_HTML : DOM_DOCUMENT_TYPE_UNKNOWN; });
    a->get_document = Catching([](D* self) { return Give(self, [](const Document& d) { return d.root; }); });
    a->get_body = Catching(
        [](D* self) { return Give(self, [](const Document& d) { return FindElement(d.root, u"BODY"); }); });
    a->get_head = Catching(
        [](D* self) { return Give(self, [](const Document& d) { return FindElement(d.root, u"HEAD"); }); });
    a->get_title = Catching([](D* self) -> cef_string_userfree_t {
      const DocumentPtr doc = Of(self);
      NodePtr title = doc ? FindElement(doc->root, u"TITLE") : nullptr;
      return title ? NewUserFree(InnerText(*title), true) : nullptr;
    });
    a->get_element_by_id = Catching([](D* self, const cef_string_t* id) {
      const std::u16string wanted = ToU16(id);
      return Give(self, [&](const Document& d) { return FindById(d.root, wanted); });
    });
    a->get_focused_node =
        Catching([](D* self) { return Give(self, [](const Document& d) { return d.focused; }); });
    a->has_selection = Catching([](D*) -> int { return 0; });
    a->get_selection_start_offset = Catching([](D*) -> int { return 0; });
    a->get_selection_end_offset = Catching([](D*) -> int { return 0; });
    a->get_selection_as_markup = Catching([](D*) -> cef_string_userfree_t { return nullptr; });
    a->get_selection_as_text = Catching([](D*) -> cef_string_userfree_t { return nullptr; });
    a->get_base_url = Catching([](D* self) -> cef_string_userfree_t {
      const DocumentPtr doc = Of(self);
      return doc ? NewUserFree(doc->baseUrl, true) : nullptr;
    });
    a->get_complete_url = Catching([](D* self, const cef_string_t* partial) -> cef_string_userfree_t {
      const DocumentPtr doc = Of(self);
      // The partial address is put after the base as it stands, which is why the base ends with a
      // slash.
      return doc ? NewUserFree(doc->baseUrl + ToU16(partial), true) : nullptr;
    });
  }

 private:
  static DocumentPtr Of(cef_domdocument_t* self) {
    auto* me = From<DocumentImpl>(self);
    return me ? me->doc_ : nullptr;
  }
  // Picks a node from the document and wraps it. Each call makes a new wrapper, so asking twice
  // for the body gives two structures for one node; is_same is there to compare them.
  template <class Pick>
  static cef_domnode_t* Give(cef_domdocument_t* self, Pick pick) {
    const DocumentPtr doc = Of(self);
    return doc ? NewNode(doc, pick(*doc)) : nullptr;
  }
  DocumentPtr doc_;
};

// One node behind the engine's C structure. It holds the document as well as the node: upward
// links are weak, so with the node alone the rest of the tree could vanish and parents and
// siblings with it.
class NodeImpl : public ApiObject<cef_domnode_t> {
 public:
  NodeImpl(DocumentPtr doc, NodePtr node) : doc_(std::move(doc)), node_(std::move(node)) {
    using N = cef_domnode_t;
    auto* a = Api();
    a->get_type = Catching([](N* self) { return N_(self) ? N_(self)->type : DOM_NODE_TYPE_UNSUPPORTED; });
    a->is_text = Catching([](N* self) -> int { return N_(self) && N_(self)->type == DOM_NODE_TYPE_TEXT; });
    a->is_element =
        Catching([](N* self) -> int { return N_(self) && N_(self)->type == DOM_NODE_TYPE_ELEMENT; });
    a->is_editable = Catching([](N* self) -> int { return N_(self) && N_(self)->IsInput(); });
    a->is_form_control_element = Catching([](N* self) -> int { return N_(self) && N_(self)->IsInput(); });
    a->get_form_control_element_type = Catching([](N* self) -> cef_string_userfree_t {
      Node* n = N_(self);
      const std::u16string* type = n && n->IsInput() ? n->Attribute(u"type") : nullptr;
      return type ? NewUserFree(*type, true) : nullptr;
    });
    a->is_same = Catching([](N* self, N* that) -> int {
      // Takes over the reference that came with the argument and releases it on leaving, also when
      // self is not valid.
      Adopt<N> other(that);
      Node* n = N_(self);
      // Compares the nodes, not the wrappers, since each lookup makes a new wrapper.
      return n && n == N_(that) ? 1 : 0;
    });
    a->get_name = Catching([](N* self) -> cef_string_userfree_t {
      Node* n = N_(self);
      if (!n) return nullptr;
      return NewUserFree(n->type == DOM_NODE_TYPE_TEXT       ? u"#text"
                         : n->type == DOM_NODE_TYPE_DOCUMENT ? u"#document"
                                                             : n->tag,
                         true);
    });
    a->get_value = Catching([](N* self) -> cef_string_userfree_t {
      Node* n = N_(self);
      if (!n) return nullptr;
      if (n->type == DOM_NODE_TYPE_TEXT) return NewUserFree(n->text, true);
      // Among elements, just the input has a value, kept as an attribute; for the others the
      // answer is null, not an empty text.
      const std::u16string* value = n->IsInput() ? n->Attribute(u"value") : nullptr;
      return value ? NewUserFree(*value, true) : nullptr;
    });
    // Writes into the shared tree, so other wrappers of the same node see the new value at once.
    // Returns 0 for nodes that have no value to set.
    a->set_value = Catching([](N* self, const cef_string_t* value) -> int {
      Node* n = N_(self);
      if (!n) return 0;
      if (n->type == DOM_NODE_TYPE_TEXT) {
        n->text = ToU16(value);
        return 1;
      }
      if (!n->IsInput()) return 0;
      n->SetAttribute(u"value", ToU16(value));
      return 1;
    });
    a->get_as_markup = Catching([](N* self) -> cef_string_userfree_t {
      Node* n = N_(self);
      return n ? NewUserFree(Markup(*n), true) : nullptr;
    });
    a->get_document = Catching([](N* self) -> cef_domdocument_t* {
      auto* me = From<NodeImpl>(self);
      return me ? (new DocumentImpl(me->doc_))->Api() : nullptr;
    });
    a->get_parent =
        Catching([](N* self) { return Relative(self, [](const Node& n) { return n.parent.lock(); }); });
    a->get_previous_sibling =
        Catching([](N* self) { return Relative(self, [](const Node& n) { return Sibling(n, -1); }); });
    a->get_next_sibling =
        Catching([](N* self) { return Relative(self, [](const Node& n) { return Sibling(n, +1); }); });
    a->has_children = Catching([](N* self) -> int { return N_(self) && !N_(self)->children.empty(); });
    a->get_first_child = Catching([](N* self) {
      return Relative(self, [](const Node& n) { return n.children.empty() ? nullptr : n.children.front(); });
    });
    a->get_last_child = Catching([](N* self) {
      return Relative(self, [](const Node& n) { return n.children.empty() ? nullptr : n.children.back(); });
    });
    a->get_element_tag_name = Catching([](N* self) -> cef_string_userfree_t {
      Node* n = N_(self);
      return n && n->type == DOM_NODE_TYPE_ELEMENT ? NewUserFree(n->tag, true) : nullptr;
    });
    a->has_element_attributes =
        Catching([](N* self) -> int { return N_(self) && !N_(self)->attributes.empty(); });
    a->has_element_attribute = Catching([](N* self, const cef_string_t* name) -> int {
      return N_(self) && N_(self)->Attribute(ToU16(name)) ? 1 : 0;
    });
    a->get_element_attribute = Catching([](N* self, const cef_string_t* name) -> cef_string_userfree_t {
      Node* n = N_(self);
      const std::u16string* value = n ? n->Attribute(ToU16(name)) : nullptr;
      return value ? NewUserFree(*value, true) : nullptr;
    });
    a->get_element_attributes = Catching([](N* self, cef_string_map_t map) {
      Node* n = N_(self);
      if (!n || !map) return;
      // Adds to the caller's map without clearing it first.
      for (auto& [k, v] : n->attributes) {
        const cef_string_t key = View(k);
        const cef_string_t value = View(v);
        cef_string_map_append(map, &key, &value);
      }
    });
    a->set_element_attribute =
        Catching([](N* self, const cef_string_t* name, const cef_string_t* value) -> int {
          Node* n = N_(self);
          // Only elements take attributes, and an attribute needs a name; otherwise nothing
          // changes and the result is 0.
          if (!n || n->type != DOM_NODE_TYPE_ELEMENT || !name || name->length == 0) return 0;
          n->SetAttribute(ToU16(name), ToU16(value));
          return 1;
        });
    a->get_element_inner_text = Catching([](N* self) -> cef_string_userfree_t {
      Node* n = N_(self);
      return n ? NewUserFree(InnerText(*n), true) : nullptr;
    });
    // The fake lays nothing out: every element has an empty box.
    a->get_element_bounds = Catching([](N*) { return cef_rect_t{}; });
  }

 private:
  // The plain pointer is good for as long as the wrapper holds its node, so it is used within one
  // call and not stored.
  static Node* N_(cef_domnode_t* self) {
    auto* me = From<NodeImpl>(self);
    return me ? me->node_.get() : nullptr;
  }
  template <class Pick>
  static cef_domnode_t* Relative(cef_domnode_t* self, Pick pick) {
    auto* me = From<NodeImpl>(self);
    return me ? NewNode(me->doc_, pick(*me->node_)) : nullptr;
  }
  // Finds the node among its parent's children and steps from there; the document node has no
  // parent and so no siblings. The index is signed so that a step back from 0 gives -1 and fails
  // the range test. In the body, div is 0 and input 1: one step on from div gives input, and from
  // input gives 2, out of range, so null.
  static NodePtr Sibling(const Node& n, int step) {
    NodePtr parent = n.parent.lock();
    if (!parent) return nullptr;
    auto& kids = parent->children;
    for (size_t i = 0; i < kids.size(); ++i) {
      if (kids[i].get() != &n) continue;
      const long j = static_cast<long>(i) + step;
      return j >= 0 && j < static_cast<long>(kids.size()) ? kids[j] : nullptr;
    }
    return nullptr;
  }
  DocumentPtr doc_;
  NodePtr node_;
};

cef_domnode_t* NewNode(const DocumentPtr& doc, const NodePtr& node) {
  // Null passes through, so a search that found nothing or a missing relative reaches the caller
  // as a null pointer.
  return node ? (new NodeImpl(doc, node))->Api() : nullptr;
}

}  // namespace
}  // namespace tmx::engine

CEF_EXPORT cef_domdocument_t* tmx_fake_dom_document_create(void) {
  using namespace tmx::engine;
  return Guarded("tmx_fake_dom_document_create", static_cast<cef_domdocument_t*>(nullptr),
                 [] { return (new DocumentImpl(MakePage()))->Api(); });
}
