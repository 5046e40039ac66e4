// The smaller browser handlers: context menu, file dialog, download, drag,
// find, focus, JavaScript dialog, keyboard, permission, command, audio, frame
// and print. Each kind has its base implementation (TCef<Kind>HandlerOwn),
// which fills the engine structure and answers the neutral defaults, and the
// browser component's class (TCustom<Kind>Handler), which forwards every
// callback to one entry of IChromiumEvents through the component's events
// link until RemoveReferences cuts it off or the component ends.
#pragma once

#include "browser/bindings/CefBaseRefCounted.h"
#include "browser/bindings/CefChromiumEventsLink.h"

namespace tmx {

class TCefContextMenuHandlerOwn : public TCefBaseRefCountedOwn, public ICefContextMenuHandler {
 public:
  // The neutral answers apply to an instance of this class as it stands. A subclass changes only
  // the callbacks it overrides, so an application can replace one menu step and keep the defaults
  // for the rest.
  TCefContextMenuHandlerOwn();
  // Runs before the menu is shown, so entries added to or removed from aModel here decide what the
  // user sees. Leaving the model empty means no menu appears.
  void OnBeforeContextMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                           const Ref<ICefContextMenuParams>& aParams,
                           const Ref<ICefMenuModel>& aModel) override;
  // True tells the engine that the application displays the menu itself. aCallback must then be
  // continued with the chosen command or cancelled, at once or later, because the engine waits for
  // that answer. False leaves the display to the engine.
  bool RunContextMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                      const Ref<ICefContextMenuParams>& aParams, const Ref<ICefMenuModel>& aModel,
                      const Ref<ICefRunContextMenuCallback>& aCallback) override;
  // True marks the command as handled here, while false passes it on to the engine's own
  // implementation of aCommandId.
  bool OnContextMenuCommand(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                            const Ref<ICefContextMenuParams>& aParams, int aCommandId,
                            std::uint32_t aEventFlags) override;
  void OnContextMenuDismissed(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  // The quick menu has no menu model; the handler gets a place, a size and a set of state bits
  // instead. aLocation and aSize point to the caller's structures, so copy their values if they
  // are needed after the callback returns.
  bool RunQuickMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                    const TCefPoint* aLocation, const TCefSize* aSize, int aEditStateFlags,
                    const Ref<ICefRunQuickMenuCallback>& aCallback) override;
  bool OnQuickMenuCommand(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aCommandId,
                          std::uint32_t aEventFlags) override;
  void OnQuickMenuDismissed(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  // Empty because this class stores no pointer to anything. A subclass that does store one has to
  // override it, as the custom classes below do.
  void RemoveReferences() override {}

 protected:
  ~TCefContextMenuHandlerOwn() override = default;
};

