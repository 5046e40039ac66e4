// Extensions against the engine library's fake back end: the manifest's pages
// and icons read from a real engine dictionary, every engine string and
// reference given back; the extension handler called the way the engine
// calls it, with its preset answers, the engine's client kept, dropped or
// replaced as the browser component says, and exceptions stopped at the
// engine boundary.
#include "browser/bindings/CefExtension.h"

#include <gtest/gtest.h>

#include <string>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefJson.h"
#include "browser/bindings/CefRequestContext.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

// Initialized only for its side effect: the registration has to happen before the tests start, and
// GoogleTest then owns the environment.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

using test::RecordingChromiumEvents;
using test::Structure;
using test::TestEngineObject;

// The manifest the test extension answers; nil for an extension without one.
Ref<ICefDictionaryValue> gManifest;

// An engine extension with a fixed identifier whose manifest can be exchanged between calls. The
// callbacks are plain C function pointers and cannot capture, so they read the manifest from the
// global.
struct TestExtension : TestEngineObject<cef_extension_t> {
  TestExtension() {
    // The text is allocated by the engine's rules, and whoever calls the getter has to free it.
    s.get_identifier = [](cef_extension_t*) { return test::EngineText(u"abc"); };
    // CefGetData adds a reference to the dictionary, and the caller of the getter owns it, as the
    // C interface expects of a returned object.
    s.get_manifest = [](cef_extension_t*) {
      return static_cast<cef_dictionary_value_t*>(CefGetData(gManifest));
    };
  }
};

// Gives an empty reference when the text does not parse, which is why the table test asserts the
// manifest before using it.
Ref<ICefDictionaryValue> Manifest(const std::string& aJson) {
  const Ref<ICefValue> value = TCEFJson::Parse(aJson);
  return value ? value->GetDictionary() : nullptr;
}

class CefExtensionEngineTest : public test::FakeEngineTest {
 protected:
  void TearDown() override {
    // The global would outlive the test and keep an engine dictionary alive, so it is dropped
    // before the base's tear-down runs.
    gManifest = nullptr;
    FakeEngineTest::TearDown();
  }
};

// Each case pairs a manifest with one reader of the extension interface and the text that reader
// should find.
TEST_F(CefExtensionEngineTest, TheManifestNamesPagesAndIcons) {
  struct Case {
    const char* json;
    // A pointer to a member of the interface, so that one loop can call a different reader for
    // each case.
    std::string (ICefExtension::*reader)();
    const char* expected;
  };
  // Among sized icons the 32 entry is preferred to the 16 one. With {"16":"i16.png","128":7} the
  // larger entry is a number and no path, so the answer is "i16.png". A default_icon that is
  // itself text is taken as it is, and the "128" beside it is not considered. A section of the
  // wrong type, or a background with scripts but no page, gives empty text.
  const Case cases[] = {
      {R"({"browser_action":{"default_icon":{"16":"i16.png","32":"i32.png"}}})",
       &ICefExtension::GetBrowserActionIcon, "i32.png"},
      {R"({"browser_action":{"default_icon":{"16":"i16.png","128":7}}})", &ICefExtension::GetBrowserActionIcon,
       "i16.png"},
      {R"({"page_action":{"default_icon":"p.png","128":"big.png"}})", &ICefExtension::GetPageActionIcon, "p.png"},
      {R"({"page_action":{"default_popup":"pop.html"}})", &ICefExtension::GetPageActionPopup, "pop.html"},
      {R"({"browser_action":{"default_popup":"b.html"}})", &ICefExtension::GetBrowserActionPopup, "b.html"},
      {R"({"browser_action":"not a dictionary"})", &ICefExtension::GetBrowserActionPopup, ""},
      {R"({"options_page":"opt.html"})", &ICefExtension::GetOptionsPage, "opt.html"},
      {R"({"options_ui":{"page":"ui.html"}})", &ICefExtension::GetOptionsUIPage, "ui.html"},
      {R"({"background":{"page":"bg.html"}})", &ICefExtension::GetBackgroundPage, "bg.html"},
      {R"({"background":{"scripts":["a.js"]}})", &ICefExtension::GetBackgroundPage, ""},
  };
  TestExtension engineExtension;
  for (const Case& c : cases) {
    gManifest = Manifest(c.json);
    ASSERT_TRUE(gManifest) << c.json;
    // The wrapper lives for one round and returns its reference at the end of it, while the engine
    // extension below it is shared by all rounds.
    const Ref<ICefExtension> extension = TCefExtensionRef::UnWrap(engineExtension.HandOver());
    // The inner parentheses are required: a call binds tighter than the pointer-to-member
    // operator.
    EXPECT_EQ(((*extension).*c.reader)(), c.expected) << c.json;
  }
  gManifest = nullptr;
  const Ref<ICefExtension> bare = TCefExtensionRef::UnWrap(engineExtension.HandOver());
  // Joining the five answers checks them at once, since a single non-empty one would make the
  // whole text non-empty.
  EXPECT_EQ(bare->GetBrowserActionIcon() + bare->GetPageActionPopup() + bare->GetOptionsPage() +
                bare->GetOptionsUIPage() + bare->GetBackgroundPage(),
            "")
      << "an extension without a manifest names nothing";
  // The address is built from the identifier alone, so it is there without a manifest.
  EXPECT_EQ(bare->GetURL(), "chrome-extension://abc/");
  // One reference belongs to the test object and one to bare; the wrappers from the loop have
  // returned theirs.
  EXPECT_EQ(engineExtension.refs, 2) << "only the wrapper still held";
}

