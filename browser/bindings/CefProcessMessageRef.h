// Wrapper of a process message: a name and a list of arguments sent between
// the engine's processes.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefProcessMessageRef : public TCefBaseRefCountedRef, public ICefProcessMessage {
 public:
  explicit TCefProcessMessageRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefProcessMessage> UnWrap(void* aData);
  static Ref<ICefProcessMessage> New(const std::string& aName);

  bool IsValid() override;
  bool IsReadOnly() override;
  Ref<ICefProcessMessage> Copy() override;
  std::string GetName() override;
  Ref<ICefListValue> GetArgumentList() override;
  Ref<ICefSharedMemoryRegion> GetSharedMemoryRegion() override;

 protected:
  ~TCefProcessMessageRef() override = default;

 private:
  cef_process_message_t* Message() const { return DataAs<cef_process_message_t>(); }
};

}  // namespace tmx
