// Wrappers of engine-owned objects over engine structures made by the test:
// every reference a wrapper takes over is given back exactly once, and the
// call forms of the wrapper rules (Booleans, nulls, arrays) hold.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "browser/bindings/CefBrowserRef.h"
#include "browser/bindings/CefCommandLineRef.h"
#include "browser/bindings/CefCookieManager.h"
#include "browser/bindings/CefDomRef.h"
#include "browser/bindings/CefExtension.h"
#include "browser/bindings/CefFrameRef.h"
#include "browser/bindings/CefNavigationEntryRef.h"
#include "browser/bindings/CefPassThroughRef.h"
#include "browser/bindings/CefProcessMessageRef.h"
#include "browser/bindings/CefRequestContext.h"
#include "browser/bindings/CefTask.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::TestEngineObject;

// Two handovers of the same structure give two wrappers that stand for it;
// Wrap hands out one more reference; at the end only the test's own remains.
template <class W, class S>
void CheckReferenceBalance(const char* aFamily) {
  // The same lines run for many wrapper kinds, so the trace tells which family a failure belongs
  // to.
  SCOPED_TRACE(aFamily);
  // Starts with one reference, the test's own; it is declared outside the scope so that it
  // outlives both wrappers.
  TestEngineObject<S> object;
  {
    // HandOver adds the reference that an engine function would give its caller, and UnWrap takes
    // it over without adding another: 1 + 1 + 1 = 3 after both calls.
    auto first = W::UnWrap(object.HandOver());
    auto second = W::UnWrap(object.HandOver());
    ASSERT_TRUE(first);
    EXPECT_EQ(object.refs, 3);
    EXPECT_NE(first.get(), second.get());

    // Identity is that of the engine structure, not of the wrapper: two different wrappers are the
    // same object, and a raw pointer can be compared too. A null reference matches nothing.
    EXPECT_TRUE(first->SameAs(Ref<ICefBaseRefCounted>(second)));
    EXPECT_TRUE(first->SameAs(static_cast<void*>(object.get())));
    EXPECT_FALSE(first->SameAs(Ref<ICefBaseRefCounted>()));
    EXPECT_EQ(object.refs, 3) << "SameAs gives back what it took";

    EXPECT_TRUE(first->HasAtLeastOneRef());
    EXPECT_FALSE(first->HasOneRef());

    // Wrap raises the count from 3 to 4 for the receiver. The release by hand brings it back to 3,
    // and the two wrappers take it to 1 when the scope ends.
    void* handedOut = first->Wrap();
    EXPECT_EQ(handedOut, object.get());
    EXPECT_EQ(object.refs, 4);
    object.s.base.release(&object.s.base);  // the engine drops what it was given
  }
  EXPECT_EQ(object.refs, 1);
  // A getter may return null, and unwrapping that gives a null reference instead of a wrapper
  // around nothing.
  EXPECT_EQ(W::UnWrap(nullptr), nullptr);
}

// The check touches just the reference-counting base, so no family needs its other function
// pointers filled in. A new wrapper kind is covered by adding its pair of wrapper and structure
// here.
TEST(CefWrapperFamilyTest, EveryFamilyBalancesItsReferences) {
  CheckReferenceBalance<TCefFrameRef, cef_frame_t>("frame");
  CheckReferenceBalance<TCefBrowserRef, cef_browser_t>("browser");
  CheckReferenceBalance<TCefBrowserHostRef, cef_browser_host_t>("browser host");
  CheckReferenceBalance<TCefValueRef, cef_value_t>("value");
  CheckReferenceBalance<TCefListValueRef, cef_list_value_t>("list value");
  CheckReferenceBalance<TCefDictionaryValueRef, cef_dictionary_value_t>("dictionary value");
  CheckReferenceBalance<TCefBinaryValueRef, cef_binary_value_t>("binary value");
  CheckReferenceBalance<TCefProcessMessageRef, cef_process_message_t>("process message");
  CheckReferenceBalance<TCefCommandLineRef, cef_command_line_t>("command line");
  CheckReferenceBalance<TCefTaskRunnerRef, cef_task_runner_t>("task runner");
  CheckReferenceBalance<TCefRegistrationRef, cef_registration_t>("registration");
  CheckReferenceBalance<TCefNavigationEntryRef, cef_navigation_entry_t>("navigation entry");
  CheckReferenceBalance<TCefDomDocumentRef, cef_domdocument_t>("DOM document");
  CheckReferenceBalance<TCefDomNodeRef, cef_domnode_t>("DOM node");
  CheckReferenceBalance<TCefRequestContextRef, cef_request_context_t>("request context");
  CheckReferenceBalance<TCefCookieManagerRef, cef_cookie_manager_t>("cookie manager");
  CheckReferenceBalance<TCefExtensionRef, cef_extension_t>("extension");
  // The pass-through wrapper is tried over a frame structure, as the check needs nothing beyond
  // the common base.
  CheckReferenceBalance<TCefPassThroughRef<ICefSchemeHandlerFactory>, cef_frame_t>("pass-through kind");
}

