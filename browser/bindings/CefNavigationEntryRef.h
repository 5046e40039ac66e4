// Wrapper of one entry of a browser's navigation history, by the rules of
// every wrapper: texts copied and freed, the completion time converted to a
// TDateTime.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

class TCefNavigationEntryRef : public TCefBaseRefCountedRef, public ICefNavigationEntry {
 public:
  explicit TCefNavigationEntryRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefNavigationEntry> UnWrap(void* aData);

  bool IsValid() override;
  std::string GetUrl() override;
  std::string GetDisplayUrl() override;
  std::string GetOriginalUrl() override;
  std::string GetTitle() override;
  TCefTransitionType GetTransitionType() override;
  bool HasPostData() override;
  TDateTime GetCompletionTime() override;
  int GetHttpStatusCode() override;
  Ref<ICefSSLStatus> GetSSLStatus() override;

 protected:
  ~TCefNavigationEntryRef() override = default;

 private:
  cef_navigation_entry_t* Entry() const { return DataAs<cef_navigation_entry_t>(); }
};

}  // namespace tmx