// Plays the browser component: it notes what arrives, changes the client or result passed by
// reference, and leaves logging and the preset answer to the recording base.
class ExtensionEvents : public RecordingChromiumEvents {
 public:
  bool doOnExtensionBeforeBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                  const Ref<ICefBrowser>& active, int index, const std::string& url, bool isActive,
                                  TCefWindowInfo& windowInfo, Ref<ICefClient>& client,
                                  TCefBrowserSettings& settings) override {
    Url = url;
    Index = index;
    Active = isActive;
    // The client is replaced before the possible exception, so a raising call has already changed
    // the variable the handler passed in.
    client = NewClient;
    if (Raise) throw Exception("bad browser");
    return RecordingChromiumEvents::doOnExtensionBeforeBrowser(extension, browser, active, index, url, isActive,
                                                               windowInfo, client, settings);
  }
  bool doOnExtensionBeforeBackgroundBrowser(const Ref<ICefExtension>& extension, const std::string& url,
                                            Ref<ICefClient>& client, TCefBrowserSettings& settings) override {
    // Returning without touching client is how the component keeps the engine's one. Otherwise
    // NewClient is assigned, and an empty NewClient means that the client is dropped.
    if (KeepClient) return RecordingChromiumEvents::doOnExtensionBeforeBackgroundBrowser(extension, url, client, settings);
    client = NewClient;
    return RecordingChromiumEvents::doOnExtensionBeforeBackgroundBrowser(extension, url, client, settings);
  }
  void doOnExtensionGetActiveBrowser(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                     bool include_incognito, Ref<ICefBrowser>& result) override {
    // The answer travels through the reference parameter, since this entry has no return value.
    result = Active_;
    RecordingChromiumEvents::doOnExtensionGetActiveBrowser(extension, browser, include_incognito, result);
  }
  bool doOnExtensionGetExtensionResource(const Ref<ICefExtension>& extension, const Ref<ICefBrowser>& browser,
                                         const std::string& file,
                                         const Ref<ICefGetExtensionResourceCallback>& callback) override {
    File = file;
    // Cancelling from inside the entry shows that the wrapped callback leads to the engine's
    // structure. The engine may pass no callback, hence the check.
    if (callback) callback->Cancel();
    return RecordingChromiumEvents::doOnExtensionGetExtensionResource(extension, browser, file, callback);
  }

  Ref<ICefClient> NewClient;
  // The browser to answer as the active one; not to be confused with Active, which notes the flag
  // passed to doOnExtensionBeforeBrowser.
  Ref<ICefBrowser> Active_;
  // Read only by the background entry, just as Raise is read only by doOnExtensionBeforeBrowser.
  bool KeepClient = false;
  bool Raise = false;
  std::string Url, File;
  // Starts at -1, which no test passes, so an index that was never delivered stands out.
  int Index = -1;
  bool Active = false;
};