// Constructing a wrapper directly on null throws, in contrast to the UnWrap functions checked
// above, which answer null.
TEST(CefWrapperFamilyTest, ABaseWrapperOnNullIsAnAssertionFailure) {
  try {
    TCefBaseRefCountedRef::UnWrap(nullptr);
    Ref<ICefBaseRefCounted> never = MakeRef<TCefPassThroughRef<ICefSchemeHandlerFactory>>(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), "Assertion failure");
  }
}

// Engine objects the test structures hand out from their getters.
TestEngineObject<cef_browser_t>* g_browser = nullptr;
// These pointers are global because the engine callbacks are C function pointers and their lambdas
// cannot capture the fixture.
TestEngineObject<cef_frame_t>* g_frame = nullptr;
TestEngineObject<cef_browser_host_t>* g_host = nullptr;
TestEngineObject<cef_list_value_t>* g_list = nullptr;
TestEngineObject<cef_value_t>* g_value = nullptr;
// The recorders start at values the tests do not expect (-1, 99 and address 1), so that a callback
// that never ran is not mistaken for one that passed zero or null.
int g_lastInt = -1;
size_t g_lastCount = 99;
const void* g_lastPointer = reinterpret_cast<const void*>(1);
int g_calls = 0;

// Owns one engine structure of each kind used below. A test fills in the function pointers it
// needs and drives them through a wrapper.
struct CefObjectResultsTest : ::testing::Test {
  // Googletest builds a new fixture for each test, so the globals are pointed at its members and
  // the recorders reset every time.
  void SetUp() override {
    g_browser = &browser;
    g_frame = &frame;
    g_host = &host;
    g_list = &list;
    g_value = &value;
    g_lastInt = -1;
    g_lastCount = 99;
    g_lastPointer = reinterpret_cast<const void*>(1);
    g_calls = 0;
  }
  // Runs after the test's local wrappers are gone, so each structure must be back to the fixture's
  // single reference.
  void TearDown() override {
    EXPECT_EQ(browser.refs, 1);
    EXPECT_EQ(frame.refs, 1);
    EXPECT_EQ(host.refs, 1);
    EXPECT_EQ(list.refs, 1);
    EXPECT_EQ(value.refs, 1);
  }
  TestEngineObject<cef_browser_t> browser;
  TestEngineObject<cef_frame_t> frame;
  TestEngineObject<cef_browser_host_t> host;
  TestEngineObject<cef_list_value_t> list;
  TestEngineObject<cef_value_t> value;
};

TEST_F(CefObjectResultsTest, ObjectResultsAreWrappedAndReleasedOnce) {
  // An engine getter returns a reference that the caller owns, hence HandOver and not get.
  frame.s.get_browser = [](cef_frame_t*) { return g_browser->HandOver(); };
  frame.s.get_parent = [](cef_frame_t*) -> cef_frame_t* { return nullptr; };
  browser.s.get_main_frame = [](cef_browser_t*) { return g_frame->HandOver(); };
  browser.s.get_host = [](cef_browser_t*) { return g_host->HandOver(); };
  host.s.get_request_context = [](cef_browser_host_t*) -> cef_request_context_t* { return nullptr; };
  list.s.get_value = [](cef_list_value_t*, size_t) { return g_value->HandOver(); };
  value.s.get_list = [](cef_value_t*) { return g_list->HandOver(); };

  Ref<ICefBrowser> wrapped = TCefBrowserRef::UnWrap(browser.HandOver());
  Ref<ICefFrame> main = wrapped->GetMainFrame();
  ASSERT_TRUE(main);
  EXPECT_TRUE(main->SameAs(static_cast<void*>(frame.get())));
  EXPECT_TRUE(main->GetBrowser()->SameAs(static_cast<void*>(browser.get())));
  EXPECT_EQ(main->GetParent(), nullptr);
  EXPECT_EQ(wrapped->GetHost()->GetRequestContext(), nullptr);
  // The fixture's reference and the one held by main; the temporary wrappers in the lines above
  // have given theirs back.
  EXPECT_EQ(frame.refs, 2);

  Ref<ICefListValue> values = TCefListValueRef::UnWrap(list.HandOver());
  // Goes from the list to a value and back to the same list, so the temporaries hold and release
  // references on both structures.
  EXPECT_TRUE(values->GetValue(0)->GetList()->SameAs(static_cast<void*>(list.get())));
}

