// The callbacks and visitors bound to the browser component, called the way
// the engine calls them: each reports its result to the component's entry
// once (visitors once per item), a report that comes after the component has
// gone reaches nothing, and the component's going waits for a report that
// is running on another thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "browser/bindings/CefCompletionCallback.h"
#include "browser/bindings/CefCookieCallbacks.h"
#include "browser/bindings/CefNavigationEntryVisitor.h"
#include "browser/bindings/CefPdfPrintCallback.h"
#include "browser/bindings/CefResultCallbacks.h"
#include "browser/bindings/CefStringVisitor.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::RecordingChromiumEvents;

// Hands an object to the engine the way the browser component does: the
// engine gets the structure with its reference, the creator drops its own.
template <class S, class T>
S* HandToEngine(Ref<T> aObject) {
  // The object is taken by value, so a temporary passed in is gone when the call ends and the
  // engine's reference is the one left. S has to be the structure this class wraps, since the cast
  // from an untyped pointer is not checked.
  return static_cast<S*>(aObject->Wrap());
}

template <class S>
void EngineRelease(S* aStructure) {
  // When this is the last reference the object is destroyed here, so the structure must not be
  // used afterwards.
  aStructure->base.release(&aStructure->base);
}

TEST(CefCallbackLinkTest, OneReportCallbacksReportOnceAndThenNothing) {
  RecordingChromiumEvents events;
  auto* deleted =
      HandToEngine<cef_delete_cookies_callback_t>(MakeRef<TCefCustomDeleteCookiesCallback>(&events));
  deleted->on_complete(deleted, 3);
  // The second report must add nothing to the log; the same goes for each pair of calls below.
  deleted->on_complete(deleted, 4);
  EngineRelease(deleted);
  auto* flushed = HandToEngine<cef_completion_callback_t>(MakeRef<TCefFlushStoreCompletionCallback>(&events));
  flushed->on_complete(flushed);
  flushed->on_complete(flushed);
  EngineRelease(flushed);
  auto* set = HandToEngine<cef_set_cookie_callback_t>(MakeRef<TCefCustomSetCookieCallback>(&events, 9));
  set->on_complete(set, 1);
  set->on_complete(set, 1);
  EngineRelease(set);
  auto* pdf = HandToEngine<cef_pdf_print_callback_t>(MakeRef<TCefCustomPDFPrintCallBack>(&events));
  const cef_string_t path{};
  pdf->on_pdf_print_finished(pdf, &path, 1);
  pdf->on_pdf_print_finished(pdf, &path, 1);
  EngineRelease(pdf);
  // Eight calls leave four entries, in the order in which the callbacks were first called.
  EXPECT_EQ(events.Log(), (std::vector<std::string>{"doCookiesDeleted", "doOnCookiesStoreFlushed",
                                                    "doOnCookieSet", "doPdfPrintFinished"}));
}

TEST(CefCallbackLinkTest, ACookieVisitReportsEachCookieAndItsEnd) {
  struct Visits : RecordingChromiumEvents {
    bool doOnCookiesVisited(const std::string& name_, const std::string&, const std::string&,
                            const std::string&, bool, bool, bool hasExpires, TDateTime, TDateTime,
                            TDateTime expires, int, int, int aID, TCefCookieSameSite, int,
                            bool& aDeleteCookie) override {
      Enter("doOnCookiesVisited");
      // The cookies below have no expiry, so the date that was passed is recorded. A -1 in the
      // list would mean that the flag had arrived set.
      Expiries.push_back(hasExpires ? -1 : expires);
      Ids.push_back(aID);
      aDeleteCookie = name_ == "stale";
      return true;
    }
    void doOnCookieVisitorDestroyed(int aID) override {
      Enter("doOnCookieVisitorDestroyed");
      Ids.push_back(aID);
    }
    std::vector<TDateTime> Expiries;
    std::vector<int> Ids;
  } events;
  auto* visitor = HandToEngine<cef_cookie_visitor_t>(MakeRef<TCefCustomCookieVisitor>(&events, 5));
  const std::u16string names[] = {u"fresh", u"stale"};
  // Both flags start at a value that is neither answer, so the visitor has to write 0 as well as
  // 1.
  int flags[2] = {7, 7};
  for (int i = 0; i < 2; ++i) {
    cef_cookie_t cookie{};
    cookie.name = CefString(names[i]);
    cookie.has_expires = 0;
    // A date is present although has_expires is 0; it must be ignored and reach the event as 0.
    cookie.expires.val = 123456789;
    EXPECT_EQ(visitor->visit(visitor, &cookie, i, 2, &flags[i]), 1);
  }
  EXPECT_EQ(flags[0], 0);
  EXPECT_EQ(flags[1], 1) << "only the cookie the event deletes";
  EXPECT_EQ(events.Expiries, (std::vector<TDateTime>{0, 0})) << "no expiry date passes as 0";
  // The last release ends the visit and reports that too, which adds the third identifier after
  // the two cookies.
  EngineRelease(visitor);
  EXPECT_EQ(events.Ids, (std::vector<int>{5, 5, 5})) << "the request's identifier with every report";

  RecordingChromiumEvents quiet;
  auto* empty = HandToEngine<cef_cookie_visitor_t>(MakeRef<TCefCustomCookieVisitor>(&quiet, 1));
  // No cookie was ever visited, so the end is the single report.
  EngineRelease(empty);
  EXPECT_EQ(quiet.Log(), (std::vector<std::string>{"doOnCookieVisitorDestroyed"}))
      << "a visit of no cookie ends too";
}