// A browser interface the engine never made.
class ProgramBrowser : public TCefBaseRefCountedOwn, public ICefBrowser {
 public:
  // The object has a counted structure of a browser's size, yet that structure is the program's
  // own and does not come from the engine.
  ProgramBrowser() : TCefBaseRefCountedOwn(sizeof(cef_browser_t)) {}
// Gives every interface method a body, so that the class can be instantiated, and makes each of
// them throw: the handler is to turn this browser down without asking it anything.
#define TMX_NEVER() \
  { throw Exception("not asked"); }
  bool IsValid() override TMX_NEVER();
  Ref<ICefBrowserHost> GetHost() override TMX_NEVER();
  bool CanGoBack() override TMX_NEVER();
  void GoBack() override TMX_NEVER();
  bool CanGoForward() override TMX_NEVER();
  void GoForward() override TMX_NEVER();
  bool IsLoading() override TMX_NEVER();
  void Reload() override TMX_NEVER();
  void ReloadIgnoreCache() override TMX_NEVER();
  void StopLoad() override TMX_NEVER();
  int GetIdentifier() override TMX_NEVER();
  bool IsSame(const Ref<ICefBrowser>&) override TMX_NEVER();
  bool IsPopup() override TMX_NEVER();
  bool HasDocument() override TMX_NEVER();
  Ref<ICefFrame> GetMainFrame() override TMX_NEVER();
  Ref<ICefFrame> GetFocusedFrame() override TMX_NEVER();
  Ref<ICefFrame> GetFrameByident(std::int64_t) override TMX_NEVER();
  Ref<ICefFrame> GetFrame(const std::string&) override TMX_NEVER();
  std::size_t GetFrameCount() override TMX_NEVER();
  bool GetFrameIdentifiers(std::size_t&, TCefFrameIdentifierArray&) override TMX_NEVER();
  bool GetFrameNames(TStrings*) override TMX_NEVER();
#undef TMX_NEVER
};

// Takes one handler through its callbacks with the client replaced, dropped and kept, then through
// an exception, the resource request and the access question. The counts at the end cover all of
// these calls together.
TEST_F(CefExtensionEngineTest, TheHandlerAsksTheComponentAndKeepsTheEnginesClientRules) {
  ExtensionEvents events;
  const Ref<ICefExtensionHandler> handler = MakeRef<TCustomExtensionHandler>(&events);
  auto* s = Structure<cef_extension_handler_t>(handler);
  TestExtension extension;
  TestEngineObject<cef_browser_t> browser, active;
  TestEngineObject<cef_client_t> engineClient, otherClient;
  const CefStringView url("chrome-extension://abc/popup.html");

  s->on_extension_loaded(s, extension.HandOver());
  s->on_extension_unloaded(s, extension.HandOver());
  s->on_extension_load_failed(s, ERR_FILE_NOT_FOUND);
  EXPECT_EQ(events.Count("doOnExtensionLoaded") + events.Count("doOnExtensionUnloaded") +
                events.Count("doOnExtensionLoadFailed"),
            3);

  // The component replaces the client: the engine receives the new one with its reference.
  events.NewClient = TCefClientRef::UnWrap(otherClient.HandOver());
  // The engine passes its client by pointer to pointer, with a reference in it. The handler may
  // exchange what the pointer holds and then has to account for both the old and the new client.
  cef_client_t* client = engineClient.HandOver();
  cef_window_info_t info{};
  cef_browser_settings_t settings{};
  // The 2 and the 1 after the address are the index and the active flag. Nothing is preset, so the
  // answer is 0 and the creation goes on.
  EXPECT_EQ(s->on_before_browser(s, extension.HandOver(), browser.HandOver(), active.HandOver(), 2, url, 1, &info,
                                 &client, &settings),
            0);
  EXPECT_EQ(events.Url, "chrome-extension://abc/popup.html");
  EXPECT_EQ(events.Index, 2);
  EXPECT_TRUE(events.Active);
  EXPECT_EQ(client, otherClient.get());
  // Three references: the test object's own, the one in events.NewClient, and the one that came
  // back to the engine through client.
  EXPECT_EQ(otherClient.refs, 3) << "the component's and the engine's";
  otherClient.s.base.release(&otherClient.s.base);  // the engine lets the new client go

  // The component drops the client: the engine's pointer becomes nil.
  events.NewClient = nullptr;
  // The variable still held the replacement from the previous step, so it is loaded again with the
  // engine's client and a new reference.
  client = engineClient.HandOver();
  s->on_before_background_browser(s, extension.HandOver(), url, &client, &settings);
  EXPECT_EQ(client, nullptr);

  // The component keeps it: the engine's pointer is left as it was.
  events.KeepClient = true;
  client = engineClient.HandOver();
  // Null settings are accepted. The reference handed over with the client is used up although the
  // pointer stays the same: engineClient ends at 1 without a release in this test.
  EXPECT_EQ(s->on_before_background_browser(s, extension.HandOver(), url, &client, nullptr), 0);
  EXPECT_EQ(client, engineClient.get());

  // A component's exception is reported and the creation cancelled by default;
  // nothing crosses into the engine.
  events.Raise = true;
  events.NewClient = TCefClientRef::UnWrap(otherClient.HandOver());
  client = nullptr;
  ::testing::internal::CaptureStderr();
  // The component assigns its new client and then throws. The call still returns normally with 0,
  // which lets the creation go on.
  EXPECT_EQ(s->on_before_browser(s, extension.HandOver(), nullptr, nullptr, 0, url, 0, &info, &client, &settings),
            0)
      << "the base's answer: not cancelled";
  const std::string output = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(output.find("TCustomExtensionHandler.OnBeforeBrowser error : bad browser"), std::string::npos)
      << output;
  // The test accepts either outcome for the pointer after the exception; if a client came back,
  // its reference is the engine's to release.
  if (client != nullptr) client->base.release(&client->base);
  // Drops the component's own reference, without which otherClient could not be back at 1 below.
  events.NewClient = nullptr;

  // The resource request: the file and a callback that reaches the engine.
  TestEngineObject<cef_get_extension_resource_callback_t> callback;
  // Static, so that the lambda can count without a capture and still serve as a C callback.
  static int cancels = 0;
  callback.s.cancel = [](cef_get_extension_resource_callback_t*) { ++cancels; };
  const CefStringView file("icon.png");
  EXPECT_EQ(s->get_extension_resource(s, extension.HandOver(), browser.HandOver(), file, callback.HandOver()), 0);
  EXPECT_EQ(events.File, "icon.png");
  EXPECT_EQ(cancels, 1);
  // Without a component this question is answered 1, as the defaults test below shows, so a 0
  // proves that the component's answer was used.
  events.Answers["doOnExtensionCanAccessBrowser"] = false;
  EXPECT_EQ(s->can_access_browser(s, extension.HandOver(), browser.HandOver(), 0, active.HandOver()), 0);

  // Eight callbacks took a reference to the extension, including the one that raised, and all were
  // returned.
  EXPECT_EQ(extension.refs, 1);
  EXPECT_EQ(browser.refs, 1);
  EXPECT_EQ(active.refs, 1);
  EXPECT_EQ(engineClient.refs, 1);
  EXPECT_EQ(otherClient.refs, 1);
  EXPECT_EQ(callback.refs, 1);
}

