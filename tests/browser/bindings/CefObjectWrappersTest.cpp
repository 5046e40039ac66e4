// The wrappers of the engine objects the handlers receive, over engine
// structures made by the test: the departures from one-call-per-operation
// (flags cut to the engine's byte, absent bodies ignored, arrays read up to
// what the engine gave, Boolean results set whatever the engine answers) and
// the in-memory write handler behind the engine's stream writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "browser/bindings/CefClientHandler.h"
#include "browser/bindings/CefDownloadRef.h"
#include "browser/bindings/CefMenuModelRef.h"
#include "browser/bindings/CefPrintSettingsRef.h"
#include "browser/bindings/CefRequestHandler.h"
#include "browser/bindings/CefRequestRef.h"
#include "browser/bindings/CefSslRef.h"
#include "browser/bindings/CefStreamWriter.h"
#include "browser/host/CefBindingHelpers.h"
#include "tests/browser/bindings/TestEngineObject.h"

namespace tmx {
namespace {

using test::TestEngineObject;

// Counts calls into the fake entries and is shared by the tests, so those that check it set it to
// 0 first. The resource handler test uses it differently, as the flag value the fake engine writes
// back.
int gCalls = 0;
// Carries the last integer a fake entry saw out to the test, since lambdas used as C function
// pointers cannot capture a local.
int gLastInt = 0;

TEST(CefObjectWrappersTest, RequestFlagsKeepTheEnginesByteAndAbsentBodiesChangeNothing) {
  TestEngineObject<cef_request_t> request;
  request.s.set_flags = [](cef_request_t*, int flags) { gLastInt = flags; };
  request.s.set_post_data = [](cef_request_t*, cef_post_data_t*) { ++gCalls; };
  gCalls = 0;
  const Ref<ICefRequest> wrapped = TCefRequestRef::UnWrap(request.HandOver());
  // 0x1FF is 511, nine bits set. Bit 8 is cut off and 0xFF, or 255, reaches the engine.
  wrapped->SetFlags(0x1FF);
  EXPECT_EQ(gLastInt, 0xFF);
  wrapped->SetPostData(nullptr);
  EXPECT_EQ(gCalls, 0) << "no body: the request keeps its own";
}

TEST(CefObjectWrappersTest, ElementArraysHoldWhatTheEngineGave) {
  // One reference each is held by the test objects themselves; the fake entry adds one more per
  // element when it hands them out. They are static so that the lambda can reach them.
  static TestEngineObject<cef_post_data_element_t> elements[2];
  TestEngineObject<cef_post_data_t> body;
  body.s.get_elements = [](cef_post_data_t*, size_t* count, cef_post_data_element_t** out) {
    ++gCalls;
    *count = 2;
    // Writes two entries without looking at the incoming count, so the wrapper has to offer room
    // for at least two. That holds for the request of 5 below.
    out[0] = elements[0].HandOver();
    out[1] = elements[1].HandOver();
  };
  gCalls = 0;
  const Ref<ICefPostData> wrapped = TCefPostDataRef::UnWrap(body.HandOver());
  // One null entry to begin with, so a list left alone (size 1) differs from both a cleared one
  // and a filled one.
  std::vector<Ref<ICefPostDataElement>> list(1);
  wrapped->GetElements(0, list);
  EXPECT_EQ(gCalls, 0);
  EXPECT_EQ(list.size(), 1u) << "a count of 0 leaves the caller's array";
  wrapped->GetElements(5, list);
  EXPECT_EQ(list.size(), 2u) << "shortened to the engine's count";
  // Drops the wrappers before counting. With them still alive the sum would be 4, two references
  // per element; without them it is the test's own 1 + 1.
  list.clear();
  EXPECT_EQ(elements[0].refs + elements[1].refs, 2);
}

// Lets the count entry and the filling entry disagree. The buffer is sized by the first, but the
// length of the result must follow the count written back by the second.
TEST(CefObjectWrappersTest, PageRangesGoAndComeByTheEnginesCount) {
  static std::vector<cef_range_t> stored;
  TestEngineObject<cef_print_settings_t> settings;
  settings.s.set_page_ranges = [](cef_print_settings_t*, size_t count, const cef_range_t* ranges) {
    stored.assign(ranges, ranges + count);
    // The value -1 marks a null address, so an empty array passed as null can be told apart from
    // one passed as a valid pointer with count 0.
    gLastInt = ranges == nullptr ? -1 : static_cast<int>(count);
  };
  // Claims one range more than is stored: with two stored it answers 3, while get_page_ranges
  // fills 2 and says so.
  settings.s.get_page_ranges_count = [](cef_print_settings_t*) -> size_t { return stored.size() + 1; };
  settings.s.get_page_ranges = [](cef_print_settings_t*, size_t* count, cef_range_t* ranges) {
    ++gCalls;
    *count = stored.size();
    std::copy(stored.begin(), stored.end(), ranges);
  };
  const Ref<ICefPrintSettings> wrapped = TCefPrintSettingsRef::UnWrap(settings.HandOver());
  wrapped->SetPageRanges({});
  EXPECT_EQ(gLastInt, -1) << "an empty array goes as count 0 and a null address";
  wrapped->SetPageRanges({{1, 2}, {5, 7}});
  EXPECT_EQ(gLastInt, 2);
  gCalls = 0;
  TCefRangeArray ranges;
  wrapped->GetPageRanges(ranges);
  EXPECT_EQ(gCalls, 1);
  // Room was made for three, two were filled, and the result is cut to two. Keeping the third
  // would give the caller a range the engine never supplied.
  ASSERT_EQ(ranges.size(), 2u) << "no made-up range where the engine filled fewer";
  EXPECT_EQ(ranges[1].to, 7);
}

// The outputs are ints on the engine's side and bools on the program's. They are converted even
// when the return value is 0, and any nonzero int becomes true, as the 2 written for alt shows.
TEST(CefObjectWrappersTest, AcceleratorFlagsAreReadWhateverTheEngineAnswers) {
  TestEngineObject<cef_menu_model_t> model;
  model.s.get_accelerator = [](cef_menu_model_t*, int, int* key, int* shift, int* ctrl, int* alt) {
    *key = 65;
    *shift = 1;
    *ctrl = 0;
    *alt = 2;
    return 0;
  };
  const Ref<ICefMenuModel> wrapped = TCefMenuModelRef::UnWrap(model.HandOver());
  int key = 0;
  // Each flag starts at the opposite of what is expected, so an output left unwritten would fail
  // the checks.
  bool shift = false, ctrl = true, alt = false;
  EXPECT_FALSE(wrapped->GetAccelerator(100, key, shift, ctrl, alt));
  EXPECT_EQ(key, 65);
  EXPECT_TRUE(shift);
  EXPECT_FALSE(ctrl);
  EXPECT_TRUE(alt);
  // Both temporaries last until the whole expression is done. The wrapper was made later and so is
  // destroyed first, which lets it release the engine object while that still exists.
  EXPECT_FALSE(TCefContextMenuParamsRef::UnWrap(TestEngineObject<cef_context_menu_params_t>().HandOver())
                   ->GetDictionarySuggestions(nullptr))
      << "no list, no engine call";
}

TEST(CefObjectWrappersTest, OptionalListsAndChainsCallNothingWhenNotAsked) {
  TestEngineObject<cef_x509certificate_t> certificate;
  certificate.s.get_derencoded_issuer_chain = [](cef_x509certificate_t*, size_t*, cef_binary_value_t**) {
    ++gCalls;
  };
  TestEngineObject<cef_drag_data_t> drag;
  drag.s.get_file_names = [](cef_drag_data_t*, cef_string_list_t) {
    ++gCalls;
    return 1;
  };
  gCalls = 0;
  // Three null entries, so that the unchanged size proves a count of 0 neither clears nor resizes
  // the caller's vector.
  std::vector<Ref<ICefBinaryValue>> chain(3);
  TCEFX509CertificateRef::UnWrap(certificate.HandOver())->GetDEREncodedIssuerChain(0, chain);
  EXPECT_EQ(chain.size(), 3u);
  EXPECT_EQ(TCefDragDataRef::UnWrap(drag.HandOver())->GetFileNames(nullptr), 0);
  EXPECT_EQ(gCalls, 0);
}

// The flag goes in as a bool, reaches the handler as an int and is read back. The fake handler
// leaves it alone, so true goes in as 1 and comes back as true. The three null arguments show that
// absent objects may be passed on.
TEST(CefObjectWrappersTest, ProtocolExecutionFlagOfAnotherHandler) {
  TestEngineObject<cef_resource_request_handler_t> handler;
  handler.s.on_protocol_execution = [](cef_resource_request_handler_t*, cef_browser_t*, cef_frame_t*,
                                       cef_request_t*, int* allow) { gLastInt = *allow; };
  bool allow = true;
  TCefResourceRequestHandlerRef::UnWrap(handler.HandOver())
      ->OnProtocolExecution(nullptr, nullptr, nullptr, allow);
  EXPECT_EQ(gLastInt, 1);
  EXPECT_TRUE(allow);
  EXPECT_EQ(handler.refs, 1);
}

TEST(CefObjectWrappersTest, AResourceHandlersOpenFlagIsTheEngines) {
  TestEngineObject<cef_resource_handler_t> handler;
  handler.s.open = [](cef_resource_handler_t*, cef_request_t*, int* handle, cef_callback_t*) {
    gLastInt = *handle;
    *handle = gCalls;
    return 1;
  };
  const Ref<ICefResourceHandler> wrapped = TCefResourceHandlerRef::UnWrap(handler.HandOver());
  // Runs both answers through the same wrapper, with gCalls holding the value the fake entry will
  // write to the flag.
  for (int engineFlag : {0, 1}) {
    gCalls = engineFlag;
    // Starts at true so that the 0 seen by the engine cannot be the caller's value passed through.
    // In the round with engine flag 0 it also proves that the result overwrites the true.
    bool handle = true;
    EXPECT_TRUE(wrapped->open(nullptr, handle, nullptr));
    EXPECT_EQ(gLastInt, 0) << "the engine's flag starts at 0";
    EXPECT_EQ(handle, engineFlag == 1);
  }
}

// Follows one handler through writes and seeks, so each figure depends on the steps before it. Two
// sizes must be kept apart: the end of the buffer, which grows in steps of 100, and the bytes
// written so far.
TEST(CefObjectWrappersTest, TheBytesWriteHandlerGrowsAndSeeksWithinItsBuffer) {
  const Ref<TCefBytesWriteHandler> handler = MakeRef<TCefBytesWriteHandler>(100);
  // Wrap() hands out a reference together with the structure; it is given back near the end of the
  // test.
  auto* s = static_cast<cef_write_handler_t*>(handler->Wrap());
  const std::vector<char> data(100, 'x');
  // Measures the buffer by seeking to its end and then restores the position, so it can be called
  // between steps without disturbing them. The origins are the usual ones: 0 start, 1 current
  // position, 2 end.
  const auto end = [&] {
    const std::int64_t here = handler->Tell();
    handler->Seek(0, 2);
    const std::int64_t size = handler->Tell();
    handler->Seek(here, 0);
    return size;
  };

  EXPECT_EQ(s->write(s, data.data(), 60, 1), 1u);
  EXPECT_EQ(end(), 100) << "60 bytes fit without growing";
  // The result counts items, as with fwrite: 1 for one item of 60 bytes, 60 for sixty of one byte.
  // The position goes from 60 to 120, past the 100 available, so one step is added and the buffer
  // ends at 200.
  EXPECT_EQ(s->write(s, data.data(), 1, 60), 60u);
  EXPECT_EQ(end(), 200);
  EXPECT_EQ(handler->Tell(), 120);
  EXPECT_EQ(handler->GetDataSize(), 120);

  EXPECT_EQ(handler->Seek(10, 2), 0);
  EXPECT_EQ(handler->Tell(), 190);
  // From the end, the sign of the offset does not matter: both 10 and -10 mean ten bytes back, 200
  // - 10 = 190.
  EXPECT_EQ(handler->Seek(-10, 2), 0);
  EXPECT_EQ(handler->Tell(), 190);
  // Position 201 lies past the end at 200, and 190 - 191 would be -1. Both are refused, as is the
  // unknown origin 7 further down.
  EXPECT_EQ(handler->Seek(201, 0), -1);
  EXPECT_EQ(handler->Seek(-191, 1), -1);
  EXPECT_EQ(handler->Tell(), 190) << "a refused seek keeps the position";
  EXPECT_EQ(s->seek(s, 5, 7), -1);

  EXPECT_EQ(handler->Seek(0, 2), 0);
  EXPECT_EQ(s->write(s, data.data(), 0, 0), 0u);
  EXPECT_EQ(end(), 300) << "a write at the very end grows the buffer by the step";
  // SIZE_MAX times 2 wraps around in size_t, so the product must not be used as a length. Nothing
  // is written and the position stays at 200.
  EXPECT_EQ(s->write(s, data.data(), SIZE_MAX, 2), 0u) << "a size that does not fit is refused whole";
  EXPECT_EQ(handler->Tell(), 200);

  // Another kind's record reaches no handler.
  const Ref<TCefClientOwn> other = MakeRef<TCefClientOwn>();
  // Passes a client's structure where a write handler's is expected. The entry checks what kind of
  // object stands behind the pointer and answers 0 instead of treating it as its own.
  EXPECT_EQ(s->tell(static_cast<cef_write_handler_t*>(other->Data())), 0);
  s->base.release(&s->base);

  const Ref<TCefBytesWriteHandler> exact = MakeRef<TCefBytesWriteHandler>(100);
  // Exactly as many bytes as the first buffer holds; the data must come out complete, with the
  // size at 100.
  EXPECT_EQ(exact->Write(data.data(), 100, 1), 1u);
  EXPECT_EQ(exact->GetDataSize(), 100);
  EXPECT_EQ(std::memcmp(exact->GetData(), data.data(), 100), 0);
}

}  // namespace
}  // namespace tmx
