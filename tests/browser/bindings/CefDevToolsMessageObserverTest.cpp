// The DevTools message observer called the way the engine calls it: the raw
// JSON bytes reach the browser component untouched, its handled answer goes
// back as 1 or 0, an observer without a component answers 0, exceptions stop
// at the engine boundary; and a shared memory region is read from the engine
// without a copy. Every engine object handed over is given back once.
#include "browser/bindings/CefDevToolsMessageObserver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "browser/host/CefApplicationCore.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::RecordingChromiumEvents;
using test::Structure;
using test::TestEngineObject;

// Notes the raw arguments before passing the call to the recording base, which logs it and
// supplies the preset answer.
class DevToolsEvents : public RecordingChromiumEvents {
 public:
  bool doOnDevToolsMessage(const Ref<ICefBrowser>& browser, const void* message, std::size_t size) override {
    // Only the address is kept, so that a test can compare it with its own buffer; it is valid no
    // longer than that buffer.
    Bytes = message;
    Size = size;
    // Thrown after the arguments are noted but before the base is reached, so a raising call
    // yields no preset answer. Only this entry looks at Raise.
    if (Raise) throw Exception("bad message");
    return RecordingChromiumEvents::doOnDevToolsMessage(browser, message, size);
  }
  void doOnDevToolsMethodResult(const Ref<ICefBrowser>& browser, int id, bool success, const void* result,
                                std::size_t size) override {
    Id = id;
    Success = success;
    Bytes = result;
    Size = size;
    RecordingChromiumEvents::doOnDevToolsMethodResult(browser, id, success, result, size);
  }
  void doOnDevToolsEvent(const Ref<ICefBrowser>& browser, const std::string& method, const void* params,
                         std::size_t size) override {
    Method = method;
    Bytes = params;
    Size = size;
    RecordingChromiumEvents::doOnDevToolsEvent(browser, method, params, size);
  }

  const void* Bytes = nullptr;
  std::size_t Size = 0;
  int Id = 0;
  // The starting values differ from what the tests expect, true against false here and "unset"
  // against empty text in Method, so a call that never arrives cannot pass as a correct one.
  bool Success = true;
  std::string Method = "unset";
  bool Raise = false;
};

// Walks through the observer's callbacks in turn with one component, comparing addresses instead
// of contents to show that no copy is made on the way.
TEST(CefDevToolsMessageObserverTest, MessagesReachTheComponentAsTheEngineGaveThem) {
  DevToolsEvents events;
  const Ref<ICefDevToolsMessageObserver> observer = MakeRef<TCustomDevToolsMessageObserver>(&events);
  auto* s = Structure<cef_dev_tools_message_observer_t>(observer);
  TestEngineObject<cef_browser_t> browser;
  const std::string json = R"({"id":7,"result":{}})";

  // Nothing is preset yet, so the component's answer is false and the engine gets 0; the same call
  // after the preset gives 1.
  EXPECT_EQ(s->on_dev_tools_message(s, browser.HandOver(), json.data(), json.size()), 0);
  EXPECT_EQ(events.Bytes, json.data()) << "the bytes pass through, not a copy";
  EXPECT_EQ(events.Size, json.size());
  events.Answers["doOnDevToolsMessage"] = true;
  EXPECT_EQ(s->on_dev_tools_message(s, browser.HandOver(), json.data(), json.size()), 1);

  // The engine passes success as an integer: the 0 becomes false, replacing the initial true, and
  // the id 7 arrives unchanged.
  s->on_dev_tools_method_result(s, browser.HandOver(), 7, 0, json.data(), json.size());
  EXPECT_EQ(events.Id, 7);
  EXPECT_FALSE(events.Success);
  EXPECT_EQ(events.Bytes, json.data());

  const cef_string_t empty{};
  // Null parameters with size 0 are allowed for an event without data.
  s->on_dev_tools_event(s, browser.HandOver(), &empty, nullptr, 0);
  EXPECT_EQ(events.Method, "") << "an empty method arrives as empty text";
  s->on_dev_tools_agent_attached(s, browser.HandOver());
  s->on_dev_tools_agent_detached(s, browser.HandOver());
  EXPECT_EQ(events.Count("doOnDevToolsAgentAttached") + events.Count("doOnDevToolsAgentDetached"), 2);

  // A component's exception is reported and stops at the engine boundary.
  events.Raise = true;
  ::testing::internal::CaptureStderr();
  // The preset answer is still true from above, so this 0 is the fallback after the exception and
  // not the component's own answer.
  EXPECT_EQ(s->on_dev_tools_message(s, browser.HandOver(), json.data(), json.size()), 0);
  const std::string output = ::testing::internal::GetCapturedStderr();
  // The report names class and method before the exception's text, and goes to standard error,
  // which is why the output is captured around the call.
  EXPECT_NE(output.find("TCustomDevToolsMessageObserver.OnDevToolsMessage error : bad message"),
            std::string::npos)
      << output;
  // Seven calls each took a reference, including the one whose component threw.
  EXPECT_EQ(browser.refs, 1) << "each browser handed over is given back once";
}

