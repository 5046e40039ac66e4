// One option of the engine host's objects: a getter Name(), a setter
// SetName(v) and its field FName with its initial value. The macro leaves
// the class in its private part.
#pragma once

// clang-format off
#define TMX_CEF_PROPERTY(type, name, initial)              \
 public:                                                   \
  type const& name() const { return F##name; }             \
  void Set##name(type const& aValue) { F##name = aValue; } \
                                                           \
 private:                                                  \
  type F##name = initial;
// clang-format on
