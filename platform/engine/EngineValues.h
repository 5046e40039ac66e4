// The engine's structured values: a variant value, a dictionary, a list and a block of bytes, all
// over one tree of shared nodes. A value, dictionary or list taken out of a container is a live view
// of the container's element; a value put into a container is copied into it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/EngineObject.h"

namespace tmx::engine {

struct Node;
using NodePtr = std::shared_ptr<Node>;

struct Node {
  cef_value_type_t type = VTYPE_NULL;
  bool b = false;
  int i = 0;
  double d = 0;
  std::u16string s;
  std::vector<uint8_t> bin;
  std::map<std::u16string, NodePtr> dict;
  std::vector<NodePtr> list;

  static NodePtr Make(cef_value_type_t type);
  NodePtr DeepCopy(bool exclude_empty_children = false) const;
  bool Equals(const Node& other) const;
};

// New structures over a node, with one reference for the receiver.
cef_value_t* NewValueStruct(NodePtr node, bool owned, bool read_only);
cef_dictionary_value_t* NewDictionaryStruct(NodePtr node, bool owned, bool read_only);
cef_list_value_t* NewListStruct(NodePtr node, bool owned, bool read_only);
cef_binary_value_t* NewBinaryStruct(NodePtr node, bool owned, bool read_only);

// The node behind a structure made by this library; null for null or a foreign structure.
NodePtr NodeOf(cef_value_t* v);
NodePtr NodeOf(cef_dictionary_value_t* v);
NodePtr NodeOf(cef_list_value_t* v);
NodePtr NodeOf(cef_binary_value_t* v);

// Marks a list (and what it holds) read-only, as a sent process message's arguments are.
void SetListReadOnly(cef_list_value_t* list, bool read_only);

}  // namespace tmx::engine
