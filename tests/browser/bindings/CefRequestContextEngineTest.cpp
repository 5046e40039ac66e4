// The request context and cookie manager wrappers over the fake engine: the
// global context and contexts of the program's own, each with its cookies,
// preferences and cache path, and the settings records the creators pass.
#include "browser/bindings/CefRequestContext.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <vector>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefCookieManager.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"

namespace tmx {
namespace {

// Registered during static initialisation, before any test starts, and owned by googletest from
// then on.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

class CefRequestContextEngineTest : public test::FakeEngineTest {
 protected:
  void SetUp() override {
    // The base fixture goes first and the engine is started on top of it; TearDown undoes this in
    // the opposite order. If the assertion fails, googletest skips the test body but still runs
    // TearDown.
    FakeEngineTest::SetUp();
    ASSERT_TRUE(test::InitializeFakeEngine(u"/tmp/tmx-global-cache"));
  }
  void TearDown() override {
    cef_shutdown();
    FakeEngineTest::TearDown();
  }

  // The names of the cookies a manager holds, in order. The visit and the
  // flush's answer run in that order on the engine's thread, so the visit is
  // over once the flush has answered.
  static std::vector<std::string> CookieNames(const Ref<ICefCookieManager>& aManager) {
    // Held by shared pointer and captured by value, so the list exists for as long as the callback
    // does, even if that is longer than this function runs.
    auto names = std::make_shared<std::vector<std::string>>();
    const bool started = aManager->VisitAllCookiesProc(
        [names](const std::string& aName, const std::string&, const std::string&, const std::string&, bool,
                bool, bool, TDateTime, TDateTime, TDateTime, int, int, TCefCookieSameSite, int, bool&) {
          names->push_back(aName);
          // True asks for the next cookie; false would end the visit after the first name.
          return true;
        });
    // No visit was started, so there is nothing to wait for.
    if (!started) return {};
    auto flushed = std::make_shared<std::promise<void>>();
    auto flush = flushed->get_future();
    aManager->FlushStoreProc([flushed] { flushed->set_value(); });
    // Besides waiting, this orders the memory accesses: names pushed on the engine's thread before
    // set_value are visible here afterwards, so the vector needs no lock.
    flush.wait();
    return *names;
  }

