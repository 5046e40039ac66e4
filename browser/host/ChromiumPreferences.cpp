// The browser component's zoom, engine preferences, proxy and the header it
// adds to every request.
#include <cmath>
#include <sstream>

#include "browser/bindings/CefJson.h"
#include "browser/bindings/CefStringList.h"
#include "browser/bindings/CefTask.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/ChromiumCore.h"

namespace tmx {

namespace {

// Each whole level multiplies the size by 1.2, so level 0 is 100 percent, level 1 is 120 and level
// -1 is about 83.33. HostZoomPct and UpdateHostZoomPct both use this base and must stay inverse to
// each other.
constexpr double kZoomBase = 1.2;
// Percentages within this distance are the same table entry: the engine's
// level is a logarithm and never gives a percentage back exactly.
constexpr double kZoomPctTolerance = 0.01;

const char* ProxyModeText(int aProxyType) {
  switch (aProxyType) {
    case 1:
      return "auto_detect";
    case 2:
      return "system";
    case 3:
      return "fixed_servers";
    case 4:
      return "pac_script";
    default:
      return "direct";
  }
}

// The text quoted with single quotes, inner quotes doubled.
std::string QuotedText(const std::string& aText) {
  std::string quoted = "'";
  for (char c : aText) {
    quoted += c;
    if (c == '\'') quoted += c;
  }
  return quoted + "'";
}

}  // namespace

std::uint8_t ZoomStepOfPct(double aPct) {
  // The first of the 16 entries within the tolerance wins. If the table holds 110, then 109.9999
  // finds it and 109.9 does not. A percentage between entries gives ZOOM_STEP_UNK, which must not
  // be used as a table index; doUpdateZoomStep tests for that before it reads the table.
  for (std::uint8_t i = 0; i < 16; ++i)
    if (std::fabs(ZoomStepValues[i] - aPct) < kZoomPctTolerance) return i;
  return ZOOM_STEP_UNK;
}

// ---------------------------------------------------------------------------
// Property writers that are not plain preferences

void TChromiumCore::SetMaxConnectionsPerProxy(int aValue) {
  // Values outside 7 to 99 and the current value are ignored without notice. An accepted one only
  // marks the preferences as out of date; it reaches the engine with the next doUpdatePreferences.
  if (aValue < 7 || aValue > 99 || aValue == FMaxConnectionsPerProxy) return;
  FMaxConnectionsPerProxy = aValue;
  FUpdatePreferences = true;
}

void TChromiumCore::SetCustomHeaderName(const std::string& aValue) {
  FCustomHeaderName = aValue;
  // The flag is worked out again in both setters, so name and value may be set in either order,
  // and clearing one of them stops the header.
  FAddCustomHeader = !FCustomHeaderName.empty() && !FCustomHeaderValue.empty();
}

void TChromiumCore::SetCustomHeaderValue(const std::string& aValue) {
  FCustomHeaderValue = aValue;
  FAddCustomHeader = !FCustomHeaderName.empty() && !FCustomHeaderValue.empty();
}

// The header joins the request's own (a header of the same name stays); a
// request without referrer when the referrer is not to be sent.
void TChromiumCore::ApplyCustomHeader(const Ref<ICefRequest>& aRequest) {
  if (!aRequest) return;
  if (FAddCustomHeader) {
    Ref<ICefStringMultimap> headers = MakeRef<TCefStringMultimapOwn>();
    // The request's headers are read into the map first because SetHeaderMap writes the whole map
    // back; with a fresh map the request would lose its own headers.
    aRequest->GetHeaderMap(headers);
    headers->Append(FCustomHeaderName, FCustomHeaderValue);
    aRequest->SetHeaderMap(headers);
  }
  if (!FSendReferrer) aRequest->SetReferrer("", REFERRER_POLICY_NO_REFERRER);
}

// ---------------------------------------------------------------------------
// Preferences

void TChromiumCore::UpdatePreferences() {
  if (Initialized()) PostBrowserTask(MakeRef<TCefUpdatePrefsTask>(this));
}

void TChromiumCore::doUpdateOwnPreferences() {
  if (Initialized()) doUpdatePreferences(Browser());
}

void TChromiumCore::doUpdatePreferences(const Ref<ICefBrowser>& aBrowser) {
  // Cleared before the write, so a setter that marks the preferences while they are being written
  // leaves the mark for another update. Clearing it afterwards would lose that change.
  FUpdatePreferences = false;
  WritePreferences(aBrowser);
  if (OnPrefsUpdated) OnPrefsUpdated(this);
}

std::string TChromiumCore::AcceptLanguagesToSend() const {
  // The first list that is not empty wins: the component's own, the one of its options, the
  // application's, then a fixed English one. The result is never empty, so intl.accept_languages
  // is written with a text in it.
  if (!FAcceptLanguageList.empty()) return FAcceptLanguageList;
  if (FOptions && !FOptions->AcceptLanguageList().empty()) return FOptions->AcceptLanguageList();
  if (GlobalCEFApp != nullptr && !GlobalCEFApp->AcceptLanguageList().empty())
    return GlobalCEFApp->AcceptLanguageList();
  return "en-US,en";
}

// A preference that cannot be set or is refused does not stop the others.
void TChromiumCore::WritePreferences(const Ref<ICefBrowser>& aBrowser) {
  UpdateProxyPrefs(aBrowser);
  UpdatePreference(aBrowser, "enable_do_not_track", FDoNotTrack);
  UpdatePreference(aBrowser, "enable_referrers", FSendReferrer);
  UpdatePreference(aBrowser, "enable_a_ping", FHyperlinkAuditing);
  UpdatePreference(aBrowser, "plugins.allow_outdated", FAllowOutdatedPlugins);
  UpdatePreference(aBrowser, "plugins.always_authorize", FAlwaysAuthorizePlugins);
  UpdatePreference(aBrowser, "plugins.always_open_pdf_externally", FAlwaysOpenPDFExternally);
  UpdatePreference(aBrowser, "browser.enable_spellchecking", FSpellChecking);
  UpdateStringListPref(aBrowser, "spellcheck.dictionaries", FSpellCheckerDicts);
  UpdatePreference(aBrowser, "settings.force_google_safesearch", FSafeSearch);
  UpdatePreference(aBrowser, "settings.force_youtube_restrict", FYouTubeRestrict);
  UpdatePreference(aBrowser, "printing.enabled", FPrintingEnabled);
  UpdatePreference(aBrowser, "intl.accept_languages", AcceptLanguagesToSend());
  // Chromium numbers its content settings 1 for allow and 2 for block; anything but cpAllow and
  // cpBlock becomes 0, the engine's default.
  const int cookies = FAcceptCookies == cpAllow ? 1 : FAcceptCookies == cpBlock ? 2 : 0;
  UpdatePreference(aBrowser, "profile.default_content_setting_values.cookies", cookies);
  UpdatePreference(aBrowser, "profile.block_third_party_cookies", FBlock3rdPartyCookies);
  if (FMaxConnectionsPerProxy != 32)
    UpdatePreference(aBrowser, "net.max_connections_per_proxy", FMaxConnectionsPerProxy);
  switch (FWebRTCIPHandlingPolicy) {
    case hpDefaultPublicAndPrivateInterfaces:
      // The std::string is needed: a bare literal is a const char pointer, which C++ converts to
      // bool before it considers std::string, so the bool overload would run and write true.
      UpdatePreference(aBrowser, "webrtc.ip_handling_policy",
                       std::string("default_public_and_private_interfaces"));
      break;
    case hpDefaultPublicInterfaceOnly:
      UpdatePreference(aBrowser, "webrtc.ip_handling_policy", std::string("default_public_interface_only"));
      break;
    case hpDisableNonProxiedUDP:
      UpdatePreference(aBrowser, "webrtc.ip_handling_policy", std::string("disable_non_proxied_udp"));
      break;
    default:
      break;
  }
  if (FWebRTCMultipleRoutes != STATE_DEFAULT)
    UpdatePreference(aBrowser, "webrtc.multiple_routes_enabled", FWebRTCMultipleRoutes == STATE_ENABLED);
  if (FWebRTCNonproxiedUDP != STATE_DEFAULT)
    UpdatePreference(aBrowser, "webrtc.nonproxied_udp_enabled", FWebRTCNonproxiedUDP == STATE_ENABLED);
  UpdatePreference(aBrowser, "net.quic_allowed", FQuicAllowed);
  UpdatePreference(aBrowser, "webkit.webprefs.javascript_enabled", FJavascriptEnabled);
  UpdatePreference(aBrowser, "webkit.webprefs.loads_images_automatically", FLoadImagesAutomatically);
}

bool TChromiumCore::SetContextPreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                                         const Ref<ICefValue>& aValue, const char* aErrorPrefix) {
  // The common last step of the UpdatePreference overloads and UpdateProxyPrefs. The preference
  // belongs to the request context, so browsers that share the context share the value. CEF allows
  // setting it on its UI thread only.
  if (!aBrowser || !aValue) return false;
  Ref<ICefBrowserHost> host = aBrowser->GetHost();
  Ref<ICefRequestContext> context = host ? host->GetRequestContext() : nullptr;
  // CanSetPreference is asked first, so a name the context does not let the program change is
  // passed over quietly; only a value that SetPreference refuses is written to the debug output.
  if (!context || !context->CanSetPreference(aName)) return false;
  std::string error;
  if (context->SetPreference(aName, aValue, error)) return true;
  OutputDebugMessage(std::string(aErrorPrefix) + " error : " + QuotedText(error));
  return false;
}