// Covers three ways of having no component: it was destroyed after the observer was made, the
// observer class never takes one, or the self pointer is null.
TEST(CefDevToolsMessageObserverTest, AnObserverWithoutAComponentAnswersZero) {
  TestEngineObject<cef_browser_t> browser;
  const std::string json = "{}";
  // Held by pointer so that the component can be destroyed while the observer lives on.
  std::unique_ptr<DevToolsEvents> events = std::make_unique<DevToolsEvents>();
  // Preset to true so that a 0 later cannot have come from the component.
  events->Answers["doOnDevToolsMessage"] = true;
  const Ref<ICefDevToolsMessageObserver> observer = MakeRef<TCustomDevToolsMessageObserver>(events.get());
  auto* s = Structure<cef_dev_tools_message_observer_t>(observer);
  events.reset();  // the component went: its handle is invalidated
  EXPECT_EQ(s->on_dev_tools_message(s, browser.HandOver(), json.data(), json.size()), 0);
  const Ref<ICefDevToolsMessageObserver> plain = MakeRef<TCEFDevToolsMessageObserverOwn>();
  auto* p = Structure<cef_dev_tools_message_observer_t>(plain);
  EXPECT_EQ(p->on_dev_tools_message(p, browser.HandOver(), json.data(), json.size()), 0);
  // Even with no observer to ask, the callback has to return the browser's reference, which the
  // count on the next line includes.
  EXPECT_EQ(s->on_dev_tools_message(nullptr, browser.HandOver(), json.data(), json.size()), 0);
  EXPECT_EQ(browser.refs, 1);
}

TEST(CefDevToolsMessageObserverTest, ASharedMemoryRegionIsReadFromTheEngine) {
  // Static, so that the lambdas below can use it without a capture and still convert to C function
  // pointers. sizeof counts the terminating zero: 21 characters give a size of 22.
  static const char kPayload[] = "large message payload";
  TestEngineObject<cef_shared_memory_region_t> region;
  region.s.is_valid = [](cef_shared_memory_region_t*) { return 1; };
  region.s.size = [](cef_shared_memory_region_t*) -> size_t { return sizeof kPayload; };
  region.s.memory = [](cef_shared_memory_region_t*) -> void* { return const_cast<char*>(kPayload); };
  {
    // UnWrap takes over the reference HandOver added. The inner block ends the wrapper's life, so
    // the count after it must be back at 1.
    const Ref<ICefSharedMemoryRegion> wrapped = TCefSharedMemoryRegionRef::UnWrap(region.HandOver());
    EXPECT_TRUE(wrapped->IsValid());
    EXPECT_EQ(wrapped->Size(), sizeof kPayload);
    EXPECT_EQ(wrapped->Memory(), kPayload) << "the engine's own bytes, not a copy";
  }
  // A null structure gives an empty reference, not a wrapper around nothing.
  EXPECT_EQ(TCefSharedMemoryRegionRef::UnWrap(nullptr), nullptr);
  EXPECT_EQ(region.refs, 1) << "the wrapper gave its reference back";
}

}  // namespace
}  // namespace tmx