TEST(CefCallbackLinkTest, ClosureFormsHandTheirResultToTheClosure) {
  int completed = 0, deletedCount = -1;
  bool setOk = false;
  std::string visited;
  auto* done =
      HandToEngine<cef_completion_callback_t>(MakeRef<TCefFastCompletionCallback>([&] { ++completed; }));
  done->on_complete(done);
  EngineRelease(done);
  auto* deleted = HandToEngine<cef_delete_cookies_callback_t>(
      MakeRef<TCefFastDeleteCookiesCallback>([&](int n) { deletedCount = n; }));
  deleted->on_complete(deleted, 4);
  EngineRelease(deleted);
  // Without a closure the result is dropped and the call simply returns.
  auto* silent = HandToEngine<cef_delete_cookies_callback_t>(MakeRef<TCefFastDeleteCookiesCallback>(nullptr));
  silent->on_complete(silent, 1);
  EngineRelease(silent);
  auto* set = HandToEngine<cef_set_cookie_callback_t>(
      MakeRef<TCefFastSetCookieCallback>([&](bool ok) { setOk = ok; }));
  // Any non-zero success value reaches the closure as true.
  set->on_complete(set, 2);
  EngineRelease(set);
  auto* visitor = HandToEngine<cef_cookie_visitor_t>(MakeRef<TCefFastCookieVisitor>(
      [&](const std::string& aName, const std::string&, const std::string&, const std::string&, bool, bool,
          bool, TDateTime, TDateTime, TDateTime, int, int, TCefCookieSameSite, int, bool& aDelete) {
        visited = aName;
        aDelete = true;
        return false;
      }));
  const std::u16string name = u"sid";
  cef_cookie_t cookie{};
  cookie.name = CefString(name);
  int deleteIt = 0;
  // The closure's false becomes 0 and stops the visit, yet its request to delete this cookie is
  // still written back as 1.
  EXPECT_EQ(visitor->visit(visitor, &cookie, 0, 1, &deleteIt), 0);
  EngineRelease(visitor);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(deletedCount, 4);
  EXPECT_TRUE(setOk);
  EXPECT_EQ(visited, "sid");
  EXPECT_EQ(deleteIt, 1);
}

TEST(CefCallbackLinkTest, AResolvedHostWithoutAddressesReportsAnEmptyList) {
  struct Resolved : RecordingChromiumEvents {
    void doResolvedHostAvailable(int result, TStrings* resolvedIps) override {
      Enter("doResolvedHostAvailable");
      Result = result;
      // True for a list that exists and is empty; a null list fails the test just as a filled one
      // does.
      HadList = resolvedIps != nullptr && resolvedIps->Count() == 0;
    }
    int Result = 0;
    bool HadList = false;
  } events;
  auto* resolved = HandToEngine<cef_resolve_callback_t>(MakeRef<TCefCustomResolveCallback>(&events));
  // The engine passes no list at all with the error; the event still gets one, together with the
  // unchanged error code.
  resolved->on_resolve_completed(resolved, ERR_NAME_NOT_RESOLVED, nullptr);
  EngineRelease(resolved);
  EXPECT_EQ(events.Result, static_cast<int>(ERR_NAME_NOT_RESOLVED));
  EXPECT_TRUE(events.HadList);
}

// A report that raises is spent all the same, and nothing it raises
// reaches the engine.
TEST(CefCallbackLinkTest, ARaisingReportIsSpentAndStopsAtTheEngine) {
  // Both the program's own exception type and an unrelated standard one must be stopped at the
  // entry.
  for (bool ours : {true, false}) {
    SCOPED_TRACE(ours ? "program exception" : "foreign exception");
    RecordingChromiumEvents events;
    // The log expected below still holds each name, so an entry is recorded before its hook
    // raises.
    events.Hook = [ours](const std::string& aEntry) {
      if (ours) throw Exception(aEntry + " failed");
      throw std::runtime_error(aEntry + " failed");
    };
    auto* text = HandToEngine<cef_string_visitor_t>(MakeRef<TCustomCefStringVisitor>(&events));
    const cef_string_t source{};
    text->visit(text, &source);
    // The first call used up the report even though it raised, so this one must not add a second
    // doTextResultAvailable.
    text->visit(text, &source);
    EngineRelease(text);
    auto* history =
        HandToEngine<cef_navigation_entry_visitor_t>(MakeRef<TCustomCefNavigationEntryVisitor>(&events));
    test::TestEngineObject<cef_navigation_entry_t> entry;
    // A failed report counts as stop, and the entry is released all the same.
    EXPECT_EQ(history->visit(history, entry.HandOver(), 0, 0, 1), 0);
    EngineRelease(history);
    EXPECT_EQ(events.Log(),
              (std::vector<std::string>{"doTextResultAvailable", "doNavigationVisitorResultAvailable"}));
    EXPECT_EQ(entry.refs, 1);
  }
}