bool TChromiumCore::UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                                     bool aValue) {
  // The overload fixes the type of the value that is stored. The result starts as false and the
  // guarded block changes it only at its last step, so a failure on the way is reported as false.
  bool result = false;
  CefGuarded("TChromiumCore.UpdatePreference", [&] {
    Ref<ICefValue> value = TCefValueRef::New();
    if (value && value->SetBool(aValue))
      result = SetContextPreference(aBrowser, aName, value, "TChromiumCore.UpdatePreference");
  });
  return result;
}

bool TChromiumCore::UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName, int aValue) {
  bool result = false;
  CefGuarded("TChromiumCore.UpdatePreference", [&] {
    Ref<ICefValue> value = TCefValueRef::New();
    if (value && value->SetInt(aValue))
      result = SetContextPreference(aBrowser, aName, value, "TChromiumCore.UpdatePreference");
  });
  return result;
}

bool TChromiumCore::UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                                     const std::string& aValue) {
  bool result = false;
  CefGuarded("TChromiumCore.UpdatePreference", [&] {
    Ref<ICefValue> value = TCefValueRef::New();
    if (value && value->SetString(aValue))
      result = SetContextPreference(aBrowser, aName, value, "TChromiumCore.UpdatePreference");
  });
  return result;
}

bool TChromiumCore::UpdatePreference(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                                     TStrings* aValue) {
  // A missing or empty list writes nothing, so it cannot be used to clear a list preference.
  if (aValue == nullptr || aValue->Count() == 0) return false;
  bool result = false;
  CefGuarded("TChromiumCore.UpdatePreference", [&] {
    Ref<ICefListValue> list = TCefListValueRef::New();
    Ref<ICefValue> value = TCefValueRef::New();
    if (!list || !value) return;
    list->SetSize(static_cast<std::size_t>(aValue->Count()));
    for (int i = 0; i < aValue->Count(); ++i)
      list->SetString(static_cast<std::size_t>(i), aValue->Strings(i));
    if (value->SetList(list))
      result = SetContextPreference(aBrowser, aName, value, "TChromiumCore.UpdatePreference");
  });
  return result;
}