// Compares an answer made by the program with one that wraps an engine structure; only the second
// can be handed to the engine.
TEST_F(CefExtensionEngineTest, OnlyAnEngineBrowserGoesBackAsTheActiveOne) {
  ExtensionEvents events;
  const Ref<ICefExtensionHandler> handler = MakeRef<TCustomExtensionHandler>(&events);
  auto* s = Structure<cef_extension_handler_t>(handler);
  TestEngineObject<cef_browser_t> engineBrowser;

  // The component does give a browser here, so the null answer is the handler's refusal. Extension
  // and browser are null as well, which the callback has to accept.
  events.Active_ = MakeRef<ProgramBrowser>();
  EXPECT_EQ(s->get_active_browser(s, nullptr, nullptr, 0), nullptr);

  events.Active_ = TCefBrowserRef::UnWrap(engineBrowser.HandOver());
  cef_browser_t* answer = s->get_active_browser(s, nullptr, nullptr, 1);
  // The engine receives its own structure back, not one made around the wrapper, together with a
  // reference to release.
  EXPECT_EQ(answer, engineBrowser.get());
  answer->base.release(&answer->base);  // the engine takes the answer over
  // The component's wrapper still holds a reference; clearing it brings the count down to the test
  // object's own.
  events.Active_ = nullptr;
  EXPECT_EQ(engineBrowser.refs, 1);
}

// Distinguishes a handler whose component is gone, which answers its defaults, from a call with no
// handler at all.
TEST_F(CefExtensionEngineTest, WithoutHandlerOrComponentTheAnswersAreTheDefaults) {
  TestExtension extension;
  TestEngineObject<cef_client_t> engineClient;
  const CefStringView url("about:blank");
  std::unique_ptr<ExtensionEvents> events = std::make_unique<ExtensionEvents>();
  // Preset to true so that the 0 expected below cannot be the component's answer.
  events->Answers["doOnExtensionBeforeBrowser"] = true;
  const Ref<ICefExtensionHandler> handler = MakeRef<TCustomExtensionHandler>(events.get());
  auto* s = Structure<cef_extension_handler_t>(handler);
  // The link is cut first and the component destroyed afterwards, so the handler has no way to a
  // component that no longer exists.
  handler->RemoveReferences();  // the component let go of its handlers
  events.reset();

  cef_client_t* client = engineClient.HandOver();
  cef_window_info_t info{};
  EXPECT_EQ(s->on_before_browser(s, extension.HandOver(), nullptr, nullptr, 0, url, 0, &info, &client, nullptr), 0);
  EXPECT_EQ(client, engineClient.get());
  // Access is the one question here whose default is yes: 1, against 0 for the browser creation
  // and the resource request.
  EXPECT_EQ(s->can_access_browser(s, extension.HandOver(), nullptr, 0, nullptr), 1);
  EXPECT_EQ(s->get_extension_resource(s, extension.HandOver(), nullptr, url, nullptr), 0);

  // A structure with no extension handler behind it cancels and leaves the client alone.
  client = engineClient.HandOver();
  // With a null self pointer there is no handler to supply a default, and the creation is
  // cancelled with 1, where the handler without a component gave 0.
  EXPECT_EQ(s->on_before_browser(nullptr, extension.HandOver(), nullptr, nullptr, 0, url, 0, &info, &client, nullptr),
            1);
  EXPECT_EQ(client, engineClient.get());
  EXPECT_EQ(s->get_active_browser(nullptr, extension.HandOver(), nullptr, 0), nullptr);
  // Five calls took the extension and two took the client, the calls without a handler among them,
  // and the references all came back.
  EXPECT_EQ(extension.refs, 1);
  EXPECT_EQ(engineClient.refs, 1);
}


