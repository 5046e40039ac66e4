// Wrappers of an engine browser and its browser host.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"

namespace tmx {

// Lets the program drive an engine browser and its host through the interfaces ICefBrowser and
// ICefBrowserHost instead of the engine's C structures. Each wrapper hands one untyped pointer to
// its base, TCefBaseRefCountedRef, and a private accessor reads it back as the structure the
// wrapper stands for. The two lead to each other: GetHost goes from browser to host, GetBrowser
// back again. Navigation, loading state and frames are reached through the browser; window, input,
// rendering, printing, search and DevTools calls go through the host.
class TCefBrowserRef : public TCefBaseRefCountedRef, public ICefBrowser {
 public:
  // The pointer arrives untyped, so the compiler can't check it. It must point to a cef_browser_t,
  // because Browser() reads it as one; a host pointer passed here would compile and be misread at
  // the first call.
  explicit TCefBrowserRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefBrowser> UnWrap(void* aData);

  bool IsValid() override;
  Ref<ICefBrowserHost> GetHost() override;
  bool CanGoBack() override;
  void GoBack() override;
  bool CanGoForward() override;
  void GoForward() override;
  bool IsLoading() override;
  void Reload() override;
  void ReloadIgnoreCache() override;
  void StopLoad() override;
  int GetIdentifier() override;
  // Two wrappers can stand for one engine browser, so unequal Ref pointers don't prove that the
  // browsers differ.
  bool IsSame(const Ref<ICefBrowser>& aThat) override;
  bool IsPopup() override;
  bool HasDocument() override;
  Ref<ICefFrame> GetMainFrame() override;
  Ref<ICefFrame> GetFocusedFrame() override;
  // Identifiers are 64 bits wide; storing one in an int can cut it, and the lookup then misses the
  // frame.
  Ref<ICefFrame> GetFrameByident(std::int64_t aIdentifier) override;
  Ref<ICefFrame> GetFrame(const std::string& aName) override;
  // Gives the starting count for GetFrameIdentifiers. Frames can come and go between the two
  // calls, so afterwards rely on the count written back, not on this one.
  std::size_t GetFrameCount() override;
  // Sizes the array to aFrameCount zeros and lets the engine fill it and
  // write back the count; false without a call for a count of 0.
  bool GetFrameIdentifiers(std::size_t& aFrameCount,
                           TCefFrameIdentifierArray& aFrameIdentifierArray) override;
  bool GetFrameNames(TStrings* aFrameNames) override;

 protected:
  // Protected, so code that holds a wrapper can't delete it directly and must release its
  // reference instead.
  ~TCefBrowserRef() override = default;

 private:
  cef_browser_t* Browser() const { return DataAs<cef_browser_t>(); }
};

class TCefBrowserHostRef : public TCefBaseRefCountedRef, public ICefBrowserHost {
 public:
  explicit TCefBrowserHostRef(void* aData) : TCefBaseRefCountedRef(aData) {}
  static Ref<ICefBrowserHost> UnWrap(void* aData);