// An object passed to the engine carries a reference that the engine releases. Without one added
// for the call, that release would take the wrapper's own.
TEST_F(CefObjectResultsTest, ObjectArgumentsGoWithTheReferenceTheEngineTakesOver) {
  value.s.set_list = [](cef_value_t*, cef_list_value_t* aList) {
    g_lastPointer = aList;
    // Plays the engine's part: it consumes the reference that came with the argument.
    if (aList != nullptr) aList->base.release(&aList->base);  // the engine's reference
    return 1;
  };
  Ref<ICefValue> wrapped = TCefValueRef::UnWrap(value.HandOver());
  Ref<ICefListValue> values = TCefListValueRef::UnWrap(list.HandOver());
  EXPECT_TRUE(wrapped->SetList(values));
  EXPECT_EQ(g_lastPointer, list.get());
  // Exactly one reference was added for the call, and the callback's release balances it.
  EXPECT_EQ(list.adds, 1);
  // Null is a valid argument and still reaches the engine function, as the recorder changing from
  // the list to null shows.
  EXPECT_TRUE(wrapped->SetList(nullptr));
  EXPECT_EQ(g_lastPointer, nullptr);
}

TEST_F(CefObjectResultsTest, BooleansGoAsZeroOrOne) {
  // Records the raw integer, since a true passed as another nonzero number would go unnoticed in a
  // Boolean test.
  host.s.close_browser = [](cef_browser_host_t*, int force) { g_lastInt = force; };
  Ref<ICefBrowserHost> wrapped = TCefBrowserHostRef::UnWrap(host.HandOver());
  wrapped->CloseBrowser(true);
  EXPECT_EQ(g_lastInt, 1);
  wrapped->CloseBrowser(false);
  EXPECT_EQ(g_lastInt, 0);
}

// The count goes in as the capacity and comes back as the number of identifiers written.
TEST_F(CefObjectResultsTest, FrameIdentifiersFillAnArrayOfTheGivenLength) {
  browser.s.get_frame_identifiers = [](cef_browser_t*, size_t* count, int64* ids) {
    ++g_calls;
    // Writes through the pointer it is given, so the wrapper must have made room for at least two
    // identifiers beforehand.
    ids[0] = 11;
    ids[1] = 22;
    *count = 2;
  };
  Ref<ICefBrowser> wrapped = TCefBrowserRef::UnWrap(browser.HandOver());
  // With no capacity the answer is false, the engine is not called and the caller's array keeps
  // its 7.
  std::size_t count = 0;
  TCefFrameIdentifierArray ids = {7};
  EXPECT_FALSE(wrapped->GetFrameIdentifiers(count, ids));
  EXPECT_EQ(ids, TCefFrameIdentifierArray{7});
  EXPECT_EQ(g_calls, 0);

  // Capacity 3 with two identifiers written: the count becomes 2, but the array keeps length 3
  // with a zero at the end, so callers must go by the count.
  count = 3;
  EXPECT_TRUE(wrapped->GetFrameIdentifiers(count, ids));
  EXPECT_EQ(count, 2u);
  EXPECT_EQ(ids, (TCefFrameIdentifierArray{11, 22, 0}));
  EXPECT_FALSE(wrapped->GetFrameNames(nullptr));
}

TEST_F(CefObjectResultsTest, CompositionWithoutUnderlinesPassesNoBlock) {
  host.s.ime_set_composition = [](cef_browser_host_t*, const cef_string_t* text, size_t count,
                                  const cef_composition_underline_t* block, const cef_range_t*,
                                  const cef_range_t*) {
    g_lastCount = count;
    // Just the address is recorded; the block itself is not read after the call.
    g_lastPointer = block;
    g_lastInt = static_cast<int>(text->length);
  };
  Ref<ICefBrowserHost> wrapped = TCefBrowserHostRef::UnWrap(host.HandOver());
  const TCefRange range{0, 1};
  // An empty list must arrive as count 0 with a null pointer, not as the address of an empty
  // buffer.
  wrapped->IMESetComposition("ab", {}, &range, &range);
  EXPECT_EQ(g_lastCount, 0u);
  EXPECT_EQ(g_lastPointer, nullptr);
  EXPECT_EQ(g_lastInt, 2);

  const std::vector<TCefCompositionUnderline> underlines(
      2, TCefCompositionUnderline{{0, 1}, 1, 2, 3, CEF_CUS_DOT});
  wrapped->IMESetComposition("ab", underlines, &range, &range);
  EXPECT_EQ(g_lastCount, 2u);
  EXPECT_NE(g_lastPointer, nullptr);
}

