/*
 * Builds the CEF C structures for values, dictionaries, lists and binary blocks on top of Node
 * trees. Each structure is a thin wrapper that fills a table of callbacks in its constructor and
 * holds a shared pointer to a node, so several wrappers can stand for one element. Getters wrap
 * the element's own node, while setters that take a structure store a deep copy, which keeps the
 * trees free of cycles. Dictionary and list callbacks first check that the node still has their
 * type, because a generic value over the same node can change it in place. The exported create
 * functions at the end start new trees that belong to no container.
 */
#include "platform/engine/EngineValues.h"

#include <algorithm>

namespace tmx::engine {

// Sets the type and leaves every payload field at its default, so a fresh VTYPE_BOOL node reads
// false and a fresh VTYPE_INT node reads 0 until the caller fills it.
NodePtr Node::Make(cef_value_type_t type) {
  auto n = std::make_shared<Node>();
  n->type = type;
  return n;
}

namespace {

// An empty string or an empty binary block still counts as content; just dictionaries and lists
// can be dropped as empty.
bool IsEmptyContainer(const Node& n) {
  return (n.type == VTYPE_DICTIONARY && n.dict.empty()) || (n.type == VTYPE_LIST && n.list.empty());
}

}  // namespace

// Copies the whole subtree, so the result shares no node with the source and later writes to
// either side stay separate.
NodePtr Node::DeepCopy(bool exclude_empty_children) const {
  auto n = std::make_shared<Node>();
  n->type = type;
  n->b = b;
  n->i = i;
  n->d = d;
  n->s = s;
  n->bin = bin;
  for (auto& [k, v] : dict) {
    NodePtr child = v->DeepCopy(exclude_empty_children);
    // The test runs on the finished copy of the child, so emptiness travels upwards: in {a: {b:
    // {}}} the copy of b is empty and dropped, which leaves a empty, and a is dropped in turn,
    // giving {}.
    if (exclude_empty_children && IsEmptyContainer(*child)) continue;
    n->dict.emplace(k, std::move(child));
  }
  // List elements are kept even when they are empty, so the indexes of the others do not move; the
  // flag still prunes dictionaries inside those elements.
  for (auto& v : list) n->list.push_back(v->DeepCopy(exclude_empty_children));
  return n;
}

// Compares content, not identity. Types must match exactly, so the int 1 and the double 1.0 are
// not equal.
bool Node::Equals(const Node& o) const {
  if (type != o.type) return false;
  switch (type) {
    case VTYPE_BOOL:
      return b == o.b;
    case VTYPE_INT:
      return i == o.i;
    case VTYPE_DOUBLE:
      return d == o.d;
    case VTYPE_STRING:
      return s == o.s;
    case VTYPE_BINARY:
      return bin == o.bin;
    case VTYPE_DICTIONARY:
      // Both maps are sorted by key, so equal dictionaries line up pair by pair whatever order
      // they were filled in. Passing both end iterators makes a difference in length count as
      // unequal instead of reading past the shorter one.
      return std::equal(dict.begin(), dict.end(), o.dict.begin(), o.dict.end(),
                        [](auto& x, auto& y) { return x.first == y.first && x.second->Equals(*y.second); });
    case VTYPE_LIST:
      return std::equal(list.begin(), list.end(), o.list.begin(), o.list.end(),
                        [](auto& x, auto& y) { return x->Equals(*y); });
    default:
      // The remaining types, such as VTYPE_NULL, carry no payload to compare, so the matching type
      // is enough.
      return true;
  }
}

namespace {

// Shared state of the four wrappers.
template <class S>
class NodeWrapper : public ApiObject<S> {
 public:
  NodeWrapper(NodePtr node, bool owned, bool read_only)
      : node_(std::move(node)), owned_(owned), ro_(read_only) {}
  // Shared with the container's slot and with other wrappers of the same element. It keeps the
  // element alive after the container drops it; from then on writes through this wrapper no longer
  // reach the container.
  NodePtr node_;
  // True for wrappers made by the getters below, false for created or copied values. It is what
  // is_owned reports and plays no part in the node's lifetime.
  bool owned_;
  // Belongs to the wrapper, not to the node. The getters pass it on to the views they make, so a
  // view taken from a read-only container is read-only as well.
  bool ro_;
};

class ValueImpl;
class DictionaryImpl;
class ListImpl;
class BinaryImpl;

// Finds the C++ wrapper behind a C structure. The result can be null, so the callbacks test it
// before they touch node_.
template <class T, class S>
T* Self(S* self) {
  return ApiObject<S>::template From<T>(self);
}

// Copies the element given by a structure into a fresh node; null when the structure is not usable.
NodePtr CopyOf(cef_value_t* v) {
  // The result is a detached copy, so a container can be put into itself or into one of its own
  // children without making a loop of shared pointers.
  NodePtr n = NodeOf(v);
  return n ? n->DeepCopy() : nullptr;
}
template <class S>
NodePtr CopyOfContainer(S* v, cef_value_type_t type) {
  NodePtr n = NodeOf(v);
  // The type is checked again because a view's node may have been turned into something else since
  // the view was taken. The null result makes Put return 0 and leave the target as it was.
  return n && n->type == type ? n->DeepCopy() : nullptr;
}

// Replaces the content of `target` by `source` (both nodes; the target keeps its identity).
void Assign(Node& target, const Node& source) {
  // The copy must be complete before target is overwritten, since the two can overlap. If target
  // is element a of dictionary source, a receives a snapshot of source with the old a inside it;
  // sharing the children instead would make a contain itself, and DeepCopy would never end.
  NodePtr copy = source.DeepCopy();
  target = std::move(*copy);
}

// ---- The generic value ----

class ValueImpl : public NodeWrapper<cef_value_t> {
 public:
  // The callbacks capture nothing, as plain C function pointers require, and find their wrapper
  // again from self on each call.
  ValueImpl(NodePtr node, bool owned, bool ro) : NodeWrapper(std::move(node), owned, ro) {
    cef_value_t* a = Api();
    // A generic value can take on any type, so unlike the dictionary and list wrappers it stays
    // valid whatever its node becomes.
    a->is_valid = Catching([](cef_value_t* self) -> int { return Self<ValueImpl>(self) ? 1 : 0; });
    a->is_owned = Catching([](cef_value_t* self) -> int {
      auto* me = Self<ValueImpl>(self);
      return me && me->owned_ ? 1 : 0;
    });
    a->is_read_only = Catching([](cef_value_t* self) -> int {
      auto* me = Self<ValueImpl>(self);
      return me && me->ro_ ? 1 : 0;
    });
    a->is_same = Catching([](cef_value_t* self, cef_value_t* that) -> int {
      // By the rule of CEF's C API, a structure passed as an argument brings a reference that the
      // callee has to give back. The adopting object is declared first so that this happens on
      // each return path, and it stays in scope while the node is looked up.
      Adopt<cef_value_t> other(that);
      auto* me = Self<ValueImpl>(self);
      // Identity is that of the node, not of the structure: two get_value calls for the same key
      // return two structures, and is_same still gives 1 for them.
      return me && me->node_ == NodeOf(that) ? 1 : 0;
    });
    a->is_equal = Catching([](cef_value_t* self, cef_value_t* that) -> int {
      Adopt<cef_value_t> other(that);
      auto* me = Self<ValueImpl>(self);
      NodePtr o = NodeOf(that);
      return me && o && me->node_->Equals(*o) ? 1 : 0;
    });
    a->copy = Catching([](cef_value_t* self) -> cef_value_t* {
      auto* me = Self<ValueImpl>(self);
      // The copy is unowned and writable even when this value is a read-only view, because it has
      // a tree of its own.
      return me ? NewValueStruct(me->node_->DeepCopy(), false, false) : nullptr;
    });
    a->get_type = Catching([](cef_value_t* self) -> cef_value_type_t {
      auto* me = Self<ValueImpl>(self);
      return me ? me->node_->type : VTYPE_INVALID;
    });
    a->get_bool = Catching([](cef_value_t* self) -> int {
      auto* me = Self<ValueImpl>(self);
      return me && me->node_->type == VTYPE_BOOL && me->node_->b ? 1 : 0;
    });
    a->get_int = Catching([](cef_value_t* self) -> int {
      auto* me = Self<ValueImpl>(self);
      return me && me->node_->type == VTYPE_INT ? me->node_->i : 0;
    });
    a->get_double = Catching([](cef_value_t* self) -> double {
      auto* me = Self<ValueImpl>(self);
      if (!me) return 0;
      if (me->node_->type == VTYPE_DOUBLE) return me->node_->d;
      // An int is widened, so a stored 3 reads as 3.0. The reverse does not hold: get_int on a
      // stored 3.0 returns 0.
      return me->node_->type == VTYPE_INT ? me->node_->i : 0;
    });
    a->get_string = Catching([](cef_value_t* self) -> cef_string_userfree_t {
      return Guarded("cef_value_t.get_string", static_cast<cef_string_userfree_t>(nullptr), [&] {
        auto* me = Self<ValueImpl>(self);
        if (!me || me->node_->type != VTYPE_STRING) return static_cast<cef_string_userfree_t>(nullptr);
        return NewUserFree(me->node_->s, true);
      });
    });
    a->get_binary = Catching([](cef_value_t* self) -> cef_binary_value_t* {
      auto* me = Self<ValueImpl>(self);
      if (!me || me->node_->type != VTYPE_BINARY) return nullptr;
      return NewBinaryStruct(me->node_, true, me->ro_);
    });
    a->get_dictionary = Catching([](cef_value_t* self) -> cef_dictionary_value_t* {
      auto* me = Self<ValueImpl>(self);
      if (!me || me->node_->type != VTYPE_DICTIONARY) return nullptr;
      // The new structure shares this value's node, so changes through it show here at once. If
      // this value is later set to another type, that structure becomes invalid, since Valid looks
      // at the node's current type.
      return NewDictionaryStruct(me->node_, true, me->ro_);
    });
    a->get_list = Catching([](cef_value_t* self) -> cef_list_value_t* {
      auto* me = Self<ValueImpl>(self);
      if (!me || me->node_->type != VTYPE_LIST) return nullptr;
      return NewListStruct(me->node_, true, me->ro_);
    });
    // Assigning a fresh Node clears the payload of the previous type and falls back to VTYPE_NULL.
    // The node object itself stays, so the parent container and other views of this element see
    // the change; the setters below reset it the same way before filling in their field.
    a->set_null = Catching([](cef_value_t* self) -> int { return Set(self, [](Node& n) { n = Node{}; }); });
    a->set_bool = Catching([](cef_value_t* self, int value) -> int {
      return Set(self, [&](Node& n) {
        n = Node{};
        n.type = VTYPE_BOOL;
        n.b = value != 0;
      });
    });
    a->set_int = Catching([](cef_value_t* self, int value) -> int {
      return Set(self, [&](Node& n) {
        n = Node{};
        n.type = VTYPE_INT;
        n.i = value;
      });
    });
    a->set_double = Catching([](cef_value_t* self, double value) -> int {
      return Set(self, [&](Node& n) {
        n = Node{};
        n.type = VTYPE_DOUBLE;
        n.d = value;
      });
    });
    a->set_string = Catching([](cef_value_t* self, const cef_string_t* value) -> int {
      std::u16string text = ToU16(value);
      return Set(self, [&](Node& n) {
        n = Node{};
        n.type = VTYPE_STRING;
        n.s = text;
      });
    });
    a->set_binary = Catching([](cef_value_t* self, cef_binary_value_t* value) -> int {
      Adopt<cef_binary_value_t> arg(value);
      NodePtr src = NodeOf(value);
      if (!src) return 0;
      // Assign writes into the existing node rather than swapping the pointer, so a value that is
      // a view of a container's element changes that container too. The type comes along with the
      // copied content.
      return Set(self, [&](Node& n) { Assign(n, *src); });
    });
    a->set_dictionary = Catching([](cef_value_t* self, cef_dictionary_value_t* value) -> int {
      Adopt<cef_dictionary_value_t> arg(value);
      NodePtr src = NodeOf(value);
      if (!src) return 0;
      return Set(self, [&](Node& n) { Assign(n, *src); });
    });
    a->set_list = Catching([](cef_value_t* self, cef_list_value_t* value) -> int {
      Adopt<cef_list_value_t> arg(value);
      NodePtr src = NodeOf(value);
      if (!src) return 0;
      return Set(self, [&](Node& n) { Assign(n, *src); });
    });
  }

