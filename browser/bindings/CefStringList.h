// Text lists, maps and multimaps held by engine handles.
//
// An Own object allocates its handle and frees it when it dies; a Ref list
// borrows a handle that belongs to someone else and never frees it. With no
// handle (also when the engine library is not loaded) every operation gives
// its empty result.
#pragma once

#include "browser/bindings/CefInterfaces.h"
#include "platform/classes/RefCounted.h"

namespace tmx {

class TCefCustomStringList : public RefCounted, public ICefStringList {
 public:
  cef_string_list_t GetHandle() override;
  std::size_t GetSize() override;
  std::string GetValue(std::size_t aIndex) override;
  void Append(const std::string& aValue) override;
  void Clear() override;
  cef_string_list_t Copy() override;
  void CopyToStrings(TStrings* aStrings) override;
  void AddStrings(TStrings* aStrings) override;

 protected:
  TCefCustomStringList() = default;
  ~TCefCustomStringList() override = default;

  cef_string_list_t FHandle = nullptr;
};

class TCefStringListOwn : public TCefCustomStringList {
 public:
  TCefStringListOwn();

 protected:
  ~TCefStringListOwn() override;
};

class TCefStringListRef : public TCefCustomStringList {
 public:
  explicit TCefStringListRef(cef_string_list_t aHandle);
};

class TCefCustomStringMap : public RefCounted, public ICefStringMap {
 public:
  cef_string_map_t GetHandle() override;
  std::size_t GetSize() override;
  std::string Find(const std::string& aKey) override;
  std::string GetKey(std::size_t aIndex) override;
  std::string GetValue(std::size_t aIndex) override;
  bool Append(const std::string& aKey, const std::string& aValue) override;
  void Clear() override;

 protected:
  TCefCustomStringMap() = default;
  ~TCefCustomStringMap() override = default;

  cef_string_map_t FHandle = nullptr;
};

class TCefStringMapOwn : public TCefCustomStringMap {
 public:
  TCefStringMapOwn();

 protected:
  ~TCefStringMapOwn() override;
};

class TCefCustomStringMultimap : public RefCounted, public ICefStringMultimap {
 public:
  cef_string_multimap_t GetHandle() override;
  std::size_t GetSize() override;
  std::size_t FindCount(const std::string& aKey) override;
  std::string GetEnumerate(const std::string& aKey, std::size_t aValueIndex) override;
  std::string GetKey(std::size_t aIndex) override;
  std::string GetValue(std::size_t aIndex) override;
  bool Append(const std::string& aKey, const std::string& aValue) override;
  void Clear() override;

 protected:
  TCefCustomStringMultimap() = default;
  ~TCefCustomStringMultimap() override = default;

  cef_string_multimap_t FHandle = nullptr;
};

class TCefStringMultimapOwn : public TCefCustomStringMultimap {
 public:
  TCefStringMultimapOwn();

 protected:
  ~TCefStringMultimapOwn() override;
};

}  // namespace tmx
