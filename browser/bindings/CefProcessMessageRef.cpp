/*
 * Reads, copies and creates the engine's process messages through their C function table. Objects
 * the engine returns, such as a copy, the argument list or the shared memory region, are wrapped
 * at once by the UnWrap of their own class, so callers hold references to interfaces and no raw
 * pointers.
 */
#include "browser/bindings/CefProcessMessageRef.h"

#include "browser/bindings/CefDevToolsMessageObserver.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"

namespace tmx {

// Base header plus the 6 function pointers called below; a structure with more or fewer entries
// stops the build here.
static_assert(sizeof(cef_process_message_t) == sizeof(cef_base_ref_counted_t) + 6 * sizeof(void*));

Ref<ICefProcessMessage> TCefProcessMessageRef::UnWrap(void* aData) {
  return CefUnWrapAs<TCefProcessMessageRef, ICefProcessMessage>(aData);
}

Ref<ICefProcessMessage> TCefProcessMessageRef::New(const std::string& aName) {
  // Null without the library, since the create function lives in it.
  if (!CefLibLoaded()) return nullptr;
  const CefStringView name(aName);
  return UnWrap(cef_process_message_create(name));
}

bool TCefProcessMessageRef::IsValid() {
  return Message()->is_valid(Message()) != 0;
}
bool TCefProcessMessageRef::IsReadOnly() {
  return Message()->is_read_only(Message()) != 0;
}
Ref<ICefProcessMessage> TCefProcessMessageRef::Copy() {
  return UnWrap(Message()->copy(Message()));
}
std::string TCefProcessMessageRef::GetName() {
  return CefStringFreeAndGet(Message()->get_name(Message()));
}

Ref<ICefListValue> TCefProcessMessageRef::GetArgumentList() {
  return TCefListValueRef::UnWrap(Message()->get_argument_list(Message()));
}

Ref<ICefSharedMemoryRegion> TCefProcessMessageRef::GetSharedMemoryRegion() {
  return TCefSharedMemoryRegionRef::UnWrap(Message()->get_shared_memory_region(Message()));
}

}  // namespace tmx