bool TChromiumCore::UpdateStringListPref(const Ref<ICefBrowser>& aBrowser, const std::string& aName,
                                         const std::string& aValue) {
  if (aName.empty() || aValue.empty()) return false;
  TStringList items;
  std::stringstream parts(aValue);
  // Splits at commas without trimming: "en-US,de" gives two items, "en-US, de" gives a second item
  // with a leading space, and "a,,b" an empty one in the middle. A comma at the end adds no item.
  for (std::string item; std::getline(parts, item, ',');) items.Add(item);
  return UpdatePreference(aBrowser, aName, &items);
}

void TChromiumCore::UpdateProxyPrefs(const Ref<ICefBrowser>& aBrowser) {
  CefGuarded("TChromiumCore.UpdateProxyPrefs", [&] {
    Ref<ICefDictionaryValue> proxy = TCefDictionaryValueRef::New();
    Ref<ICefValue> value = TCefValueRef::New();
    if (!proxy || !value) return;
    // The dictionary has the keys of Chromium's proxy preference. The mode is set in every case;
    // the other keys go in only with the mode that reads them.
    proxy->SetString("mode", ProxyModeText(FProxyType));
    if (FProxyType == 3) {
      const char* prefix = FProxyScheme == psSOCKS4   ? "socks4://"
                           : FProxyScheme == psSOCKS5 ? "socks5://"
                                                      : "";
      proxy->SetString("server", prefix + FProxyServer + ":" + std::to_string(FProxyPort));
      if (!FProxyByPassList.empty()) proxy->SetString("bypass_list", FProxyByPassList);
    } else if (FProxyType == 4) {
      proxy->SetString("pac_url", FProxyScriptURL);
    }
    if (value->SetDictionary(proxy))
      SetContextPreference(aBrowser, "proxy", value, "TChromiumCore.UpdateProxyPrefs");
  });
}

