/*
 * Lets the program answer the engine's requests for localized strings and data resources. The
 * constructor puts three C functions into the engine's structure; each finds the C++ object behind
 * self, calls the matching virtual method and turns its bool into 1 or 0. The custom handler
 * passes the question on to the application core through FCefApp and answers false once that
 * pointer is cleared. The core's call runs inside CefGuarded, and the whole C function inside
 * GuardEngineCallback.
 */
#include "browser/bindings/CefResourceBundleHandler.h"

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"

namespace tmx {

namespace {

// Gives null when there is no object behind self or it is of another class; the callbacks below
// then answer 0, which leaves the resource to the engine.
TCefResourceBundleHandlerOwn* HandlerOf(cef_resource_bundle_handler_t* self) {
  return dynamic_cast<TCefResourceBundleHandlerOwn*>(CefGetObject(self));
}

int CEF_CALLBACK cef_resource_bundle_handler_get_localized_string(cef_resource_bundle_handler_t* self,
                                                                  int string_id, cef_string_t* string) {
  return GuardEngineCallback("cef_resource_bundle_handler_get_localized_string", 0, [&] {
    auto* handler = HandlerOf(self);
    if (handler == nullptr) return 0;
    std::string text;
    const bool result = handler->GetLocalizedString(string_id, text);
    // The engine's record gets the text also when the answer is false.
    if (string != nullptr) {
      // The old text must be freed before the record is overwritten: without this its memory would
      // be lost, and in the reverse order the new text would be freed.
      CefStringFree(string);
      *string = CefStringAlloc(text);
    }
    return result ? 1 : 0;
  });
}

int CEF_CALLBACK cef_resource_bundle_handler_get_data_resource(cef_resource_bundle_handler_t* self,
                                                               int resource_id, void** data,
                                                               size_t* data_size) {
  return GuardEngineCallback("cef_resource_bundle_handler_get_data_resource", 0, [&] {
    auto* handler = HandlerOf(self);
    // Both output pointers are dereferenced in the call below, so they have to be checked first.
    if (handler == nullptr || data == nullptr || data_size == nullptr) return 0;
    // The handler writes straight into the engine's two variables. Only the address is passed on,
    // not a copy of the data, so the block must stay in memory after the call.
    return handler->GetDataResource(resource_id, *data, *data_size) ? 1 : 0;
  });
}

int CEF_CALLBACK cef_resource_bundle_handler_get_data_resource_for_scale(cef_resource_bundle_handler_t* self,
                                                                         int resource_id,
                                                                         cef_scale_factor_t scale_factor,
                                                                         void** data, size_t* data_size) {
  return GuardEngineCallback("cef_resource_bundle_handler_get_data_resource_for_scale", 0, [&] {
    auto* handler = HandlerOf(self);
    if (handler == nullptr || data == nullptr || data_size == nullptr) return 0;
    return handler->GetDataResourceForScale(resource_id, scale_factor, *data, *data_size) ? 1 : 0;
  });
}

}  // namespace

TCefResourceBundleHandlerOwn::TCefResourceBundleHandlerOwn()
    : TCefBaseRefCountedOwn(sizeof(cef_resource_bundle_handler_t)) {
  // The structure type named here must be the one whose size went to the base, or the assignments
  // below could write past the memory set aside.
  auto* data = DataAs<cef_resource_bundle_handler_t>();
  data->get_localized_string = cef_resource_bundle_handler_get_localized_string;
  data->get_data_resource = cef_resource_bundle_handler_get_data_resource;
  data->get_data_resource_for_scale = cef_resource_bundle_handler_get_data_resource_for_scale;
}

bool TCefCustomResourceBundleHandler::GetLocalizedString(int aStringId, std::string& aStringVal) {
  // Stays false when no core is attached or the guarded call ends before the assignment.
  bool result = false;
  CefGuarded("TCefCustomResourceBundleHandler.GetLocalizedString", [&] {
    if (FCefApp != nullptr) result = FCefApp->Internal_GetLocalizedString(aStringId, aStringVal);
  });
  return result;
}

bool TCefCustomResourceBundleHandler::GetDataResource(int aResourceId, void*& aData, std::size_t& aDataSize) {
  bool result = false;
  CefGuarded("TCefCustomResourceBundleHandler.GetDataResource", [&] {
    // Without a core, aData and aDataSize keep the values the caller passed in.
    if (FCefApp != nullptr) result = FCefApp->Internal_GetDataResource(aResourceId, aData, aDataSize);
  });
  return result;
}

bool TCefCustomResourceBundleHandler::GetDataResourceForScale(int aResourceId,
                                                              cef_scale_factor_t aScaleFactor, void*& aData,
                                                              std::size_t& aDataSize) {
  bool result = false;
  CefGuarded("TCefCustomResourceBundleHandler.GetDataResourceForScale", [&] {
    if (FCefApp != nullptr)
      result = FCefApp->Internal_GetDataResourceForScale(aResourceId, aScaleFactor, aData, aDataSize);
  });
  return result;
}

}  // namespace tmx