  // Common path of the setters. A read-only or unrecognised value returns 0 before change runs, so
  // a refused call leaves the node untouched.
  template <class F>
  static int Set(cef_value_t* self, F&& change) {
    return Guarded("cef_value_t.set", 0, [&] {
      auto* me = Self<ValueImpl>(self);
      if (!me || me->ro_) return 0;
      change(*me->node_);
      return 1;
    });
  }
};

// ---- Binary ----

class BinaryImpl : public NodeWrapper<cef_binary_value_t> {
 public:
  // Binary wrappers have no setters; their content changes when a generic value over the same node
  // is set.
  BinaryImpl(NodePtr node, bool owned, bool ro) : NodeWrapper(std::move(node), owned, ro) {
    cef_binary_value_t* a = Api();
    a->is_valid = Catching([](cef_binary_value_t* self) -> int {
      auto* me = Self<BinaryImpl>(self);
      return me && me->node_->type == VTYPE_BINARY ? 1 : 0;
    });
    a->is_owned = Catching([](cef_binary_value_t* self) -> int {
      auto* me = Self<BinaryImpl>(self);
      return me && me->owned_ ? 1 : 0;
    });
    a->is_same = Catching([](cef_binary_value_t* self, cef_binary_value_t* that) -> int {
      Adopt<cef_binary_value_t> other(that);
      auto* me = Self<BinaryImpl>(self);
      return me && me->node_ == NodeOf(that) ? 1 : 0;
    });
    a->is_equal = Catching([](cef_binary_value_t* self, cef_binary_value_t* that) -> int {
      Adopt<cef_binary_value_t> other(that);
      auto* me = Self<BinaryImpl>(self);
      NodePtr o = NodeOf(that);
      return me && o && me->node_->Equals(*o) ? 1 : 0;
    });
    a->copy = Catching([](cef_binary_value_t* self) -> cef_binary_value_t* {
      auto* me = Self<BinaryImpl>(self);
      return me ? NewBinaryStruct(me->node_->DeepCopy(), false, false) : nullptr;
    });
    a->get_size = Catching([](cef_binary_value_t* self) -> size_t {
      auto* me = Self<BinaryImpl>(self);
      // No type check is needed: a node that was set to another type has had its bytes cleared, so
      // the size reads 0.
      return me ? me->node_->bin.size() : 0;
    });
    a->get_data = Catching(
        [](cef_binary_value_t* self, void* buffer, size_t buffer_size, size_t data_offset) -> size_t {
          auto* me = Self<BinaryImpl>(self);
          if (!me || !buffer) return 0;
          const auto& bin = me->node_->bin;
          // This must come before the subtraction below, which is unsigned and would wrap round to
          // a huge count for an offset past the end.
          if (data_offset >= bin.size()) return 0;
          // Copies what fits in the buffer or what is left, whichever is less: 10 bytes with
          // offset 8 and a buffer of 16 give min(16, 2) = 2.
          size_t n = std::min(buffer_size, bin.size() - data_offset);
          std::memcpy(buffer, bin.data() + data_offset, n);
          return n;
        });
  }
};

// ---- Dictionary ----

class DictionaryImpl : public NodeWrapper<cef_dictionary_value_t> {
 public:
  // Reading callbacks reach the node through Valid or Find, changing ones through Writable or Put,
  // so the checks for type and read-only state sit in those four helpers.
  DictionaryImpl(NodePtr node, bool owned, bool ro) : NodeWrapper(std::move(node), owned, ro) {
    cef_dictionary_value_t* a = Api();
    using D = cef_dictionary_value_t;
    a->is_valid = Catching([](D* self) -> int { return Valid(self) ? 1 : 0; });
    a->is_owned = Catching([](D* self) -> int {
      auto* me = Valid(self);
      return me && me->owned_ ? 1 : 0;
    });
    a->is_read_only = Catching([](D* self) -> int {
      auto* me = Valid(self);
      return me && me->ro_ ? 1 : 0;
    });
    a->is_same = Catching([](D* self, D* that) -> int {
      Adopt<D> other(that);
      auto* me = Valid(self);
      return me && me->node_ == NodeOf(that) ? 1 : 0;
    });
    a->is_equal = Catching([](D* self, D* that) -> int {
      Adopt<D> other(that);
      auto* me = Valid(self);
      NodePtr o = NodeOf(that);
      return me && o && me->node_->Equals(*o) ? 1 : 0;
    });
    a->copy = Catching([](D* self, int exclude_empty_children) -> D* {
      return Guarded("cef_dictionary_value_t.copy", static_cast<D*>(nullptr), [&]() -> D* {
        auto* me = Valid(self);
        // The flag prunes children, not the dictionary itself: if nothing is left, the caller
        // still gets an empty dictionary rather than null.
        return me ? NewDictionaryStruct(me->node_->DeepCopy(exclude_empty_children != 0), false, false)
                  : nullptr;
      });
    });
    a->get_size = Catching([](D* self) -> size_t {
      auto* me = Valid(self);
      return me ? me->node_->dict.size() : 0;
    });
    a->clear = Catching([](D* self) -> int {
      auto* me = Writable(self);
      if (!me) return 0;
      // Drops the container's references. An element that still has a view lives on through that
      // view's node_.
      me->node_->dict.clear();
      return 1;
    });
    a->has_key = Catching([](D* self, const cef_string_t* key) -> int { return Find(self, key) ? 1 : 0; });
    a->get_keys = Catching([](D* self, cef_string_list_t keys) -> int {
      return Guarded("cef_dictionary_value_t.get_keys", 0, [&] {
        auto* me = Valid(self);
        if (!me || !keys) return 0;
        // Keys come out in the map's sorted order, not in the order of insertion, and are appended
        // to whatever the caller's list already holds.
        for (auto& item : me->node_->dict) {
          cef_string_t k = View(item.first);
          cef_string_list_append(keys, &k);
        }
        return 1;
      });
    });
    a->remove = Catching([](D* self, const cef_string_t* key) -> int {
      auto* me = Writable(self);
      // Erasing by key returns 1 or 0, so removing an absent key reports 0.
      return me && me->node_->dict.erase(ToU16(key)) == 1 ? 1 : 0;
    });
    a->get_type = Catching([](D* self, const cef_string_t* key) -> cef_value_type_t {
      NodePtr n = Find(self, key);
      // VTYPE_INVALID means there is no such key, while a key that holds a null gives VTYPE_NULL.
      return n ? n->type : VTYPE_INVALID;
    });
    a->get_value = Catching([](D* self, const cef_string_t* key) -> cef_value_t* {
      NodePtr n = Find(self, key);
      // Valid(self) can be dereferenced without a check here, since Find returns a node just for a
      // valid wrapper. The getters below that build structures rely on the same fact.
      return n ? NewValueStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->get_bool = Catching([](D* self, const cef_string_t* key) -> int {
      NodePtr n = Find(self, key);
      // A 0 can mean false, a missing key or another type; get_type tells these apart.
      return n && n->type == VTYPE_BOOL && n->b ? 1 : 0;
    });
    a->get_int = Catching([](D* self, const cef_string_t* key) -> int {
      NodePtr n = Find(self, key);
      return n && n->type == VTYPE_INT ? n->i : 0;
    });
    a->get_double = Catching([](D* self, const cef_string_t* key) -> double {
      NodePtr n = Find(self, key);
      if (!n) return 0;
      return n->type == VTYPE_DOUBLE ? n->d : (n->type == VTYPE_INT ? n->i : 0);
    });
    a->get_string = Catching([](D* self, const cef_string_t* key) -> cef_string_userfree_t {
      NodePtr n = Find(self, key);
      return n && n->type == VTYPE_STRING ? NewUserFree(n->s, true) : nullptr;
    });
    a->get_binary = Catching([](D* self, const cef_string_t* key) -> cef_binary_value_t* {
      NodePtr n = Find(self, key);
      return n && n->type == VTYPE_BINARY ? NewBinaryStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->get_dictionary = Catching([](D* self, const cef_string_t* key) -> D* {
      NodePtr n = Find(self, key);
      return n && n->type == VTYPE_DICTIONARY ? NewDictionaryStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->get_list = Catching([](D* self, const cef_string_t* key) -> cef_list_value_t* {
      NodePtr n = Find(self, key);
      return n && n->type == VTYPE_LIST ? NewListStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->set_value = Catching([](D* self, const cef_string_t* key, cef_value_t* value) -> int {
      Adopt<cef_value_t> arg(value);
      // An unusable value gives a null copy, which Put refuses, so the key keeps its former
      // element.
      return Put(self, key, CopyOf(value));
    });
    a->set_null = Catching(
        [](D* self, const cef_string_t* key) -> int { return Put(self, key, Node::Make(VTYPE_NULL)); });
    a->set_bool = Catching([](D* self, const cef_string_t* key, int value) -> int {
      NodePtr n = Node::Make(VTYPE_BOOL);
      n->b = value != 0;
      return Put(self, key, n);
    });
    a->set_int = Catching([](D* self, const cef_string_t* key, int value) -> int {
      NodePtr n = Node::Make(VTYPE_INT);
      n->i = value;
      return Put(self, key, n);
    });
    a->set_double = Catching([](D* self, const cef_string_t* key, double value) -> int {
      NodePtr n = Node::Make(VTYPE_DOUBLE);
      n->d = value;
      return Put(self, key, n);
    });
    a->set_string = Catching([](D* self, const cef_string_t* key, const cef_string_t* value) -> int {
      NodePtr n = Node::Make(VTYPE_STRING);
      n->s = ToU16(value);
      return Put(self, key, n);
    });
    a->set_binary = Catching([](D* self, const cef_string_t* key, cef_binary_value_t* value) -> int {
      Adopt<cef_binary_value_t> arg(value);
      return Put(self, key, CopyOfContainer(value, VTYPE_BINARY));
    });
    a->set_dictionary = Catching([](D* self, const cef_string_t* key, D* value) -> int {
      Adopt<D> arg(value);
      return Put(self, key, CopyOfContainer(value, VTYPE_DICTIONARY));
    });
    a->set_list = Catching([](D* self, const cef_string_t* key, cef_list_value_t* value) -> int {
      Adopt<cef_list_value_t> arg(value);
      return Put(self, key, CopyOfContainer(value, VTYPE_LIST));
    });
  }

  // The wrapper while its node is still a dictionary (a view whose element was replaced is invalid).
  static DictionaryImpl* Valid(cef_dictionary_value_t* self) {
    auto* me = Self<DictionaryImpl>(self);
    return me && me->node_->type == VTYPE_DICTIONARY ? me : nullptr;
  }
  // Adds the read-only check on top of Valid; clear, remove and Put go through it.
  static DictionaryImpl* Writable(cef_dictionary_value_t* self) {
    auto* me = Valid(self);
    return me && !me->ro_ ? me : nullptr;
  }
  // Returns the stored node itself, not a copy, so the caller can wrap it as a live view. Null
  // stands for an invalid wrapper as well as for a missing key.
  static NodePtr Find(cef_dictionary_value_t* self, const cef_string_t* key) {
    auto* me = Valid(self);
    if (!me) return nullptr;
    auto it = me->node_->dict.find(ToU16(key));
    return it == me->node_->dict.end() ? nullptr : it->second;
  }
  static int Put(cef_dictionary_value_t* self, const cef_string_t* key, NodePtr n) {
    return Guarded("cef_dictionary_value_t.set", 0, [&] {
      auto* me = Writable(self);
      if (!me || !n) return 0;
      // Puts a new node in the slot instead of overwriting the old one, unlike ValueImpl::Set.
      // With a = 1 and a view v of a, setting a to 2 here leaves v reading 1, whereas v.set_int(3)
      // before that would have changed the dictionary.
      me->node_->dict[ToU16(key)] = std::move(n);
      return 1;
    });
  }
};

// ---- List ----

class ListImpl : public NodeWrapper<cef_list_value_t> {
 public:
  // Follows the dictionary's scheme, with At in place of Find and an index in place of the key.
  ListImpl(NodePtr node, bool owned, bool ro) : NodeWrapper(std::move(node), owned, ro) {
    cef_list_value_t* a = Api();
    using L = cef_list_value_t;
    a->is_valid = Catching([](L* self) -> int { return Valid(self) ? 1 : 0; });
    a->is_owned = Catching([](L* self) -> int {
      auto* me = Valid(self);
      return me && me->owned_ ? 1 : 0;
    });
    a->is_read_only = Catching([](L* self) -> int {
      auto* me = Valid(self);
      return me && me->ro_ ? 1 : 0;
    });
    a->is_same = Catching([](L* self, L* that) -> int {
      Adopt<L> other(that);
      auto* me = Valid(self);
      return me && me->node_ == NodeOf(that) ? 1 : 0;
    });
    a->is_equal = Catching([](L* self, L* that) -> int {
      Adopt<L> other(that);
      auto* me = Valid(self);
      NodePtr o = NodeOf(that);
      return me && o && me->node_->Equals(*o) ? 1 : 0;
    });
    a->copy = Catching([](L* self) -> L* {
      auto* me = Valid(self);
      return me ? NewListStruct(me->node_->DeepCopy(), false, false) : nullptr;
    });
    a->set_size = Catching([](L* self, size_t size) -> int {
      return Guarded("cef_list_value_t.set_size", 0, [&] {
        auto* me = Writable(self);
        if (!me) return 0;
        auto& list = me->node_->list;
        size_t old = list.size();
        list.resize(size);
        // Growing with resize adds null pointers, and DeepCopy, Equals and other code dereference
        // elements unchecked, so each new slot needs a real node. Going from 2 to 4 fills slots 2
        // and 3; when shrinking, the loop does not run and the tail is simply cut off.
        for (size_t i = old; i < size; ++i) list[i] = Node::Make(VTYPE_NULL);
        return 1;
      });
    });
    a->get_size = Catching([](L* self) -> size_t {
      auto* me = Valid(self);
      return me ? me->node_->list.size() : 0;
    });
    a->clear = Catching([](L* self) -> int {
      auto* me = Writable(self);
      if (!me) return 0;
      me->node_->list.clear();
      return 1;
    });
    a->remove = Catching([](L* self, size_t index) -> int {
      auto* me = Writable(self);
      if (!me || index >= me->node_->list.size()) return 0;
      // Later elements move down by one, so indexes a caller holds beyond this point shift. Views
      // are not affected, as they hold nodes and not positions.
      me->node_->list.erase(me->node_->list.begin() + static_cast<std::ptrdiff_t>(index));
      return 1;
    });
    a->get_type = Catching([](L* self, size_t index) -> cef_value_type_t {
      // An index past the end gives VTYPE_INVALID; reading, unlike setting, does not grow the
      // list.
      NodePtr n = At(self, index);
      return n ? n->type : VTYPE_INVALID;
    });
    a->get_value = Catching([](L* self, size_t index) -> cef_value_t* {
      NodePtr n = At(self, index);
      return n ? NewValueStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->get_bool = Catching([](L* self, size_t index) -> int {
      NodePtr n = At(self, index);
      return n && n->type == VTYPE_BOOL && n->b ? 1 : 0;
    });
    a->get_int = Catching([](L* self, size_t index) -> int {
      NodePtr n = At(self, index);
      return n && n->type == VTYPE_INT ? n->i : 0;
    });
    a->get_double = Catching([](L* self, size_t index) -> double {
      NodePtr n = At(self, index);
      if (!n) return 0;
      return n->type == VTYPE_DOUBLE ? n->d : (n->type == VTYPE_INT ? n->i : 0);
    });
    a->get_string = Catching([](L* self, size_t index) -> cef_string_userfree_t {
      NodePtr n = At(self, index);
      return n && n->type == VTYPE_STRING ? NewUserFree(n->s, true) : nullptr;
    });
    a->get_binary = Catching([](L* self, size_t index) -> cef_binary_value_t* {
      NodePtr n = At(self, index);
      return n && n->type == VTYPE_BINARY ? NewBinaryStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->get_dictionary = Catching([](L* self, size_t index) -> cef_dictionary_value_t* {
      NodePtr n = At(self, index);
      return n && n->type == VTYPE_DICTIONARY ? NewDictionaryStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->get_list = Catching([](L* self, size_t index) -> L* {
      NodePtr n = At(self, index);
      return n && n->type == VTYPE_LIST ? NewListStruct(n, true, Valid(self)->ro_) : nullptr;
    });
    a->set_value = Catching([](L* self, size_t index, cef_value_t* value) -> int {
      Adopt<cef_value_t> arg(value);
      return Put(self, index, CopyOf(value));
    });
    a->set_null =
        Catching([](L* self, size_t index) -> int { return Put(self, index, Node::Make(VTYPE_NULL)); });
    a->set_bool = Catching([](L* self, size_t index, int value) -> int {
      NodePtr n = Node::Make(VTYPE_BOOL);
      n->b = value != 0;
      return Put(self, index, n);
    });
    a->set_int = Catching([](L* self, size_t index, int value) -> int {
      NodePtr n = Node::Make(VTYPE_INT);
      n->i = value;
      return Put(self, index, n);
    });
    a->set_double = Catching([](L* self, size_t index, double value) -> int {
      NodePtr n = Node::Make(VTYPE_DOUBLE);
      n->d = value;
      return Put(self, index, n);
    });
    a->set_string = Catching([](L* self, size_t index, const cef_string_t* value) -> int {
      NodePtr n = Node::Make(VTYPE_STRING);
      n->s = ToU16(value);
      return Put(self, index, n);
    });
    a->set_binary = Catching([](L* self, size_t index, cef_binary_value_t* value) -> int {
      Adopt<cef_binary_value_t> arg(value);
      return Put(self, index, CopyOfContainer(value, VTYPE_BINARY));
    });
    a->set_dictionary = Catching([](L* self, size_t index, cef_dictionary_value_t* value) -> int {
      Adopt<cef_dictionary_value_t> arg(value);
      return Put(self, index, CopyOfContainer(value, VTYPE_DICTIONARY));
    });
    a->set_list = Catching([](L* self, size_t index, L* value) -> int {
      Adopt<L> arg(value);
      return Put(self, index, CopyOfContainer(value, VTYPE_LIST));
    });
  }

  // Reads the type on each call, so a list view turns invalid as soon as its node is set to
  // something else, and valid again if the node becomes a list once more.
  static ListImpl* Valid(cef_list_value_t* self) {
    auto* me = Self<ListImpl>(self);
    return me && me->node_->type == VTYPE_LIST ? me : nullptr;
  }
  static ListImpl* Writable(cef_list_value_t* self) {
    auto* me = Valid(self);
    return me && !me->ro_ ? me : nullptr;
  }
  // The bounds check for the element getters; it returns the shared node, so a view made from it
  // writes into the list.
  static NodePtr At(cef_list_value_t* self, size_t index) {
    auto* me = Valid(self);
    if (!me || index >= me->node_->list.size()) return nullptr;
    return me->node_->list[index];
  }
  // Setting past the end grows the list with nulls, as the engine's lists do.
  static int Put(cef_list_value_t* self, size_t index, NodePtr n) {
    return Guarded("cef_list_value_t.set", 0, [&] {
      auto* me = Writable(self);
      // A null node, from a failed copy, is turned away before the list grows, so a refused call
      // does not change its length.
      if (!me || !n) return 0;
      auto& list = me->node_->list;
      while (list.size() <= index) list.push_back(Node::Make(VTYPE_NULL));
      // The slot exists by now: setting index 5 in a list of 2 first appends nulls at 2, 3, 4 and
      // 5, and then the last of them is replaced, for a size of 6.
      list[index] = std::move(n);
      return 1;
    });
  }
};

// Does not look at the node's type, so a dictionary or list view that has gone invalid still
// yields its node; callers that need a given type must compare it, as CopyOfContainer does.
template <class T, class S>
NodePtr NodeBehind(S* s) {
  auto* me = Self<T>(s);
  return me ? me->node_ : nullptr;
}

}  // namespace

// Each call allocates a new wrapper even for a node that already has one, so pointers to
// structures cannot be compared to tell whether two elements are the same.
cef_value_t* NewValueStruct(NodePtr node, bool owned, bool read_only) {
  return (new ValueImpl(std::move(node), owned, read_only))->Api();
}
cef_dictionary_value_t* NewDictionaryStruct(NodePtr node, bool owned, bool read_only) {
  return (new DictionaryImpl(std::move(node), owned, read_only))->Api();
}
cef_list_value_t* NewListStruct(NodePtr node, bool owned, bool read_only) {
  return (new ListImpl(std::move(node), owned, read_only))->Api();
}
cef_binary_value_t* NewBinaryStruct(NodePtr node, bool owned, bool read_only) {
  return (new BinaryImpl(std::move(node), owned, read_only))->Api();
}

NodePtr NodeOf(cef_value_t* v) {
  return NodeBehind<ValueImpl>(v);
}
NodePtr NodeOf(cef_dictionary_value_t* v) {
  return NodeBehind<DictionaryImpl>(v);
}
NodePtr NodeOf(cef_list_value_t* v) {
  return NodeBehind<ListImpl>(v);
}
NodePtr NodeOf(cef_binary_value_t* v) {
  return NodeBehind<BinaryImpl>(v);
}

void SetListReadOnly(cef_list_value_t* list, bool read_only) {
  // Changes this one wrapper and does nothing for a null or unrecognised list. Views copy the flag
  // when they are made, so it has to be set before elements are handed out.
  if (auto* me = Self<ListImpl>(list)) me->ro_ = read_only;
}

}  // namespace tmx::engine

using namespace tmx::engine;

extern "C" {

CEF_EXPORT cef_value_t* cef_value_create(void) {
  return Guarded("cef_value_create", static_cast<cef_value_t*>(nullptr),
                 [] { return NewValueStruct(Node::Make(VTYPE_NULL), false, false); });
}

CEF_EXPORT cef_binary_value_t* cef_binary_value_create(const void* data, size_t data_size) {
  return Guarded("cef_binary_value_create", static_cast<cef_binary_value_t*>(nullptr), [&] {
    // A null pointer is accepted with size 0 and gives an empty block. The cast keeps both returns
    // of the lambda the same type, which its deduced return type requires.
    if (!data && data_size) return static_cast<cef_binary_value_t*>(nullptr);
    NodePtr n = Node::Make(VTYPE_BINARY);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // The bytes are copied, so the caller may free or reuse its buffer after the call.
    n->bin.assign(bytes, bytes + data_size);
    return NewBinaryStruct(n, false, false);
  });
}

CEF_EXPORT cef_dictionary_value_t* cef_dictionary_value_create(void) {
  return Guarded("cef_dictionary_value_create", static_cast<cef_dictionary_value_t*>(nullptr),
                 [] { return NewDictionaryStruct(Node::Make(VTYPE_DICTIONARY), false, false); });
}

CEF_EXPORT cef_list_value_t* cef_list_value_create(void) {
  return Guarded("cef_list_value_create", static_cast<cef_list_value_t*>(nullptr),
                 [] { return NewListStruct(Node::Make(VTYPE_LIST), false, false); });
}

}  // extern "C"