void TChromiumCore::SavePreferences(const std::string& aFileName) {
  if (!Initialized() || aFileName.empty()) return;
  // The name is kept in a field before the task is posted, because doSavePreferences takes no
  // arguments and reads it from there.
  FPrefsFileName = aFileName;
  PostBrowserTask(MakeRef<TCefSavePrefsTask>(this));
}

bool TChromiumCore::doSavePreferences() {
  bool result = false;
  if (Ref<ICefBrowserHost> host = Host()) {
    Ref<ICefRequestContext> context = host->GetRequestContext();
    if (context) result = TCEFJson::SaveToFile(context->GetAllPreferences(true), FPrefsFileName);
  }
  // Sent after a failure as well, with 0, so whoever waits for the message gets an answer either
  // way.
  SendCompMessage(CEF_PREFERENCES_SAVED, result ? 1 : 0, 0);
  return result;
}

// ---------------------------------------------------------------------------
// Zoom

double TChromiumCore::ZoomLevel() const {
  Ref<ICefBrowserHost> host = Host();
  return host ? host->GetZoomLevel() : 0.0;
}

double TChromiumCore::HostZoomPct() const {
  return std::pow(kZoomBase, ZoomLevel()) * 100.0;
}

double TChromiumCore::ZoomPct() const {
  return HostZoomPct();
}

std::uint8_t TChromiumCore::ZoomStep() const {
  if (!FZoomStepCS) return ZOOM_STEP_DEF;
  std::lock_guard lock(*FZoomStepCS);
  return FZoomStep;
}

// On the engine's UI thread the worker runs at once; elsewhere its task is
// posted, and only for a browser that is there.
bool TChromiumCore::RunOrPostZoomTask(const std::function<void()>& aWorker, const Ref<ICefTask>& aTask) {
  // The worker may capture its caller's variables by reference because it runs here or not at all.
  // The task is built with the argument itself, since it runs later; a true result then means
  // posted, not done.
  if (CefCurrentlyOn(TID_UI)) {
    aWorker();
    return true;
  }
  return Initialized() && CefPostTask(TID_UI, aTask);
}

void TChromiumCore::SetZoomLevel(double aValue) {
  RunOrPostZoomTask([&] { doSetZoomLevel(aValue); }, MakeRef<TCefSetZoomLevelTask>(this, aValue));
}

void TChromiumCore::SetZoomPct(double aValue) {
  RunOrPostZoomTask([&] { doSetZoomPct(aValue); }, MakeRef<TCefSetZoomPctTask>(this, aValue));
}

void TChromiumCore::SetZoomStep(std::uint8_t aValue) {
  RunOrPostZoomTask([&] { doSetZoomStep(aValue); }, MakeRef<TCefSetZoomStepTask>(this, aValue));
}

void TChromiumCore::IncZoomStep() {
  RunOrPostZoomTask([&] { doUpdateZoomStep(true); }, MakeRef<TCefUpdateZoomStepTask>(this, true));
}

void TChromiumCore::DecZoomStep() {
  RunOrPostZoomTask([&] { doUpdateZoomStep(false); }, MakeRef<TCefUpdateZoomStepTask>(this, false));
}

void TChromiumCore::IncZoomPct() {
  RunOrPostZoomTask([&] { doUpdateZoomPct(true); }, MakeRef<TCefUpdateZoomPctTask>(this, true));
}

void TChromiumCore::DecZoomPct() {
  RunOrPostZoomTask([&] { doUpdateZoomPct(false); }, MakeRef<TCefUpdateZoomPctTask>(this, false));
}

void TChromiumCore::ReadZoom() {
  RunOrPostZoomTask([&] { doReadZoom(); }, MakeRef<TCefReadZoomTask>(this));
}

void TChromiumCore::UpdateHostZoomLevel(double aValue) {
  if (Ref<ICefBrowserHost> host = Host()) host->SetZoomLevel(aValue);
}