// Overrides all seven menu callbacks of its base. A callback added to the base later needs an
// override here as well, otherwise it keeps giving the neutral answer and the component never
// hears of it.
class TCustomContextMenuHandler : public TCefContextMenuHandlerOwn {
 public:
  // The pointer goes straight into the link. The constructor is explicit so that a plain
  // IChromiumEvents pointer can't turn into a handler by accident.
  explicit TCustomContextMenuHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnBeforeContextMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                           const Ref<ICefContextMenuParams>& aParams,
                           const Ref<ICefMenuModel>& aModel) override;
  bool RunContextMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                      const Ref<ICefContextMenuParams>& aParams, const Ref<ICefMenuModel>& aModel,
                      const Ref<ICefRunContextMenuCallback>& aCallback) override;
  bool OnContextMenuCommand(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                            const Ref<ICefContextMenuParams>& aParams, int aCommandId,
                            std::uint32_t aEventFlags) override;
  void OnContextMenuDismissed(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  bool RunQuickMenu(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                    const TCefPoint* aLocation, const TCefSize* aSize, int aEditStateFlags,
                    const Ref<ICefRunQuickMenuCallback>& aCallback) override;
  bool OnQuickMenuCommand(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame, int aCommandId,
                          std::uint32_t aEventFlags) override;
  void OnQuickMenuDismissed(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  // Cuts only the link and leaves the object alive. The engine may still hold references to the
  // handler and call it afterwards, so the callbacks have to cope with a cleared link.
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  // A virtual call made in a destructor runs this class's own version, so FEvents is cleared here
  // even if a further subclass overrides RemoveReferences. If the owner has detached the handler
  // earlier, the link is simply cleared a second time. The destructor is protected because the
  // reference count, not outside code, decides when the object ends.
  ~TCustomContextMenuHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

class TCefDialogHandlerOwn : public TCefBaseRefCountedOwn, public ICefDialogHandler {
 public:
  TCefDialogHandlerOwn();
  // True means the application shows its own dialog and later reports the chosen paths, or a
  // cancel, through aCallback. False brings up the engine's dialog. aAcceptFilters is a raw
  // pointer and is not handed over to the handler, so copy the entries if the dialog outlives this
  // call.
  bool OnFileDialog(const Ref<ICefBrowser>& aBrowser, std::uint32_t aMode, const std::string& aTitle,
                    const std::string& aDefaultFilePath, TStrings* aAcceptFilters,
                    const Ref<ICefFileDialogCallback>& aCallback) override;
  void RemoveReferences() override {}

 protected:
  ~TCefDialogHandlerOwn() override = default;
};

// Adds the events link to its base and reroutes the single dialog callback. The signature must
// stay identical to the base's, which the override keyword makes the compiler check.
class TCustomDialogHandler : public TCefDialogHandlerOwn {
 public:
  explicit TCustomDialogHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnFileDialog(const Ref<ICefBrowser>& aBrowser, std::uint32_t aMode, const std::string& aTitle,
                    const std::string& aDefaultFilePath, TStrings* aAcceptFilters,
                    const Ref<ICefFileDialogCallback>& aCallback) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomDialogHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// Covers a download from the question whether it may start at all, through the choice of its
// target, to the progress reports. The two later steps receive different callback types, because
// starting a download and controlling a running one are separate actions.
class TCefDownloadHandlerOwn : public TCefBaseRefCountedOwn, public ICefDownloadHandler {
 public:
  TCefDownloadHandlerOwn();
  // Asked first, when there is no download item yet, so the URL and the request method are all
  // there is to decide by. False stops the download at this point.
  bool CanDownload(const Ref<ICefBrowser>& aBrowser, const std::string& aUrl,
                   const std::string& aRequestMethod) override;
  // The download goes ahead only once aCallback is continued, which may happen here or later if
  // the Ref is kept. If it is never continued, the download doesn't proceed.
  void OnBeforeDownload(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDownloadItem>& aDownloadItem,
                        const std::string& aSuggestedName,
                        const Ref<ICefBeforeDownloadCallback>& aCallback) override;
  // Called many times for one download, and possibly before OnBeforeDownload too, so an
  // implementation must not assume that a target path has been chosen. aCallback is the means to
  // cancel, pause or resume.
  void OnDownloadUpdated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDownloadItem>& aDownloadItem,
                         const Ref<ICefDownloadItemCallback>& aCallback) override;
  void RemoveReferences() override {}

 protected:
  ~TCefDownloadHandlerOwn() override = default;
};

// Reroutes all three download steps, so the decision, the target and the progress of one download
// reach the same component.
class TCustomDownloadHandler : public TCefDownloadHandlerOwn {
 public:
  explicit TCustomDownloadHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool CanDownload(const Ref<ICefBrowser>& aBrowser, const std::string& aUrl,
                   const std::string& aRequestMethod) override;
  void OnBeforeDownload(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDownloadItem>& aDownloadItem,
                        const std::string& aSuggestedName,
                        const Ref<ICefBeforeDownloadCallback>& aCallback) override;
  void OnDownloadUpdated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDownloadItem>& aDownloadItem,
                         const Ref<ICefDownloadItemCallback>& aCallback) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomDownloadHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

class TCefDragHandlerOwn : public TCefBaseRefCountedOwn, public ICefDragHandler {
 public:
  TCefDragHandlerOwn();
  // True cancels the drag and false lets it go on. aMask is a bit set of the allowed operations,
  // to be tested bit by bit: copy (1) and link (2) together arrive as 3.
  bool OnDragEnter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDragData>& aDragData,
                   std::uint32_t aMask) override;
  // aRegions points to the first of aRegionsCount records, so a count of 3 allows indexes 0 to 2
  // and a count of 0 allows no read at all. Each report describes the current regions as a whole
  // and replaces the one before.
  void OnDraggableRegionsChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 std::size_t aRegionsCount, PCefDraggableRegionArray aRegions) override;
  void RemoveReferences() override {}

 protected:
  ~TCefDragHandlerOwn() override = default;
};

