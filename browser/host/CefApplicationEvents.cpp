// The application object's events and the rules that decide which
// application-level handlers a process gets: a handler exists only in the
// processes it serves, and only when its switch is on or one of its events
// is assigned.
#include "browser/bindings/CefHandlerInterfaces.h"
#include "browser/host/CefApplicationCore.h"

namespace tmx {

namespace {

// A zygote counts as a renderer because on Linux it is the process from which Chromium forks its
// renderers, so whatever a renderer needs must already be set up there.
bool RendererLike(TCefProcessType aType) {
  return aType == ptRenderer || aType == ptZygote;
}

}  // namespace

// Resources are asked for on both sides, so the browser, renderers and the zygote all qualify; any
// other process type gets false even with the switch on, unless everything runs in a single
// process. An assigned event counts as true in these conditions, so assigning one is enough
// without the switch.
bool TCefApplicationCore::GetMustCreateResourceBundleHandler() const {
  const bool served = FSingleProcess || FProcessType == ptBrowser || RendererLike(FProcessType);
  return served && (FMustCreateResourceBundleHandler || OnGetLocalizedString || OnGetDataResource ||
                    OnGetDataResourceForScale);
}

// GlobalContextInitialized relies on this answer as well, so a new condition here also changes
// when the context counts as ready. In a browser process with the switch off, assigning just
// OnContextInitialized is enough to turn this true.
bool TCefApplicationCore::GetMustCreateBrowserProcessHandler() const {
  const bool served = FSingleProcess || FProcessType == ptBrowser;
  return (served && (FMustCreateBrowserProcessHandler || OnContextInitialized || OnBeforeChildProcessLaunch ||
                     OnScheduleMessagePumpWork)) ||
         static_cast<bool>(OnGetDefaultClient);
}

// The engine reaches the load handler of a renderer through the render process handler, so needing
// the former forces the latter. With only OnLoadEnd assigned in a renderer,
// GetMustCreateLoadHandler gives true and so does this; without that term the load event would
// never arrive.
bool TCefApplicationCore::GetMustCreateRenderProcessHandler() const {
  const bool served = FSingleProcess || RendererLike(FProcessType);
  return served && (FMustCreateRenderProcessHandler || GetMustCreateLoadHandler() || OnWebKitInitialized ||
                    OnBrowserCreated || OnBrowserDestroyed || OnContextCreated || OnContextReleased ||
                    OnUncaughtException || OnFocusedNodeChanged || OnProcessMessageReceived);
}

// Uses the same process test as GetMustCreateRenderProcessHandler, which calls this method. The
// two tests have to stay in step, or a load handler could be wanted where its parent is not
// created.
bool TCefApplicationCore::GetMustCreateLoadHandler() const {
  const bool served = FSingleProcess || RendererLike(FProcessType);
  return served &&
         (FMustCreateLoadHandler || OnLoadingStateChange || OnLoadStart || OnLoadEnd || OnLoadError);
}

// True means either that the engine has reported the context or that no report is to be expected.
// The value can therefore go from true to false if a browser-process event is assigned before the
// report has come in.
bool TCefApplicationCore::GlobalContextInitialized() const {
  // Without a browser-process handler nobody will ever report it.
  return FGlobalContextInitialized || !GetMustCreateBrowserProcessHandler();
}

void TCefApplicationCore::Internal_OnContextInitialized() {
  // The flag is set before the event runs, so code inside the event that asks
  // GlobalContextInitialized already gets true.
  FGlobalContextInitialized = true;
  if (OnContextInitialized) OnContextInitialized();
}

void TCefApplicationCore::Internal_OnBeforeChildProcessLaunch(const Ref<ICefCommandLine>& aCommandLine) {
  if (OnBeforeChildProcessLaunch) OnBeforeChildProcessLaunch(aCommandLine);
}

// CEF may call this from any thread, and the event runs directly on the calling thread, so its
// code must not assume the main thread.
void TCefApplicationCore::Internal_OnScheduleMessagePumpWork(std::int64_t aDelayMs) {
  if (OnScheduleMessagePumpWork) OnScheduleMessagePumpWork(aDelayMs);
}

// With no event assigned, aClient keeps whatever reference the caller passed in.
void TCefApplicationCore::Internal_GetDefaultClient(Ref<ICefClient>& aClient) {
  if (OnGetDefaultClient) OnGetDefaultClient(aClient);
}

// The bool tells the engine whether the text was supplied; false makes it fall back to its own
// string. Without an event the text is left as it came in, whereas an assigned event always starts
// from an empty one.
bool TCefApplicationCore::Internal_GetLocalizedString(int aStringId, std::string& aStringVal) {
  if (!OnGetLocalizedString) return false;
  bool result = false;
  aStringVal.clear();
  OnGetLocalizedString(aStringId, aStringVal, result);
  return result;
}

bool TCefApplicationCore::Internal_GetDataResource(int aResourceId, void*& aData, std::size_t& aDataSize) {
  // Starts as false so that a missing event, or one that never touches the result, reads as "not
  // supplied". In the first case aData and aDataSize are not written at all, so the result has to
  // be checked before they are used.
  bool result = false;
  if (OnGetDataResource) OnGetDataResource(aResourceId, aData, aDataSize, result);
  return result;
}

bool TCefApplicationCore::Internal_GetDataResourceForScale(int aResourceId, TCefScaleFactor aScaleFactor,
                                                           void*& aData, std::size_t& aDataSize) {
  bool result = false;
  // Independent of OnGetDataResource: a resource requested for a scale is not retried through the
  // unscaled event.
  if (OnGetDataResourceForScale)
    OnGetDataResourceForScale(aResourceId, aScaleFactor, aData, aDataSize, result);
  return result;
}

void TCefApplicationCore::Internal_OnWebKitInitialized() {
  if (OnWebKitInitialized) OnWebKitInitialized();
}

void TCefApplicationCore::Internal_OnBrowserCreated(const Ref<ICefBrowser>& aBrowser,
                                                    const Ref<ICefDictionaryValue>& aExtraInfo) {
  if (OnBrowserCreated) OnBrowserCreated(aBrowser, aExtraInfo);
}

void TCefApplicationCore::Internal_OnBrowserDestroyed(const Ref<ICefBrowser>& aBrowser) {
  if (OnBrowserDestroyed) OnBrowserDestroyed(aBrowser);
}

void TCefApplicationCore::Internal_OnContextCreated(const Ref<ICefBrowser>& aBrowser,
                                                    const Ref<ICefFrame>& aFrame,
                                                    const Ref<ICefv8Context>& aContext) {
  if (OnContextCreated) OnContextCreated(aBrowser, aFrame, aContext);
}

void TCefApplicationCore::Internal_OnContextReleased(const Ref<ICefBrowser>& aBrowser,
                                                     const Ref<ICefFrame>& aFrame,
                                                     const Ref<ICefv8Context>& aContext) {
  if (OnContextReleased) OnContextReleased(aBrowser, aFrame, aContext);
}

void TCefApplicationCore::Internal_OnUncaughtException(const Ref<ICefBrowser>& aBrowser,
                                                       const Ref<ICefFrame>& aFrame,
                                                       const Ref<ICefv8Context>& aContext,
                                                       const Ref<ICefV8Exception>& aException,
                                                       const Ref<ICefV8StackTrace>& aStackTrace) {
  if (OnUncaughtException) OnUncaughtException(aBrowser, aFrame, aContext, aException, aStackTrace);
}

void TCefApplicationCore::Internal_OnFocusedNodeChanged(const Ref<ICefBrowser>& aBrowser,
                                                        const Ref<ICefFrame>& aFrame,
                                                        const Ref<ICefDomNode>& aNode) {
  if (OnFocusedNodeChanged) OnFocusedNodeChanged(aBrowser, aFrame, aNode);
}

void TCefApplicationCore::Internal_OnProcessMessageReceived(const Ref<ICefBrowser>& aBrowser,
                                                            const Ref<ICefFrame>& aFrame,
                                                            TCefProcessId aSourceProcess,
                                                            const Ref<ICefProcessMessage>& aMessage,
                                                            bool& aHandled) {
  // Without an event the message is explicitly marked as not handled. With one, aHandled is passed
  // by reference and the event's own setting goes back to the caller.
  if (OnProcessMessageReceived)
    OnProcessMessageReceived(aBrowser, aFrame, aSourceProcess, aMessage, aHandled);
  else
    aHandled = false;
}

void TCefApplicationCore::Internal_OnLoadingStateChange(const Ref<ICefBrowser>& aBrowser, bool aIsLoading,
                                                        bool aCanGoBack, bool aCanGoForward) {
  if (OnLoadingStateChange) OnLoadingStateChange(aBrowser, aIsLoading, aCanGoBack, aCanGoForward);
}

void TCefApplicationCore::Internal_OnLoadStart(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                               std::uint32_t aTransitionType) {
  if (OnLoadStart) OnLoadStart(aBrowser, aFrame, aTransitionType);
}

void TCefApplicationCore::Internal_OnLoadEnd(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                             int aHttpStatusCode) {
  if (OnLoadEnd) OnLoadEnd(aBrowser, aFrame, aHttpStatusCode);
}

void TCefApplicationCore::Internal_OnLoadError(const Ref<ICefBrowser>& aBrowser, const Ref<ICefFrame>& aFrame,
                                               int aErrorCode, const std::string& aErrorText,
                                               const std::string& aFailedUrl) {
  if (OnLoadError) OnLoadError(aBrowser, aFrame, aErrorCode, aErrorText, aFailedUrl);
}

// This event takes no part in the conditions for creating handlers above, so assigning it alone
// does not bring any of those handlers into being.
void TCefApplicationCore::Internal_OnRegisterCustomSchemes(TCefSchemeRegistrarRef* aRegistrar) {
  if (OnRegisterCustomSchemes) OnRegisterCustomSchemes(aRegistrar);
}

}  // namespace tmx