void TChromiumCore::UpdateHostZoomPct(double aValue) {
  // The inverse of HostZoomPct: 150 percent gives log 1.5 / log 1.2, about 2.22. Zero and negative
  // values have no logarithm and are ignored.
  if (aValue > 0) UpdateHostZoomLevel(std::log(aValue / 100.0) / std::log(kZoomBase));
}

void TChromiumCore::SetStepForHostPct() {
  // The caller holds FZoomStepCS. The percentage is read back from the host, so the step follows
  // what the engine took and not what was asked for.
  FZoomStep = ZoomStepOfPct(HostZoomPct());
}

void TChromiumCore::RaiseZoomPct(double aPct) {
  if (OnZoomPctAvailable) OnZoomPctAvailable(this, aPct);
}

void TChromiumCore::doSetZoomStep(std::uint8_t aValue) {
  if (!Initialized() || !FZoomStepCS) return;
  {
    std::lock_guard lock(*FZoomStepCS);
    if (aValue < 16) {
      FZoomStep = aValue;
      UpdateHostZoomPct(ZoomStepValues[aValue]);
    }
  }
  // Raised with the lock released: a handler may read ZoomStep, which takes the same lock.
  RaiseZoomPct(HostZoomPct());
}

void TChromiumCore::doSetZoomPct(double aValue) {
  if (!Initialized() || !FZoomStepCS) return;
  {
    std::lock_guard lock(*FZoomStepCS);
    // Values outside 25 to 500 leave the zoom alone. The step is worked out after the change,
    // since it is found from the host's new percentage.
    if (aValue >= 25 && aValue <= 500) {
      UpdateHostZoomPct(aValue);
      SetStepForHostPct();
    }
  }
  RaiseZoomPct(HostZoomPct());
}

void TChromiumCore::doSetZoomLevel(double aValue) {
  if (!Initialized() || !FZoomStepCS) return;
  {
    std::lock_guard lock(*FZoomStepCS);
    UpdateHostZoomLevel(aValue);
    SetStepForHostPct();
  }
  RaiseZoomPct(HostZoomPct());
}

void TChromiumCore::doUpdateZoomStep(bool aInc) {
  if (!Initialized() || !FZoomStepCS) return;
  {
    std::lock_guard lock(*FZoomStepCS);
    if (FZoomStep < 16) {
      const std::uint8_t next =
          aInc ? std::min<std::uint8_t>(FZoomStep + 1, 15) : (FZoomStep > 0 ? FZoomStep - 1 : 0);
      // At either end of the table next equals the present step, so 15 up and 0 down leave the
      // engine untouched. The bounds also keep the index within the table.
      if (next != FZoomStep) {
        FZoomStep = next;
        UpdateHostZoomPct(ZoomStepValues[next]);
      }
    } else {
      // Between two entries: to the next one up or down.
      const double pct = HostZoomPct();
      // Interval i lies between entries i - 1 and i. Interval 0 starts at zero percent and
      // interval 16 reaches to twice the top entry. With neighbours 110 and 125 and a zoom of 117,
      // up goes to 125 and down to 110.
      for (int i = 0; i <= 16; ++i) {
        const double lower = i == 0 ? 0.0 : ZoomStepValues[i - 1];
        const double upper = i == 16 ? ZoomStepValues[15] * 2 : ZoomStepValues[i];
        if (!(lower < pct && pct < upper)) continue;
        if (aInc && i <= 15) {
          FZoomStep = static_cast<std::uint8_t>(i);
          UpdateHostZoomPct(ZoomStepValues[i]);
        } else if (!aInc && i > 0) {
          FZoomStep = static_cast<std::uint8_t>(i - 1);
          UpdateHostZoomPct(ZoomStepValues[i - 1]);
        }
        break;
      }
    }
  }
  RaiseZoomPct(HostZoomPct());
}

void TChromiumCore::doUpdateZoomPct(bool aInc) {
  if (!Initialized() || !FZoomStepCS) return;
  double next = 0;
  {
    std::lock_guard lock(*FZoomStepCS);
    const double pct = HostZoomPct();
    // Five points at a time, held at the limits: 498 goes up to 500 and 27 down to 25.
    next = aInc ? std::min(pct + 5, 500.0) : std::max(pct - 5, 25.0);
    FZoomStep = ZoomStepOfPct(next);
    UpdateHostZoomPct(next);
  }
  RaiseZoomPct(next);
}

void TChromiumCore::doReadZoom() {
  if (Initialized()) RaiseZoomPct(HostZoomPct());
}

}  // namespace tmx