// The engine answers after the browser component is gone: nothing reaches it.
TEST(CefCallbackLinkTest, AReportAfterTheComponentHasGoneReachesNothing) {
  cef_string_visitor_t* text = nullptr;
  cef_navigation_entry_visitor_t* history = nullptr;
  cef_cookie_visitor_t* cookies = nullptr;
  cef_resolve_callback_t* resolved = nullptr;
  {
    // Destroyed at the end of this block, while the four callbacks built on its raw pointer stay
    // with the engine and are called afterwards.
    auto events = std::make_unique<RecordingChromiumEvents>();
    events->Hook = [](const std::string& aEntry) {
      ADD_FAILURE() << aEntry << " reached a destroyed component";
    };
    text = HandToEngine<cef_string_visitor_t>(MakeRef<TCustomCefStringVisitor>(events.get()));
    history =
        HandToEngine<cef_navigation_entry_visitor_t>(MakeRef<TCustomCefNavigationEntryVisitor>(events.get()));
    cookies = HandToEngine<cef_cookie_visitor_t>(MakeRef<TCefCustomCookieVisitor>(events.get(), 1));
    resolved = HandToEngine<cef_resolve_callback_t>(MakeRef<TCefCustomResolveCallback>(events.get()));
  }
  const cef_string_t source{};
  text->visit(text, &source);
  test::TestEngineObject<cef_navigation_entry_t> entry;
  EXPECT_EQ(history->visit(history, entry.HandOver(), 1, 0, 1), 0) << "stop: nobody asks for more";
  cef_cookie_t cookie{};
  int deleteIt = 1;
  // Unlike the history visit this one answers 1 and goes on, but the flag, preset to 1, is
  // cleared, so no cookie is deleted when there is no component to ask.
  EXPECT_EQ(cookies->visit(cookies, &cookie, 0, 1, &deleteIt), 1);
  EXPECT_EQ(deleteIt, 0);
  resolved->on_resolve_completed(resolved, ERR_NONE, nullptr);
  EngineRelease(text);
  EngineRelease(history);
  // The last release is where a cookie visitor reports its end; that report too must find no
  // component.
  EngineRelease(cookies);
  EngineRelease(resolved);
  EXPECT_EQ(entry.refs, 1);
}

// A component going away while the engine's thread is inside one of its
// reports waits for that report to end before it is destroyed.
TEST(CefCallbackLinkTest, TheComponentWaitsForARunningReport) {
  // Guards inside and release, which are both signalled through changed: the first by the hook,
  // the second by the test.
  std::mutex lock;
  std::condition_variable changed;
  bool inside = false;
  bool release = false;
  std::atomic<bool> reportDone{false};
  auto events = std::make_unique<RecordingChromiumEvents>();
  events->Hook = [&](const std::string&) {
    // Runs on the engine thread and holds the report open until release is set. The wait gives up
    // the lock, so the test can take it in the meantime.
    std::unique_lock<std::mutex> l(lock);
    inside = true;
    changed.notify_all();
    changed.wait(l, [&] { return release; });
    reportDone = true;
  };
  auto* callback = HandToEngine<cef_completion_callback_t>(
      MakeRef<TCefCloseAllConnectionsCompletionCallback>(events.get()));
  std::thread engine([&] { callback->on_complete(callback); });
  {
    std::unique_lock<std::mutex> l(lock);
    // The destruction may begin only once the report is running; started earlier, it could finish
    // first and the report would reach nothing.
    changed.wait(l, [&] { return inside; });
  }
  // Needs a thread of its own: the reset blocks until the report ends, and the report ends only
  // after this test sets release below.
  std::thread component([&] { events.reset(); });
  {
    std::lock_guard<std::mutex> l(lock);
    release = true;
    changed.notify_all();
  }
  component.join();
  // Checked before the engine thread is joined. After that join reportDone would be true whether
  // or not the destruction had waited.
  EXPECT_TRUE(reportDone) << "the component was destroyed only after the report ended";
  engine.join();
  // The engine's reference is given back only after its thread has left on_complete, as the call
  // still uses the structure.
  EngineRelease(callback);
}

// A component destroyed from inside its own event does not wait for itself.
TEST(CefCallbackLinkTest, AComponentMayGoFromInsideItsOwnReport) {
  auto events = std::make_unique<RecordingChromiumEvents>();
  RecordingChromiumEvents* raw = events.get();
  // Destroys the component on the thread that is running its report. Waiting here for that report
  // to end would never return.
  raw->Hook = [&](const std::string&) { events.reset(); };
  auto* callback = HandToEngine<cef_string_visitor_t>(MakeRef<TCustomCefStringVisitor>(raw));
  const cef_string_t source{};
  callback->visit(callback, &source);
  EXPECT_FALSE(events);
  // The callback outlives the component: the engine's reference keeps it alive through the visit
  // and is given back here.
  EngineRelease(callback);
}

}  // namespace
}  // namespace tmx