  // Turns the asynchronous store into a plain yes or no by blocking until the callback answers. A
  // refused request returns false at once, because waiting for a callback that was not accepted
  // could block for good.
  static bool Set(const Ref<ICefCookieManager>& aManager, const std::string& aName) {
    auto result = std::make_shared<std::promise<bool>>();
    auto answer = result->get_future();
    if (!aManager->SetCookieProc("https://web.test/", aName, "v", "web.test", "/", false, false, false, 0, 0,
                                 0, CEF_COOKIE_SAME_SITE_UNSPECIFIED, CEF_COOKIE_PRIORITY_MEDIUM,
                                 [result](bool aSuccess) { result->set_value(aSuccess); }))
      return false;
    return answer.get();
  }
};

TEST_F(CefRequestContextEngineTest, GlobalAndOwnContextsKeepTheirCookiesApart) {
  const Ref<ICefRequestContext> global = TCefRequestContextRef::Global();
  ASSERT_TRUE(global);
  EXPECT_TRUE(global->IsGlobal());
  // Two wrappers obtained separately count as the same, so IsSame judges the context behind them
  // and not the wrapper objects.
  EXPECT_TRUE(global->IsSame(TCefRequestContextRef::Global()));
  EXPECT_EQ(global->GetCachePath(), "/tmp/tmx-global-cache");
  EXPECT_FALSE(global->GetHandler()) << "no handler: nil";

  const Ref<ICefRequestContext> own =
      TCefRequestContextRef::New("", "pt-BR", "", false, false, false, nullptr);
  ASSERT_TRUE(own);
  EXPECT_FALSE(own->IsGlobal());
  EXPECT_FALSE(own->IsSame(global));
  EXPECT_FALSE(own->IsSharingWith(global));
  EXPECT_EQ(own->GetCachePath(), "");
  // Sharing storage is weaker than being the same: the new context is a separate one, yet what is
  // written through its partner shows up in its cookies.
  const Ref<ICefRequestContext> shared = TCefRequestContextRef::Shared(own, nullptr);
  ASSERT_TRUE(shared);
  EXPECT_FALSE(shared->IsSame(own));
  EXPECT_TRUE(shared->IsSharingWith(own));

  const Ref<ICefCookieManager> globalCookies = TCefCookieManagerRef::GlobalProc(nullptr);
  // The managers come from three routes: the global creator, a context's callback variant and its
  // plain variant. The shared one is only read, so whatever it lists was written through the other
  // context.
  const Ref<ICefCookieManager> ownCookies = own->GetCookieManagerProc(nullptr);
  const Ref<ICefCookieManager> sharedCookies = shared->GetCookieManager(nullptr);
  ASSERT_TRUE(globalCookies && ownCookies && sharedCookies);
  EXPECT_TRUE(Set(globalCookies, "in_global"));
  EXPECT_TRUE(Set(ownCookies, "in_own"));
  EXPECT_EQ(CookieNames(globalCookies), std::vector<std::string>{"in_global"});
  EXPECT_EQ(CookieNames(ownCookies), std::vector<std::string>{"in_own"});
  EXPECT_EQ(CookieNames(sharedCookies), std::vector<std::string>{"in_own"}) << "shared storage";

  auto deleted = std::make_shared<std::promise<int>>();
  auto count = deleted->get_future();
  // An empty address and an empty name put no limit on the deletion. The count of 1 is the cookie
  // in_own, and the shared manager must then be empty while the global one keeps its cookie.
  EXPECT_TRUE(
      ownCookies->DeleteCookiesProc("", "", [deleted](int aNumDeleted) { deleted->set_value(aNumDeleted); }));
  EXPECT_EQ(count.get(), 1);
  EXPECT_TRUE(CookieNames(sharedCookies).empty());
  EXPECT_EQ(CookieNames(globalCookies), std::vector<std::string>{"in_global"});
  auto cleaned = std::make_shared<std::promise<int>>();
  auto cleanedCount = cleaned->get_future();
  globalCookies->DeleteCookiesProc("", "", [cleaned](int aNumDeleted) { cleaned->set_value(aNumDeleted); });
  EXPECT_EQ(cleanedCount.get(), 1);
}

TEST_F(CefRequestContextEngineTest, PreferencesBelongToTheirContext) {
  const Ref<ICefRequestContext> global = TCefRequestContextRef::Global();
  const Ref<ICefRequestContext> own = TCefRequestContextRef::New("", "", "", false, false, false, nullptr);
  const Ref<ICefValue> value = TCefValueRef::New();
  value->SetInt(3);
  // Filled with old text to show that a successful call clears it instead of leaving it alone.
  std::string error = "old";
  EXPECT_TRUE(own->SetPreference("tmx.zoom", value, error));
  EXPECT_EQ(error, "");
  EXPECT_TRUE(own->HasPreference("tmx.zoom"));
  EXPECT_EQ(own->GetPreference("tmx.zoom")->GetInt(), 3);
  EXPECT_FALSE(global->HasPreference("tmx.zoom"));
  // A name the engine refuses gives false and the engine's text.
  EXPECT_FALSE(own->SetPreference("", value, error));
  EXPECT_EQ(error, "Empty preference name");
}

TEST_F(CefRequestContextEngineTest, CookieWithoutExpiryPassesNone) {
  const Ref<ICefCookieManager> cookies = TCefCookieManagerRef::GlobalProc(nullptr);
  auto seen = std::make_shared<std::promise<std::pair<bool, TDateTime>>>();
  auto answer = seen->get_future();
  auto set = std::make_shared<std::promise<bool>>();
  auto stored = set->get_future();
  // The third flag, false, says that the cookie has no expiry, although 46000.0 is passed as the
  // last of the three times. The flag must win over the time.
  ASSERT_TRUE(cookies->SetCookieProc("https://web.test/", "session", "1", "web.test", "/", true, true, false,
                                     45000.5, 45000.5, 46000.0, CEF_COOKIE_SAME_SITE_LAX_MODE,
                                     CEF_COOKIE_PRIORITY_HIGH,
                                     [set](bool aSuccess) { set->set_value(aSuccess); }));
  // Waits until the cookie is stored; visiting earlier could find nothing, and the answer awaited
  // below would not come.
  ASSERT_TRUE(stored.get());
  ASSERT_TRUE(cookies->VisitUrlCookiesProc(
      "https://web.test/", true,
      [seen](const std::string&, const std::string&, const std::string&, const std::string&, bool, bool,
             bool aHasExpires, TDateTime, TDateTime, TDateTime aExpires, int, int, TCefCookieSameSite, int,
             bool& aDelete) {
        // Asks the manager to delete the cookie once it has been visited, so the test cleans up
        // after itself.
        aDelete = true;
        seen->set_value({aHasExpires, aExpires});
        // Ends the visit after one cookie. A second round would call set_value again, which throws
        // on a promise already satisfied.
        return false;
      }));
  const auto [hasExpires, expires] = answer.get();
  EXPECT_FALSE(hasExpires);
  EXPECT_EQ(expires, 0.0) << "no expiry is carried, whatever time was given";
}

TEST_F(CefRequestContextEngineTest, BrowserMadeInAContextReportsIt) {
  const Ref<ICefRequestContext> own = TCefRequestContextRef::New("", "", "", false, false, false, nullptr);
  // Declared outside the tasks because three of them use these: one creates the browsers, one
  // closes them and one drops the references.
  Ref<ICefBrowser> inOwn;
  Ref<ICefBrowser> inGlobal;
  // The engine makes browsers synchronously only on its own thread, and the last references go there.
  test::RunOnEngineUi([&] {
    const std::u16string name = u"test";
    TCefWindowInfo info{};
    WindowInfoAsWindowless(info, 0, name);
    const CefStringView url("about:blank");
    // The last argument decides the context: the structure of the program's own one here, null in
    // the next call, which puts that browser in the global context.
    inOwn = TCefBrowserRef::UnWrap(cef_browser_host_create_browser_sync(
        &info, nullptr, url, nullptr, nullptr, static_cast<cef_request_context_t*>(CefGetData(own))));
    inGlobal = TCefBrowserRef::UnWrap(
        cef_browser_host_create_browser_sync(&info, nullptr, url, nullptr, nullptr, nullptr));
  });
  ASSERT_TRUE(inOwn && inGlobal);
  EXPECT_TRUE(inOwn->GetHost()->GetRequestContext()->IsSame(own));
  EXPECT_FALSE(inOwn->GetHost()->GetRequestContext()->IsGlobal());
  EXPECT_TRUE(inGlobal->GetHost()->GetRequestContext()->IsGlobal());
  test::RunOnEngineUi([&] {
    inOwn->GetHost()->CloseBrowser(true);
    inGlobal->GetHost()->CloseBrowser(true);
  });
  // A separate task after the closing one, so the references go only once both close requests have
  // been made, and on the engine's thread.
  test::RunOnEngineUi([&] {
    inOwn = nullptr;
    inGlobal = nullptr;
  });
}

// A plain TEST, not the fixture, whose SetUp would start the engine. With the engine not running,
// the three creators must answer null instead of wrapping a missing object.
TEST(CefRequestContextUnloadedTest, CreatorsAnswerNilWithoutTheLibrary) {
  // The fake library is loaded by the environment, but the engine is not running: no context.
  EXPECT_FALSE(TCefRequestContextRef::Global());
  EXPECT_FALSE(TCefRequestContextRef::New("", "", "", false, false, false, nullptr));
  EXPECT_FALSE(TCefCookieManagerRef::GlobalProc(nullptr));
}

}  // namespace
}  // namespace tmx