  Ref<ICefBrowser> GetBrowser() override;
  // With false the page's unload handlers may still ask the user, who can keep the browser open;
  // true closes without that question. Either way the browser may still exist when the call
  // returns.
  void CloseBrowser(bool aForceClose) override;
  bool TryCloseBrowser() override;
  void SetFocus(bool aFocus) override;
  TCefWindowHandle GetWindowHandle() override;
  TCefWindowHandle GetOpenerWindowHandle() override;
  bool HasView() override;
  Ref<ICefRequestContext> GetRequestContext() override;
  double GetZoomLevel() override;
  // Levels are exponents, not percentages: each whole step scales the page by 1.2, so level 0 is
  // 100 percent, level 1 is 120 and level 2 is 144.
  void SetZoomLevel(double aZoomLevel) override;
  void RunFileDialog(std::uint32_t aMode, const std::string& aTitle, const std::string& aDefaultFilePath,
                     TStrings* aAcceptFilters, const Ref<ICefRunFileDialogCallback>& aCallback) override;
  void RunFileDialogProc(std::uint32_t aMode, const std::string& aTitle, const std::string& aDefaultFilePath,
                         TStrings* aAcceptFilters, const TCefRunFileDialogCallbackProc& aCallback) override;
  void StartDownload(const std::string& aUrl) override;
  void DownloadImage(const std::string& aImageUrl, bool aIsFavicon, std::uint32_t aMaxImageSize,
                     bool aBypassCache, const Ref<ICefDownloadImageCallback>& aCallback) override;
  void Print() override;
  void PrintToPdf(const std::string& aPath, const TCefPdfPrintSettings* aSettings,
                  const Ref<ICefPdfPrintCallback>& aCallback) override;
  void PrintToPdfProc(const std::string& aPath, const TCefPdfPrintSettings* aSettings,
                      const TOnPdfPrintFinishedProc& aCallback) override;
  void Find(const std::string& aSearchText, bool aForward, bool aMatchCase, bool aFindNext) override;
  void StopFinding(bool aClearSelection) override;
  void ShowDevTools(const TCefWindowInfo* aWindowInfo, const Ref<ICefClient>& aClient,
                    const TCefBrowserSettings* aSettings, const TCefPoint* aInspectElementAt) override;
  void CloseDevTools() override;
  bool HasDevTools() override;
  bool SendDevToolsMessage(const std::string& aMessage) override;
  int ExecuteDevToolsMethod(int aMessageId, const std::string& aMethod,
                            const Ref<ICefDictionaryValue>& aParams) override;
  // The observer stays registered while the returned registration is held; dropping its last
  // reference ends the messages.
  Ref<ICefRegistration> AddDevToolsMessageObserver(
      const Ref<ICefDevToolsMessageObserver>& aObserver) override;
  void GetNavigationEntries(const Ref<ICefNavigationEntryVisitor>& aVisitor, bool aCurrentOnly) override;
  void GetNavigationEntriesProc(const TCefNavigationEntryVisitorProc& aVisitor, bool aCurrentOnly) override;
  void ReplaceMisspelling(const std::string& aWord) override;
  void AddWordToDictionary(const std::string& aWord) override;
  bool IsWindowRenderingDisabled() override;
  void WasResized() override;
  void WasHidden(bool aHidden) override;
  void NotifyScreenInfoChanged() override;
  void Invalidate(TCefPaintElementType aKind) override;
  void SendExternalBeginFrame() override;
  void SendKeyEvent(const TCefKeyEvent* aEvent) override;
  void SendMouseClickEvent(const TCefMouseEvent* aEvent, TCefMouseButtonType aKind, bool aMouseUp,
                           int aClickCount) override;
  void SendMouseMoveEvent(const TCefMouseEvent* aEvent, bool aMouseLeave) override;
  void SendMouseWheelEvent(const TCefMouseEvent* aEvent, int aDeltaX, int aDeltaY) override;
  void SendTouchEvent(const TCefTouchEvent* aEvent) override;
  void SendCaptureLostEvent() override;
  void NotifyMoveOrResizeStarted() override;
  int GetWindowlessFrameRate() override;
  void SetWindowlessFrameRate(int aFrameRate) override;
  void IMESetComposition(const std::string& aText, const std::vector<TCefCompositionUnderline>& aUnderlines,
                         const TCefRange* aReplacementRange, const TCefRange* aSelectionRange) override;
  void IMECommitText(const std::string& aText, const TCefRange* aReplacementRange,
                     int aRelativeCursorPos) override;
  void IMEFinishComposingText(bool aKeepSelection) override;
  void IMECancelComposition() override;
  // For a drag over a windowless browser the order is enter, then over for each move, then either
  // leave or drop.
  void DragTargetDragEnter(const Ref<ICefDragData>& aDragData, const TCefMouseEvent* aEvent,
                           std::uint32_t aAllowedOps) override;
  void DragTargetDragOver(const TCefMouseEvent* aEvent, std::uint32_t aAllowedOps) override;
  void DragTargetDragLeave() override;
  void DragTargetDrop(const TCefMouseEvent* aEvent) override;
  // Ends a drag that began in this browser; DragSourceSystemDragEnded follows once the system's
  // drag loop is over.
  void DragSourceEndedAt(int aX, int aY, std::uint32_t aOp) override;
  void DragSourceSystemDragEnded() override;
  Ref<ICefNavigationEntry> GetVisibleNavigationEntry() override;
  void SetAccessibilityState(TCefState aAccessibilityState) override;
  void SetAutoResizeEnabled(bool aEnabled, const TCefSize* aMinSize, const TCefSize* aMaxSize) override;
  Ref<ICefExtension> GetExtension() override;
  bool IsBackgroundHost() override;
  void SetAudioMuted(bool aMute) override;
  bool IsAudioMuted() override;

 protected:
  ~TCefBrowserHostRef() override = default;

 private:
  // As with Browser(), nothing verifies the type, so the pointer given to the constructor must be
  // a cef_browser_host_t.
  cef_browser_host_t* Host() const { return DataAs<cef_browser_host_t>(); }
};

}  // namespace tmx