class TCustomDragHandler : public TCefDragHandlerOwn {
 public:
  explicit TCustomDragHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnDragEnter(const Ref<ICefBrowser>& aBrowser, const Ref<ICefDragData>& aDragData,
                   std::uint32_t aMask) override;
  // The count and the pointer belong together and have to be passed on as a pair, since the array
  // carries no length of its own.
  void OnDraggableRegionsChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                 std::size_t aRegionsCount, PCefDraggableRegionArray aRegions) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomDragHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

class TCefFindHandlerOwn : public TCefBaseRefCountedOwn, public ICefFindHandler {
 public:
  TCefFindHandlerOwn();
  // Stays pure, so this class can't be instantiated and a subclass has to supply the method.
  void OnFindResult(const Ref<ICefBrowser>& aBrowser, int aIdentifier, int aCount, PCefRect aSelectionRect,
                    int aActiveMatchOrdinal, bool aFinalUpdate) override = 0;
  void RemoveReferences() override {}

 protected:
  ~TCefFindHandlerOwn() override = default;
};

// Gives the callback that its base leaves pure a body, and adds the events link.
class TCustomFindHandler : public TCefFindHandlerOwn {
 public:
  explicit TCustomFindHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  // One search can report several times. Until aFinalUpdate is true the numbers are provisional,
  // and aIdentifier tells the reports of different searches apart. The ordinal counts from 1, so
  // the third of seven matches comes as ordinal 3 with a count of 7.
  void OnFindResult(const Ref<ICefBrowser>& aBrowser, int aIdentifier, int aCount, PCefRect aSelectionRect,
                    int aActiveMatchOrdinal, bool aFinalUpdate) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomFindHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// Of the three callbacks only OnSetFocus can influence what happens. The other two return nothing
// and just tell that focus is leaving or has arrived.
class TCefFocusHandlerOwn : public TCefBaseRefCountedOwn, public ICefFocusHandler {
 public:
  TCefFocusHandlerOwn();
  // aNext is true when focus moves forward out of the page, as with Tab past the last element, and
  // false when it moves backward.
  void OnTakeFocus(const Ref<ICefBrowser>& aBrowser, bool aNext) override;
  // True refuses the focus change and false allows it, so a handler that always answers true would
  // keep the browser from taking focus this way.
  bool OnSetFocus(const Ref<ICefBrowser>& aBrowser, TCefFocusSource aSource) override;
  void OnGotFocus(const Ref<ICefBrowser>& aBrowser) override;
  void RemoveReferences() override {}

 protected:
  ~TCefFocusHandlerOwn() override = default;
};

class TCustomFocusHandler : public TCefFocusHandlerOwn {
 public:
  explicit TCustomFocusHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnTakeFocus(const Ref<ICefBrowser>& aBrowser, bool aNext) override;
  bool OnSetFocus(const Ref<ICefBrowser>& aBrowser, TCefFocusSource aSource) override;
  void OnGotFocus(const Ref<ICefBrowser>& aBrowser) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomFocusHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

class TCefJsDialogHandlerOwn : public TCefBaseRefCountedOwn, public ICefJsDialogHandler {
 public:
  TCefJsDialogHandlerOwn();
  // There are three outcomes. True means the application shows the dialog and answers through
  // aCallback. False with aSuppressMessage set to true drops the message without a dialog. False
  // with it left false gives the engine's own dialog. aSuppressMessage is a reference, so the
  // value set here reaches the caller.
  bool OnJsdialog(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl,
                  TCefJsDialogType aDialogType, const std::string& aMessageText,
                  const std::string& aDefaultPromptText, const Ref<ICefJsDialogCallback>& aCallback,
                  bool& aSuppressMessage) override;
  // Uses the same callback type as OnJsdialog, but the answer decides whether the page may be
  // left, or reloaded when aIsReload is true. True again means that the application shows the
  // dialog.
  bool OnBeforeUnloadDialog(const Ref<ICefBrowser>& aBrowser, const std::string& aMessageText, bool aIsReload,
                            const Ref<ICefJsDialogCallback>& aCallback) override;
  // Comes when pending dialogs no longer count, for example on navigation. A handler that kept an
  // aCallback from one of the two dialog methods should let go of it here.
  void OnResetDialogState(const Ref<ICefBrowser>& aBrowser) override;
  void OnDialogClosed(const Ref<ICefBrowser>& aBrowser) override;
  void RemoveReferences() override {}

