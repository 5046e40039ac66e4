// The text, encoder and time helpers with the engine library's fake back end
// loaded: engine strings are made and freed exactly once.
#include <gtest/gtest.h>

#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefErrorReporting.h"
#include "browser/host/CefFileChecks.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/DateUtils.h"
#include "tests/browser/bindings/FakeEngine.h"

namespace tmx {
namespace {

using test::FakeEngineTest;

// Storing the result in a constant makes the registration run during static initialisation, before
// the tests start. googletest takes ownership of the environment and deletes it itself.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

using CefEngineStringTest = FakeEngineTest;

TEST_F(CefEngineStringTest, EngineReturnedTextIsCopiedAndFreedOnce) {
  const auto before = test::EngineStats().live_userfree;
  cef_string_userfree_t text = cef_string_userfree_utf16_alloc();
  ASSERT_NE(text, nullptr);
  const std::u16string source = u"ol\u00E1";
  // The last argument, 1, asks for a copy, so the record owns a buffer of its own and does not
  // point into source. Freeing the record must therefore release that buffer too.
  cef_string_utf16_set(source.data(), source.size(), text, 1);
  EXPECT_EQ(test::EngineStats().live_userfree, before + 1);
  // The á is one UTF-16 unit, 00E1, and becomes the two UTF-8 bytes C3 A1. The call also frees
  // text, which must not be used afterwards.
  EXPECT_EQ(CefStringFreeAndGet(text), "ol\xC3\xA1");
  EXPECT_EQ(test::EngineStats().live_userfree, before);
}

TEST_F(CefEngineStringTest, AllocatedRecordsOwnAnEngineCopyUntilCleared) {
  TCefStringUtf16 record = CefStringAlloc("valor");
  ASSERT_NE(record.str, nullptr);
  EXPECT_NE(record.dtor, nullptr);
  EXPECT_EQ(CefString(&record), "valor");
  CefStringFree(&record);
  EXPECT_EQ(record.str, nullptr);
  EXPECT_EQ(record.length, 0u);

  // Empty text gets no engine buffer, so this record has nothing to free.
  const TCefStringUtf16 empty = CefStringAlloc("");
  EXPECT_EQ(empty.str, nullptr);

  TCefStringUtf16 filled = CefStringAlloc("abc");
  EXPECT_EQ(CefStringClearAndGet(&filled), "abc");
  EXPECT_EQ(filled.str, nullptr);
}

TEST_F(CefEngineStringTest, DataAddressesCarryTheEncodedPayload) {
  EXPECT_EQ(CefGetDataURI("abc", "text/plain"), "data:text/plain;charset=utf-8;base64,YWJj");
  // The bytes FF FE split into the six-bit groups 63, 63 and 56, which are "/", "/" and "4", plus
  // one "=" of padding. An empty charset leaves the charset part out of the address.
  EXPECT_EQ(CefGetDataURI("\xFF\xFE", 2, "application/octet-stream", ""),
            "data:application/octet-stream;base64," + CefUriEncode("//4=", false));
  EXPECT_EQ(CefBase64Encode("ab", 2), "YWI=");
  EXPECT_EQ(CefUriEncode("a b", true), "a+b");
  EXPECT_NE(CefUriEncode("a b", false), "a+b");
}

TEST_F(CefEngineStringTest, BaseTimesRoundTripThroughTheEngine) {
  const TDateTime moment = EncodeDateTime(2026, 12, 12, 5, 30, 15, 125);
  const TCefBaseTime base = DateTimeToCefBaseTime(moment);
  EXPECT_NE(base.val, 0);
  // A TDateTime counts days, so 1/86400000 is one millisecond, the finest part of the moment
  // given.
  EXPECT_NEAR(CefBaseTimeToDateTime(base), moment, 1.0 / 86400000.0);
}

TEST_F(CefEngineStringTest, ApiHashesAreTheLibrarysOwnTexts) {
  TCefApplicationCore* app = test::FakeEngineApp();
  EXPECT_EQ(app->ApiHashUniversal(), cef_api_hash(CEF_API_HASH_UNIVERSAL));
  EXPECT_EQ(app->ApiHashPlatform(), cef_api_hash(CEF_API_HASH_PLATFORM));
  EXPECT_EQ(app->ApiHashCommit(), cef_api_hash(CEF_API_HASH_COMMIT));
  EXPECT_FALSE(app->ApiHashPlatform().empty());
  TCefApplicationCore unloaded;
  EXPECT_EQ(unloaded.ApiHashUniversal(), "");
}

TEST_F(CefEngineStringTest, ReportsAlsoReachTheEngineLog) {
  ::testing::internal::CaptureStderr();
  OutputDebugMessage("to both outputs");
  CefDebugLog("only the engine log", CEF_LOG_SEVERITY_INFO);
  // Position 0 means the captured output begins with the message itself, with no prefix before it.
  EXPECT_EQ(::testing::internal::GetCapturedStderr().find("to both outputs"), 0u);
}

}  // namespace
}  // namespace tmx