TEST_F(CefObjectResultsTest, AnEmptyDevToolsMessageCallsNothing) {
  // Would answer 1 if it were called, so the false below comes from the wrapper itself.
  host.s.send_dev_tools_message = [](cef_browser_host_t*, const void*, size_t) {
    ++g_calls;
    return 1;
  };
  Ref<ICefBrowserHost> wrapped = TCefBrowserHostRef::UnWrap(host.HandOver());
  EXPECT_FALSE(wrapped->SendDevToolsMessage(""));
  EXPECT_EQ(g_calls, 0);
}

// Text arguments are lent to the engine for the call, not handed over.
TEST_F(CefObjectResultsTest, ScriptTextAndAddressGoAsViews) {
  frame.s.execute_java_script = [](cef_frame_t*, const cef_string_t* code, const cef_string_t* url,
                                   int line) {
    g_lastCount = code->length;
    g_lastInt = line;
    g_lastPointer = url->str;
    EXPECT_EQ(url->length, 0u);
    // A string without a destructor owns nothing, so the receiver has nothing to free.
    EXPECT_EQ(code->dtor, nullptr);
  };
  // An engine may return no string at all; the wrapper turns that null into an empty text.
  frame.s.get_name = [](cef_frame_t*) -> cef_string_userfree_t { return nullptr; };
  frame.s.send_process_message = [](cef_frame_t*, cef_process_id_t, cef_process_message_t* message) {
    g_lastPointer = message;
  };
  Ref<ICefFrame> wrapped = TCefFrameRef::UnWrap(frame.HandOver());
  wrapped->ExecuteJavaScript("window.x = 1;", "", 5);
  // The script has 13 characters, each a single UTF-16 unit.
  EXPECT_EQ(g_lastCount, 13u);
  EXPECT_EQ(g_lastInt, 5);
  EXPECT_NE(g_lastPointer, nullptr) << "an empty address is a view, never null";
  EXPECT_EQ(wrapped->GetName(), "");
  // The recorder still holds the address text's pointer here, so seeing null proves that the call
  // was made with a null message.
  wrapped->SendProcessMessage(PID_RENDERER, nullptr);
  EXPECT_EQ(g_lastPointer, nullptr);
}

// The visitor is created for the call and handed over with a reference; once the engine releases
// it, the visitor and its closure must be gone.
TEST_F(CefObjectResultsTest, SourceProcHandsTheTextToTheClosureAndTheEngineFreesTheVisitor) {
  frame.s.get_source = [](cef_frame_t*, cef_string_visitor_t* visitor) {
    const std::u16string text = u"<html>";
    // A view over the local text, good for the duration of the visit.
    const cef_string_t view = CefString(text);
    visitor->visit(visitor, &view);
    visitor->base.release(&visitor->base);  // the engine's reference
  };
  frame.s.get_text = [](cef_frame_t*, cef_string_visitor_t* visitor) {
    // The engine may visit with a null string, which the closure must receive as an empty text.
    visitor->visit(visitor, nullptr);
    visitor->base.release(&visitor->base);
  };
  Ref<ICefFrame> wrapped = TCefFrameRef::UnWrap(frame.HandOver());
  std::string received = "none";
  // Counts the closure's life: 2 while the visitor holds its copy, 1 again once the visitor is
  // destroyed.
  auto token = std::make_shared<int>(0);  // held by the closure, so by the visitor
  wrapped->GetSourceProc([&received, token](const std::string& aText) { received = aText; });
  EXPECT_EQ(received, "<html>");
  EXPECT_EQ(token.use_count(), 1) << "the visitor died with the engine's release";
  wrapped->GetTextProc([&](const std::string& aText) { received = aText; });
  EXPECT_EQ(received, "");
}

// A null list to fill is an accepted argument: the functions with a result answer false, and the
// others just return.
TEST(CefNullListTest, OperationsIntoANullListAnswerFalse) {
  TestEngineObject<cef_command_line_t> line;
  TestEngineObject<cef_dictionary_value_t> dict;
  {
    Ref<ICefCommandLine> commandLine = TCefCommandLineRef::UnWrap(line.HandOver());
    // The cast selects the overload for a string list, which a bare null pointer would not settle.
    EXPECT_FALSE(commandLine->GetSwitches(static_cast<TStrings*>(nullptr)));
    EXPECT_FALSE(commandLine->GetSwitches(nullptr, nullptr));
    commandLine->GetArguments(nullptr);
    commandLine->GetArgv(nullptr);
    Ref<ICefDictionaryValue> dictionary = TCefDictionaryValueRef::UnWrap(dict.HandOver());
    EXPECT_FALSE(dictionary->GetKeys(nullptr));
  }
  EXPECT_EQ(line.refs, 1);
  EXPECT_EQ(dict.refs, 1);
}

}  // namespace
}  // namespace tmx