 protected:
  ~TCefJsDialogHandlerOwn() override = default;
};

class TCustomJsDialogHandler : public TCefJsDialogHandlerOwn {
 public:
  explicit TCustomJsDialogHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnJsdialog(const Ref<ICefBrowser>& aBrowser, const std::string& aOriginUrl,
                  TCefJsDialogType aDialogType, const std::string& aMessageText,
                  const std::string& aDefaultPromptText, const Ref<ICefJsDialogCallback>& aCallback,
                  bool& aSuppressMessage) override;
  bool OnBeforeUnloadDialog(const Ref<ICefBrowser>& aBrowser, const std::string& aMessageText, bool aIsReload,
                            const Ref<ICefJsDialogCallback>& aCallback) override;
  void OnResetDialogState(const Ref<ICefBrowser>& aBrowser) override;
  void OnDialogClosed(const Ref<ICefBrowser>& aBrowser) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomJsDialogHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// A key passes through two stages: OnPreKeyEvent before the page sees it, and OnKeyEvent after the
// page has had its chance and left it unhandled.
class TCefKeyboardHandlerOwn : public TCefBaseRefCountedOwn, public ICefKeyboardHandler {
 public:
  TCefKeyboardHandlerOwn();
  // True ends the processing of the key here, so neither the page nor OnKeyEvent gets it. To claim
  // a key for the second stage, return false and set aIsKeyboardShortcut to true.
  bool OnPreKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent, TCefEventHandle aOsEvent,
                     bool& aIsKeyboardShortcut) override;
  bool OnKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent, TCefEventHandle aOsEvent) override;
  void RemoveReferences() override {}

 protected:
  ~TCefKeyboardHandlerOwn() override = default;
};

// Reroutes both stages. They need to reach the same component, because a key marked as a shortcut
// in the first is expected to be handled in the second.
class TCustomKeyboardHandler : public TCefKeyboardHandlerOwn {
 public:
  explicit TCustomKeyboardHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnPreKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent, TCefEventHandle aOsEvent,
                     bool& aIsKeyboardShortcut) override;
  bool OnKeyEvent(const Ref<ICefBrowser>& aBrowser, PCefKeyEvent aEvent, TCefEventHandle aOsEvent) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomKeyboardHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// Handles two independent flows. Media access is one request with one answer, while a permission
// prompt has an identifier and a separate notice when it goes away.
class TCefPermissionHandlerOwn : public TCefBaseRefCountedOwn, public ICefPermissionHandler {
 public:
  TCefPermissionHandlerOwn();
  // aRequestedPermissions is a bit set: a page asking for microphone (1) and camera (2) arrives as
  // 3, so compare single bits rather than the whole value. After returning true, the application
  // must answer through aCallback.
  bool OnRequestMediaAccessPermission(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                      const std::string& aRequestingOrigin,
                                      std::uint32_t aRequestedPermissions,
                                      const Ref<ICefMediaAccessCallback>& aCallback) override;
  // Several prompts can be open at once, so an implementation that shows its own has to remember
  // aPromptId to find the right one again.
  bool OnShowPermissionPrompt(const Ref<ICefBrowser>& aBrowser, std::uint64_t aPromptId,
                              const std::string& aRequestingOrigin, std::uint32_t aRequestedPermissions,
                              const Ref<ICefPermissionPromptCallback>& aCallback) override;
  // Carries the identifier given to OnShowPermissionPrompt. It also comes when the prompt ends
  // without the user's answer, for example on navigation, and that is the moment to close the
  // application's own window for it.
  void OnDismissPermissionPrompt(const Ref<ICefBrowser>& aBrowser, std::uint64_t aPromptId,
                                 TCefPermissionRequestResult aResult) override;
  void RemoveReferences() override {}