// The fake back end loads an extension with the program's manifest into a context, tells the
// component's handler, finds it by its identifier and unloads it; every reference goes back.
TEST_F(CefExtensionEngineTest, TheFakeEngineLoadsFindsAndUnloadsAnExtension) {
  // Starts the fake engine for this one test; the shutdown on the last line is its counterpart and
  // must come after the engine references are gone.
  ASSERT_TRUE(test::InitializeFakeEngine());
  // Extends the recording component to keep the loaded extension and the failure code, so that the
  // test can use both after the callback has returned.
  class LoadEvents : public ExtensionEvents {
   public:
    void doOnExtensionLoaded(const Ref<ICefExtension>& extension) override {
      Loaded = extension;
      ExtensionEvents::doOnExtensionLoaded(extension);
    }
    void doOnExtensionLoadFailed(int result) override {
      Failure = result;
      ExtensionEvents::doOnExtensionLoadFailed(result);
    }
    Ref<ICefExtension> Loaded;
    int Failure = 0;
  } events;
  {
    // The block limits the life of the context, the handler and the wrappers, so that they give up
    // their references before cef_shutdown.
    const Ref<ICefRequestContext> context = TCefRequestContextRef::Global();
    ASSERT_TRUE(context);
    const Ref<ICefExtensionHandler> handler = MakeRef<TCustomExtensionHandler>(&events);
    // No manifest is passed, so the load fails. The code is checked straight after the call, which
    // relies on the handler being told before LoadExtension returns.
    context->LoadExtension("/ext/one", nullptr, handler);
    EXPECT_EQ(events.Failure, ERR_FILE_NOT_FOUND) << "no manifest, no extension";
    context->LoadExtension("/ext/one", Manifest(R"({"browser_action":{"default_popup":"p.html"}})"), handler);
    ASSERT_TRUE(events.Loaded);
    // A second reference, so that the extension can still be asked after events.Loaded is cleared.
    const Ref<ICefExtension> extension = events.Loaded;
    const std::string id = extension->GetIdentifier();
    EXPECT_EQ(id.size(), 32u);
    EXPECT_EQ(extension->GetPath(), "/ext/one");
    EXPECT_EQ(extension->GetBrowserActionPopup(), "p.html");
    EXPECT_EQ(extension->GetURL(), "chrome-extension://" + id + "/");
    EXPECT_TRUE(extension->IsLoaded());
    EXPECT_TRUE(context->HasExtension(id));
    EXPECT_TRUE(context->DidLoadExtension(id));
    TStringList ids;
    EXPECT_TRUE(context->GetExtensions(&ids));
    // Just one extension is listed, so the failed attempt with the same path left nothing behind
    // in the context.
    EXPECT_EQ(ids.Count(), 1);
    const Ref<ICefExtension> found = context->GetExtension(id);
    ASSERT_TRUE(found);
    // A lookup by identifier may give another wrapper, so the extensions are compared through
    // IsSame.
    EXPECT_TRUE(found->IsSame(extension));
    EXPECT_TRUE(extension->GetHandler()) << "the engine's handler, wrapped";

    // The wrapper outlives the unloading: it can still be asked and now reports that it is not
    // loaded, while the context no longer knows the identifier.
    extension->unload();
    EXPECT_FALSE(extension->IsLoaded());
    EXPECT_FALSE(context->HasExtension(id));
    EXPECT_EQ(events.Count("doOnExtensionUnloaded"), 1);
    // events is declared outside the block and would keep its reference past the shutdown, so it
    // is cleared by hand.
    events.Loaded = nullptr;
  }
  cef_shutdown();
}

}  // namespace
}  // namespace tmx
