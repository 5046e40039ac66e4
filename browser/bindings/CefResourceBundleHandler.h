// The resource-bundle handler: localized strings and data resources that the
// program may supply in place of the engine's packs.
#pragma once

#include <cstddef>

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

// A forward declaration is enough, as only a pointer to the core is kept here.
class TCefApplicationCore;

// The virtual base gives a class that inherits it along several paths a single copy of it.
class ICefResourceBundleHandler : public virtual ICefBaseRefCounted {
 public:
  static constexpr TGUID IID = MakeGuid("09C264FD-7E03-41E3-87B3-4234E82B5EA2");
  virtual bool GetLocalizedString(int aStringId, std::string& aStringVal) = 0;
  virtual bool GetDataResource(int aResourceId, void*& aData, std::size_t& aDataSize) = 0;
  virtual bool GetDataResourceForScale(int aResourceId, cef_scale_factor_t aScaleFactor, void*& aData,
                                       std::size_t& aDataSize) = 0;
  virtual void RemoveReferences() = 0;
};

// Leaves the interface's methods open, so only a descendant that supplies them can be created.
class TCefResourceBundleHandlerOwn : public TCefBaseRefCountedOwn, public ICefResourceBundleHandler {
 protected:
  TCefResourceBundleHandlerOwn();
  ~TCefResourceBundleHandlerOwn() override = default;
};

class TCefCustomResourceBundleHandler : public TCefResourceBundleHandlerOwn {
 public:
  explicit TCefCustomResourceBundleHandler(TCefApplicationCore* aCefApp) : FCefApp(aCefApp) {}

  bool GetLocalizedString(int aStringId, std::string& aStringVal) override;
  bool GetDataResource(int aResourceId, void*& aData, std::size_t& aDataSize) override;
  bool GetDataResourceForScale(int aResourceId, cef_scale_factor_t aScaleFactor, void*& aData,
                               std::size_t& aDataSize) override;
  // After this the three queries answer false instead of reaching the core.
  void RemoveReferences() override { FCefApp = nullptr; }

 protected:
  ~TCefCustomResourceBundleHandler() override { RemoveReferences(); }

 private:
  // Borrowed and not counted: RemoveReferences has to be called before the core is destroyed if
  // the handler may outlive it.
  TCefApplicationCore* FCefApp;
};

}  // namespace tmx