 protected:
  ~TCefPermissionHandlerOwn() override = default;
};

class TCustomPermissionHandler : public TCefPermissionHandlerOwn {
 public:
  explicit TCustomPermissionHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnRequestMediaAccessPermission(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                      const std::string& aRequestingOrigin,
                                      std::uint32_t aRequestedPermissions,
                                      const Ref<ICefMediaAccessCallback>& aCallback) override;
  bool OnShowPermissionPrompt(const Ref<ICefBrowser>& aBrowser, std::uint64_t aPromptId,
                              const std::string& aRequestingOrigin, std::uint32_t aRequestedPermissions,
                              const Ref<ICefPermissionPromptCallback>& aCallback) override;
  void OnDismissPermissionPrompt(const Ref<ICefBrowser>& aBrowser, std::uint64_t aPromptId,
                                 TCefPermissionRequestResult aResult) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomPermissionHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

class TCefCommandHandlerOwn : public TCefBaseRefCountedOwn, public ICefCommandHandler {
 public:
  TCefCommandHandlerOwn();
  // True means the application has dealt with the command, and false lets the browser carry it
  // out. aDisposition says where a result should open, such as the current tab or a new window.
  bool OnChromeCommand(const Ref<ICefBrowser>& aBrowser, int aCommandId,
                       TCefWindowOpenDisposition aDisposition) override;
  void RemoveReferences() override {}

 protected:
  ~TCefCommandHandlerOwn() override = default;
};

class TCustomCommandHandler : public TCefCommandHandlerOwn {
 public:
  explicit TCustomCommandHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  bool OnChromeCommand(const Ref<ICefBrowser>& aBrowser, int aCommandId,
                       TCefWindowOpenDisposition aDisposition) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomCommandHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// One stream runs from the parameter request through its start and its packets to its stop. The
// packets don't repeat what the earlier calls said, so an implementation has to keep the channel
// count itself.
class TCefAudioHandlerOwn : public TCefBaseRefCountedOwn, public ICefAudioHandler {
 public:
  TCefAudioHandlerOwn();
  // The answer goes out through aResult, not a return value, and aParams can be altered in place
  // beforehand. Unless aResult is true, no audio is captured and no packets follow.
  void OnGetAudioParameters(const Ref<ICefBrowser>& aBrowser, TCefAudioParameters& aParams,
                            bool& aResult) override;
  void OnAudioStreamStarted(const Ref<ICefBrowser>& aBrowser, const TCefAudioParameters& aParams,
                            int aChannels) override;
  // aData holds one pointer per channel, and each leads to aFrames samples. With 2 channels and
  // 480 frames, aData[0] and aData[1] have 480 values each, 960 in all. The channel count is not
  // passed here; it came with OnAudioStreamStarted.
  void OnAudioStreamPacket(const Ref<ICefBrowser>& aBrowser, PPSingle aData, int aFrames,
                           std::int64_t aPts) override;
  void OnAudioStreamStopped(const Ref<ICefBrowser>& aBrowser) override;
  // An error can occur while the stream is still being set up, so don't assume that
  // OnAudioStreamStarted came first.
  void OnAudioStreamError(const Ref<ICefBrowser>& aBrowser, const std::string& aMessage) override;
  void RemoveReferences() override {}

 protected:
  ~TCefAudioHandlerOwn() override = default;
};

// Reroutes all five audio callbacks through one link, so after RemoveReferences a running stream
// can still call in but no longer has a component behind it.
class TCustomAudioHandler : public TCefAudioHandlerOwn {
 public:
  explicit TCustomAudioHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnGetAudioParameters(const Ref<ICefBrowser>& aBrowser, TCefAudioParameters& aParams,
                            bool& aResult) override;
  void OnAudioStreamStarted(const Ref<ICefBrowser>& aBrowser, const TCefAudioParameters& aParams,
                            int aChannels) override;
  void OnAudioStreamPacket(const Ref<ICefBrowser>& aBrowser, PPSingle aData, int aFrames,
                           std::int64_t aPts) override;
  void OnAudioStreamStopped(const Ref<ICefBrowser>& aBrowser) override;
  void OnAudioStreamError(const Ref<ICefBrowser>& aBrowser, const std::string& aMessage) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomAudioHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

class TCefFrameHandlerOwn : public TCefBaseRefCountedOwn, public ICefFrameHandler {
 public:
  TCefFrameHandlerOwn();
  void OnFrameCreated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  // aReattached separates a frame that connects again from one that connects for the first time,
  // so one-time setup can be skipped when it is true.
  void OnFrameAttached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                       bool aReattached) override;
  void OnFrameDetached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  // Either frame can be null: aOldFrame when the browser gets its first main frame, and aNewFrame
  // when the last one goes away. Test both before use.
  void OnMainFrameChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aOldFrame,
                          const Ref<ICefFrame>& aNewFrame) override;
  void RemoveReferences() override {}

