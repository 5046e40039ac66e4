// The engine's settings record and the command-line switches of the browser
// process, both built from the application object's options.
#include <cstdio>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "platform/classes/Classes.h"

namespace tmx {

namespace {

// The cast to unsigned char matters: std::tolower is undefined for negative values, which a plain
// char can hold for bytes above 127.
std::string LowerCase(std::string aText) {
  for (char& c : aText) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return aText;
}

// The engine reports a switch without its leading "--", the table names it
// with: a switch is found under either form, without regard to case.
int FindSwitch(const TStringList& aKeys, const std::string& aName) {
  // Only a prefix at position 0 counts as dashes. "--Mute-Audio" and "mute-audio" both give the
  // forms "mute-audio" and "--mute-audio".
  const bool dashed = aName.rfind("--", 0) == 0;
  const std::string shortForm = LowerCase(dashed ? aName.substr(2) : aName);
  const std::string longForm = "--" + shortForm;
  // The whole list is searched for the short form first, so a short entry wins over a dashed one
  // even when the dashed one stands earlier.
  for (const std::string& form : {shortForm, longForm}) {
    for (int i = 0; i < aKeys.Count(); ++i) {
      if (LowerCase(aKeys[i]) == form) return i;
    }
  }
  return -1;
}

// Sets a switch to exactly one value. The two lists are parallel, value i belonging to key i, so
// both grow together. A key that is found keeps its existing spelling and only its value changes;
// the default empty value also wipes a value that was there before.
void ReplaceSwitch(TStringList& aKeys, TStringList& aValues, const std::string& aName,
                   const std::string& aValue = "") {
  const int i = FindSwitch(aKeys, aName);
  if (i < 0) {
    aKeys.Add(aName);
    aValues.Add(aValue);
  } else {
    aValues.SetStrings(i, aValue);
  }
}

// Adds to a comma-separated switch value.
void AppendSwitch(TStringList& aKeys, TStringList& aValues, const std::string& aName,
                  const std::string& aValue) {
  // With "enable-features" already at "A", adding "B" gives "A,B", so features given on the
  // command line survive the program's own. An empty existing value is replaced rather than
  // joined, which avoids a leading comma.
  const int i = FindSwitch(aKeys, aName);
  if (i < 0) {
    aKeys.Add(aName);
    aValues.Add(aValue);
  } else if (!aValue.empty()) {
    aValues.SetStrings(i, aValues[i].empty() ? aValue : aValues[i] + "," + aValue);
  }
}

// Items of a feature list: separated by commas or blanks; double quotes keep
// an item whole.
std::vector<std::string> SplitFeatures(const std::string& aText) {
  std::vector<std::string> items;
  std::string current;
  bool quoted = false;
  for (char c : aText) {
    // The quotes themselves are dropped, and a quote left open runs to the end of the text. For
    // example, A,"B C",,D gives the three items A, B C and D, since empty items are skipped.
    if (c == '"') {
      quoted = !quoted;
    } else if (!quoted && (c == ',' || c == ' ')) {
      if (!current.empty()) items.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) items.push_back(current);
  return items;
}

std::string JoinFeatures(const std::vector<std::string>& aItems) {
  std::string text;
  for (const std::string& item : aItems) {
    if (!text.empty()) text += ',';
    // SplitFeatures breaks on blanks and commas, so an item containing either is quoted again to
    // survive another split: the items A and B C become A,"B C".
    const bool quote = item.find_first_of(" ,\"") != std::string::npos;
    text += quote ? '"' + item + '"' : item;
  }
  return text;
}

// Removes the items of the disable switch from the enable switch; an enable
// switch left empty goes.
void CleanupFeatures(TStringList& aKeys, TStringList& aValues, const std::string& aDisableName,
                     const std::string& aEnableName) {
  const int disable = FindSwitch(aKeys, aDisableName);
  const int enable = FindSwitch(aKeys, aEnableName);
  // Both switches must be present for there to be a conflict. The disable switch itself is never
  // changed.
  if (disable < 0 || enable < 0) return;
  std::vector<std::string> enabled = SplitFeatures(aValues[enable]);
  for (const std::string& item : SplitFeatures(aValues[disable])) {
    for (auto it = enabled.begin(); it != enabled.end(); ++it) {
      // Names are compared without regard to case: enabling "A,B,C" while disabling "b" leaves
      // "A,C".
      if (LowerCase(*it) == LowerCase(item)) {
        enabled.erase(it);
        break;
      }
    }
  }
  if (enabled.empty()) {
    // Key and value go at the same index, otherwise every later value would belong to the wrong
    // key. The deletion shifts later entries, so the index held in disable must not be used after
    // this point.
    aKeys.Delete(enable);
    aValues.Delete(enable);
  } else {
    aValues.SetStrings(enable, JoinFeatures(enabled));
  }
}

// A single-precision value as the "en-US" general format writes it: at most
// 15 significant digits, decimal point ".".
std::string ScaleFactorText(float aValue) {
  char text[32];
  // The float is widened first, so its rounding shows in the text: 1.25 is exact and gives "1.25",
  // while 1.1 gives "1.10000002384186". Trailing zeros are dropped, so 2.0 gives "2".
  std::snprintf(text, sizeof text, "%.15G", static_cast<double>(aValue));
  return text;
}

}  // namespace

// The pair is only stored here and takes effect when AddCustomCommandLineSwitches runs. Both lists
// must grow together, because that method ignores all custom switches if their counts differ.
void TCefApplicationCore::AddCustomCommandLine(const std::string& aCommandLine, const std::string& aValue) {
  FCustomCommandLines->Add(aCommandLine);
  FCustomCommandLineValues->Add(aValue);
}

// Merges the options into switches already on the command line. An option can add a switch or
// overwrite its value, but one that is off leaves an existing switch alone: "--mute-audio" given
// by the user stays even when FMuteAudio is false.
void TCefApplicationCore::AddCustomCommandLineSwitches(TStringList& aKeys, TStringList& aValues) {
  auto flag = [&](bool aOn, const char* aName) {
    if (aOn) ReplaceSwitch(aKeys, aValues, aName);
  };
  auto text = [&](const std::string& aValue, const char* aName) {
    if (!aValue.empty()) ReplaceSwitch(aKeys, aValues, aName, aValue);
  };
  auto feature = [&](const std::string& aValue, const char* aName) {
    if (!aValue.empty()) AppendSwitch(aKeys, aValues, aName, aValue);
  };

  flag(FEnableMediaStream, "--enable-media-stream");
  flag(FEnableSpeechInput, "--enable-speech-input");
  flag(FUseFakeUIForMediaStream, "--use-fake-ui-for-media-stream");
  flag(FEnableUsermediaScreenCapturing, "--enable-usermedia-screen-capturing");
  // Here the switch is the opposite of the option, so it is added when the option is off; the same
  // goes for FHyperlinkAuditing further down.
  flag(!FEnableGPU, "--disable-gpu");
  flag(!FEnableGPU, "--disable-gpu-compositing");
  flag(FSingleProcess, "--single-process");
  // Any state other than enabled or disabled adds neither switch and leaves the choice to the
  // engine. Touch events work the same way, but with one switch and two values.
  flag(FSmoothScrolling == STATE_ENABLED, "--enable-smooth-scrolling");
  flag(FSmoothScrolling == STATE_DISABLED, "--disable-smooth-scrolling");
  if (FTouchEvents == STATE_ENABLED) ReplaceSwitch(aKeys, aValues, "--touch-events", "enabled");
  if (FTouchEvents == STATE_DISABLED) ReplaceSwitch(aKeys, aValues, "--touch-events", "disabled");
  flag(FDisableReadingFromCanvas, "--disable-reading-from-canvas");
  flag(!FHyperlinkAuditing, "--no-pings");
  static const char* const kAutoplay[] = {"", "document-user-activation-required", "no-user-gesture-required",
                                          "user-gesture-required"};
  // The policy is used as an index into kAutoplay, so the enumerators must keep the order of the
  // table. The range check keeps the default, which needs no switch, and values beyond the table
  // away from the lookup.
  if (FAutoplayPolicy > appDefault && FAutoplayPolicy <= appUserGestureRequired)
    ReplaceSwitch(aKeys, aValues, "--autoplay-policy", kAutoplay[FAutoplayPolicy]);
  flag(FFastUnload, "--enable-fast-unload");
  flag(FDisableGPUCache, "--disable-gpu-shader-disk-cache");
  flag(FDisableSafeBrowsing, "--disable-client-side-phishing-detection");
  flag(FDisableSafeBrowsing, "--safebrowsing-disable-auto-update");
  flag(FDisableSafeBrowsing, "--safebrowsing-disable-download-protection");
  flag(FMuteAudio, "--mute-audio");
  flag(FDisableWebSecurity, "--disable-web-security");
  flag(FDisablePDFExtension, "--disable-pdf-extension");
  flag(FDisableSiteIsolationTrials, "--disable-site-isolation-trials");
  flag(FDisableChromeLoginPrompt, "--disable-chrome-login-prompt");
  flag(FSitePerProcess, "--site-per-process");
  flag(FDisableExtensions, "--disable-extensions");
  flag(FDisableBackgroundNetworking, "--disable-background-networking");
  flag(FMetricsRecordingOnly, "--metrics-recording-only");
  flag(FAllowFileAccessFromFiles, "--allow-file-access-from-files");
  flag(FAllowRunningInsecureContent, "--allow-running-insecure-content");
  flag(FKioskPrinting, "--kiosk-printing");
  flag(FEnablePrintPreview, "--enable-print-preview");
  flag(FDisableNewBrowserInfoTimeout, "--disable-new-browser-info-timeout");
  text(FDevToolsProtocolLogFile, "--devtools-protocol-log-file");
  text(FDefaultEncoding, "--default-encoding");
  flag(FDisableJavascript, "--disable-javascript");
  flag(FDisableJavascriptCloseWindows, "--disable-javascript-close-windows");
  flag(FDisableJavascriptAccessClipboard, "--disable-javascript-access-clipboard");
  flag(FDisableJavascriptDomPaste, "--disable-javascript-dom-paste");
  flag(FAllowUniversalAccessFromFileUrls, "--allow-universal-access-from-files");
  flag(FDisableImageLoading, "--disable-image-loading");
  flag(FImageShrinkStandaloneToFit, "--image-shrink-standalone-to-fit");
  flag(FDisableTextAreaResize, "--disable-text-area-resize");
  flag(FDisableTabToLinks, "--disable-tab-to-links");
  flag(FEnableProfanityFilter, "--enable-profanity-filter");
  flag(FDisableSpellChecking, "--disable-spell-checking");
  text(FOverrideSpellCheckLang, "--override-spell-check-lang");
  flag(FIgnoreCertificateErrors, "--ignore-certificate-errors");
  // Zero means that no factor is forced, and the engine then picks its own.
  if (FForcedDeviceScaleFactor != 0.0f)
    ReplaceSwitch(aKeys, aValues, "--force-device-scale-factor", ScaleFactorText(FForcedDeviceScaleFactor));
  flag(FDisableZygote, "--no-zygote");
  flag(FUseMockKeyChain, "--use-mock-keychain");
  flag(FDisableRequestHandlingForTesting, "--disable-request-handling-for-testing");
  flag(FDisablePopupBlocking, "--disable-popup-blocking");
  flag(FDisableBackForwardCache, "--disable-back-forward-cache");
  flag(FDisableComponentUpdate, "--disable-component-update");
  flag(FAllowInsecureLocalhost, "--allow-insecure-localhost");
  text(FTreatInsecureOriginAsSecure, "--unsafely-treat-insecure-origin-as-secure");
  // Feature lists are appended instead of replaced, and both lists must be complete before
  // CleanupFeatures compares them. If the command line enables "X" and FDisableFeatures holds "X",
  // the merged enable list loses it. The Blink pair below follows the same order.
  feature(FEnableFeatures, "--enable-features");
  feature(FDisableFeatures, "--disable-features");
  CleanupFeatures(aKeys, aValues, "--disable-features", "--enable-features");
  feature(FEnableBlinkFeatures, "--enable-blink-features");
  feature(FDisableBlinkFeatures, "--disable-blink-features");
  CleanupFeatures(aKeys, aValues, "--disable-blink-features", "--enable-blink-features");
  text(FBlinkSettings, "--blink-settings");
  text(FForceFieldTrials, "--force-fieldtrials");
  text(FForceFieldTrialParams, "--force-fieldtrial-params");

  // Last, so that a custom switch overrides one of the table; lists of
  // different lengths are not paired at all.
  if (FCustomCommandLines->Count() != FCustomCommandLineValues->Count()) return;
  // These go through ReplaceSwitch, so a custom "--enable-features" replaces the whole merged list
  // instead of extending it, and it comes after the clean-up has run. If the same name was added
  // twice, the later value wins.
  for (int i = 0; i < FCustomCommandLines->Count(); ++i) {
    if (!(*FCustomCommandLines)[i].empty())
      ReplaceSwitch(aKeys, aValues, (*FCustomCommandLines)[i], (*FCustomCommandLineValues)[i]);
  }
}

void TCefApplicationCore::Internal_OnBeforeCommandLineProcessing(const std::string& aProcessType,
                                                                 const Ref<ICefCommandLine>& aCommandLine) {
  // CEF passes an empty process type for the browser process, so child processes keep the command
  // line they were started with.
  if (!aCommandLine || !aCommandLine->IsValid() || FProcessType != ptBrowser || !aProcessType.empty()) return;
  TStringList keys;
  TStringList values;
  TStringList arguments;
  // The existing switches are read first because the command line is rebuilt from these lists;
  // anything not collected before Reset would be lost. Reset leaves the program path in place.
  aCommandLine->GetSwitches(&keys, &values);
  // Reset removes the positional arguments too: they are put back after the
  // switches.
  aCommandLine->GetArguments(&arguments);
  AddCustomCommandLineSwitches(keys, values);
  aCommandLine->Reset();
  for (int i = 0; i < keys.Count(); ++i) {
    if (keys[i].empty()) continue;
    // A switch without a value is added in its bare form, so no empty value gets attached to it.
    if (values[i].empty())
      aCommandLine->AppendSwitch(keys[i]);
    else
      aCommandLine->AppendSwitchWithValue(keys[i], values[i]);
  }
  for (int i = 0; i < arguments.Count(); ++i) aCommandLine->AppendArgument(arguments[i]);
}

// Fills the record from the options. The record does not own its texts: it stays usable only while
// this object lives and FSettingsTexts is neither changed nor moved. A second call writes the same
// slots again, so a record from an earlier call must no longer be in use.
void TCefApplicationCore::InitializeSettings(TCefSettings& aSettings) {
  std::size_t next = 0;
  // Each text is kept by the object and the record points at it.
  auto view = [&](const std::string& aText) {
    // Each call takes the next slot, so no two texts share one. FSettingsTexts needs a slot for
    // every view call below, and at() throws when they run out, so a new text setting may need a
    // larger store.
    std::u16string& kept = FSettingsTexts.at(next++);
    kept = Utf8ToUtf16(aText);
    return CefString(kept);
  };
  aSettings = TCefSettings{};
  // CEF uses the size to tell which layout of the structure the caller was built with. It has to
  // be set after the reset above, which would otherwise clear it.
  aSettings.size = CEF_SETTINGS_SIZE;
  aSettings.no_sandbox = FNoSandbox;
  aSettings.browser_subprocess_path = view(FBrowserSubprocessPath);
  aSettings.framework_dir_path = view(FFrameworkDirPath);
  aSettings.main_bundle_path = view(FMainBundlePath);
  aSettings.chrome_runtime = FChromeRuntime;
  aSettings.multi_threaded_message_loop = FMultiThreadedMessageLoop;
  aSettings.external_message_pump = FExternalMessagePump;
  aSettings.windowless_rendering_enabled = FWindowlessRenderingEnabled;
  aSettings.command_line_args_disabled = FCommandLineArgsDisabled;
  aSettings.cache_path = view(FCache);
  aSettings.root_cache_path = view(FRootCache);
  aSettings.user_data_path = view(FUserDataPath);
  aSettings.persist_session_cookies = FPersistSessionCookies;
  aSettings.persist_user_preferences = FPersistUserPreferences;
  aSettings.user_agent = view(FUserAgent);
  aSettings.user_agent_product = view(FUserAgentProduct);
  aSettings.locale = view(FLocale);
  aSettings.log_file = view(FLogFile);
  // A plain numeric cast, so the values of FLogSeverity must match those of cef_log_severity_t.
  aSettings.log_severity = static_cast<cef_log_severity_t>(FLogSeverity);
  aSettings.javascript_flags = view(FJavaScriptFlags);
  // The path comes from a method, but view converts it into its own slot before returning, so the
  // record never refers to the method's result.
  aSettings.resources_dir_path = view(ResourcesDirPath());
  aSettings.locales_dir_path = view(LocalesDirPath());
  aSettings.pack_loading_disabled = FPackLoadingDisabled;
  aSettings.remote_debugging_port = FRemoteDebuggingPort;
  aSettings.uncaught_exception_stack_size = FUncaughtExceptionStackSize;
  aSettings.background_color = FBackgroundColor;
  aSettings.accept_language_list = view(FAcceptLanguageList);
  aSettings.cookieable_schemes_list = view(FCookieableSchemesList);
  aSettings.cookieable_schemes_exclude_defaults = FCookieableSchemesExcludeDefaults;
}

}  // namespace tmx