 protected:
  ~TCefFrameHandlerOwn() override = default;
};

class TCustomFrameHandler : public TCefFrameHandlerOwn {
 public:
  explicit TCustomFrameHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnFrameCreated(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  void OnFrameAttached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                       bool aReattached) override;
  void OnFrameDetached(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame) override;
  void OnMainFrameChanged(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aOldFrame,
                          const Ref<ICefFrame>& aNewFrame) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomFrameHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

// Three of the six methods stay pure, so the class is abstract. The other three have to give an
// answer, through aResult or a return value, and have a default for it here. CEF uses this handler
// on Linux.
class TCefPrintHandlerOwn : public TCefBaseRefCountedOwn, public ICefPrintHandler {
 public:
  TCefPrintHandlerOwn();
  void OnPrintStart(const Ref<ICefBrowser>& aBrowser) override = 0;
  // aGetDefaults sets the direction. When true, aSettings is to be filled with the default
  // settings; when false, it holds settings the application should take over.
  void OnPrintSettings(const Ref<ICefBrowser>& aBrowser, const Ref<ICefPrintSettings>& aSettings,
                       bool aGetDefaults) override = 0;
  // aResult true means a dialog is being shown and aCallback will deliver the settings or a
  // cancel. False means that no dialog comes and printing ends.
  void OnPrintDialog(const Ref<ICefBrowser>& aBrowser, bool aHasSelection,
                     const Ref<ICefPrintDialogCallback>& aCallback, bool& aResult) override;
  // The pages arrive as a finished PDF at aPDFFilePath. With aResult true, aCallback must be
  // continued once the job is done.
  void OnPrintJob(const Ref<ICefBrowser>& aBrowser, const std::string& aDocumentName,
                  const std::string& aPDFFilePath, const Ref<ICefPrintJobCallback>& aCallback,
                  bool& aResult) override;
  void OnPrintReset(const Ref<ICefBrowser>& aBrowser) override = 0;
  // The size is in device units, so it grows with aDeviceUnitsPerInch: paper of 8.5 by 11 inches
  // at 300 units per inch is 2550 by 3300.
  TCefSize GetPDFPaperSize(const Ref<ICefBrowser>& aBrowser, int aDeviceUnitsPerInch) override;
  void RemoveReferences() override {}

 protected:
  ~TCefPrintHandlerOwn() override = default;
};

// Supplies the three methods its base leaves pure and replaces the three that have defaults.
class TCustomPrintHandler : public TCefPrintHandlerOwn {
 public:
  explicit TCustomPrintHandler(IChromiumEvents* aEvents) : FEvents(aEvents) {}
  void OnPrintStart(const Ref<ICefBrowser>& aBrowser) override;
  void OnPrintSettings(const Ref<ICefBrowser>& aBrowser, const Ref<ICefPrintSettings>& aSettings,
                       bool aGetDefaults) override;
  void OnPrintDialog(const Ref<ICefBrowser>& aBrowser, bool aHasSelection,
                     const Ref<ICefPrintDialogCallback>& aCallback, bool& aResult) override;
  void OnPrintJob(const Ref<ICefBrowser>& aBrowser, const std::string& aDocumentName,
                  const std::string& aPDFFilePath, const Ref<ICefPrintJobCallback>& aCallback,
                  bool& aResult) override;
  void OnPrintReset(const Ref<ICefBrowser>& aBrowser) override;
  TCefSize GetPDFPaperSize(const Ref<ICefBrowser>& aBrowser, int aDeviceUnitsPerInch) override;
  void RemoveReferences() override { FEvents.Clear(); }

 protected:
  ~TCustomPrintHandler() override { RemoveReferences(); }

 private:
  TChromiumEventsLink FEvents;  // the browser component
};

}  // namespace tmx
