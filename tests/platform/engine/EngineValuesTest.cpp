// Values, dictionaries, lists, binary values, process messages, command lines, JSON and the other
// in-process helpers of the engine's API, through the C API of the fake build. Every test ends with
// the library's object and string counts where they began.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "tests/platform/engine/EngineTestClient.h"

namespace tmx::test {
namespace {

// Drives the engine's C API helpers one group at a time and checks both their answers and the
// ownership of what they hand out. The fixture reads the engine's counters before a test and
// compares them afterwards, so a leaked or doubly released reference fails the test that caused
// it. The bodies therefore follow the API's reference rules: an object passed as an argument gives
// its reference away, an object returned brings one that must be released or passed on, and
// userfree strings go through TakeUserFree. A new test has to end with those counts balanced, or
// adjust before_ for what the library keeps.
class EngineValues : public ::testing::Test {
 protected:
  void SetUp() override { before_ = EngineStats(); }
  // The comparison is with the counts at SetUp, not with zero, because the library may already
  // hold objects when a test starts.
  void TearDown() override {
    tmx_engine_stats_t after = EngineStats();
    EXPECT_EQ(after.live_objects, before_.live_objects) << "references do not balance";
    EXPECT_EQ(after.live_userfree, before_.live_userfree) << "a userfree string was not freed";
    EXPECT_EQ(after.live_collections, before_.live_collections);
    EXPECT_EQ(after.bad_releases, before_.bad_releases);
    EXPECT_EQ(after.bad_string_frees, before_.bad_string_frees);
  }
  tmx_engine_stats_t before_{};
};

TEST_F(EngineValues, ValueTakesEachTypeAndAnswersOnlyForIt) {
  cef_value_t* v = cef_value_create();
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->get_type(v), VTYPE_NULL);
  // A new object carries exactly one reference, the test's own, which the Release at the end gives
  // back.
  EXPECT_EQ(v->base.has_one_ref(&v->base), 1);

  U16 text("texto");
  cef_string_t view = text.View();
  struct Case {
    const char* name;
    std::function<int()> set;
    cef_value_type_t type;
    std::function<void()> check;
  };
  // All cases share one value, so each set also has to replace the type left by the one before.
  // Null comes last, after the string, to show that the text is really dropped and get_string
  // answers null.
  const Case cases[] = {
      {"bool", [&] { return v->set_bool(v, 1); }, VTYPE_BOOL, [&] { EXPECT_EQ(v->get_bool(v), 1); }},
      {"int", [&] { return v->set_int(v, -7); }, VTYPE_INT, [&] { EXPECT_EQ(v->get_int(v), -7); }},
      {"double", [&] { return v->set_double(v, 2.5); }, VTYPE_DOUBLE,
       [&] { EXPECT_EQ(v->get_double(v), 2.5); }},
      {"string", [&] { return v->set_string(v, &view); }, VTYPE_STRING,
       [&] { EXPECT_EQ(TakeUserFree(v->get_string(v)), "texto"); }},
      {"null", [&] { return v->set_null(v); }, VTYPE_NULL, [&] { EXPECT_EQ(v->get_string(v), nullptr); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(c.set(), 1);
    EXPECT_EQ(v->get_type(v), c.type);
    c.check();
    // The int case is left out because there get_int rightly answers -7. After set_double with
    // 2.5, for instance, get_int answers 0 and not 2.
    if (c.type != VTYPE_INT) {
      EXPECT_EQ(v->get_int(v), 0) << "getters of another type answer 0";
    }
  }
  Release(v);
}

TEST_F(EngineValues, DictionaryStoresCopiesAndGivesLiveViews) {
  cef_dictionary_value_t* d = cef_dictionary_value_create();
  cef_dictionary_value_t* child = cef_dictionary_value_create();
  U16 name("name"), inner("inner"), key("k");
  cef_string_t name_v = name.View(), inner_v = inner.View(), key_v = key.View();
  // The child is filled while the test still owns it. Its only reference goes to the dictionary in
  // the next step, so it is neither used nor released after that.
  child->set_int(child, &key_v, 1);
  // The container copies what it is given (and takes over the reference handed in).
  ASSERT_EQ(d->set_dictionary(d, &inner_v, child), 1);
  // One string serves as key and value here, so reading the key "name" must give "name" back.
  ASSERT_EQ(d->set_string(d, &name_v, &name_v), 1);
  EXPECT_EQ(d->get_size(d), 2u);
  EXPECT_EQ(d->has_key(d, &inner_v), 1);
  EXPECT_EQ(d->get_type(d, &inner_v), VTYPE_DICTIONARY);
  EXPECT_EQ(TakeUserFree(d->get_string(d, &name_v)), "name");

  // Each get_dictionary call returns a reference of its own. The view counts as owned because its
  // data belongs to the container d.
  cef_dictionary_value_t* view = d->get_dictionary(d, &inner_v);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->is_owned(view), 1);
  view->set_int(view, &key_v, 2);  // a view writes through to the container
  // A second view reads 2, not the 1 the child was stored with, which shows that both views reach
  // the same stored data.
  cef_dictionary_value_t* again = d->get_dictionary(d, &inner_v);
  EXPECT_EQ(again->get_int(again, &key_v), 2);
  EXPECT_EQ(view->is_same(view, again), 1) << "is_same takes over the reference of its argument";

  // The caller allocates the list and frees it. Only the number of keys is checked, so the test
  // does not depend on their order.
  cef_string_list_t keys = cef_string_list_alloc();
  ASSERT_EQ(d->get_keys(d, keys), 1);
  ASSERT_EQ(cef_string_list_size(keys), 2u);
  cef_string_list_free(keys);

  cef_dictionary_value_t* copy = d->copy(d, 0);
  // The temporary copies need no Release, as is_equal and is_same take over the reference of their
  // argument. Two copies have equal content but are different objects, hence 1 from the first and
  // 0 from the second.
  EXPECT_EQ(copy->is_equal(copy, d->copy(d, 0)), 1);
  EXPECT_EQ(copy->is_same(copy, d->copy(d, 0)), 0);
  // Removing the element takes d from two entries to one. The view taken earlier keeps its own
  // reference and still has to be released below.
  EXPECT_EQ(d->remove(d, &inner_v), 1);
  EXPECT_EQ(view->is_valid(view), 1) << "a view of a removed element stays readable";
  EXPECT_EQ(d->get_size(d), 1u);
  Release(view);
  Release(copy);
  Release(d);
}

TEST_F(EngineValues, ListGrowsWithNullsAndRemovesByIndex) {
  cef_list_value_t* l = cef_list_value_create();
  // Writing index 2 of an empty list makes it three long, with nulls at 0 and 1.
  ASSERT_EQ(l->set_int(l, 2, 42), 1);
  EXPECT_EQ(l->get_size(l), 3u);
  EXPECT_EQ(l->get_type(l, 0), VTYPE_NULL);
  // An index past the end answers VTYPE_INVALID, which sets it apart from an element that exists
  // and holds null.
  EXPECT_EQ(l->get_type(l, 5), VTYPE_INVALID);
  cef_binary_value_t* bin = cef_binary_value_create("abc", 3);
  // The list takes over the reference to bin, so the bytes are read back through a new object from
  // get_binary.
  ASSERT_EQ(l->set_binary(l, 0, bin), 1);
  cef_binary_value_t* got = l->get_binary(l, 0);
  char buffer[8] = {};
  // The last argument is the offset: from offset 1, two of the three bytes remain. The buffer
  // starts zeroed, so the copied bytes end in a terminator and can be compared as a string.
  EXPECT_EQ(got->get_data(got, buffer, sizeof buffer, 1), 2u);
  EXPECT_STREQ(buffer, "bc");
  EXPECT_EQ(got->get_data(got, buffer, sizeof buffer, 3), 0u) << "an offset at the end copies nothing";
  Release(got);
  // The list goes from abc, null, 42 to abc, 42, so the number moves from index 2 to index 1.
  ASSERT_EQ(l->remove(l, 1), 1);
  EXPECT_EQ(l->get_int(l, 1), 42);
  // Index 9 lies beyond the two remaining elements. The call answers 0 and leaves the list as it
  // was.
  EXPECT_EQ(l->remove(l, 9), 0);
  // Shrinking to one drops the 42 and keeps the binary value at index 0.
  ASSERT_EQ(l->set_size(l, 1), 1);
  EXPECT_EQ(l->get_size(l), 1u);
  Release(l);
}

TEST_F(EngineValues, ValueHoldingAContainerHandsOutViews) {
  cef_value_t* v = cef_value_create();
  cef_list_value_t* l = cef_list_value_create();
  l->set_bool(l, 0, 1);
  // The value takes over the reference to l, so from here the list is reached only through
  // get_list.
  ASSERT_EQ(v->set_list(v, l), 1);
  cef_list_value_t* view = v->get_list(v);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->get_bool(view, 0), 1);
  v->set_int(v, 3);  // the list is gone from the value: the old view is no longer valid
  EXPECT_EQ(view->is_valid(view), 0);
  EXPECT_EQ(v->get_list(v), nullptr);
  // An invalid view is still a live object with a reference of its own, so it must be released
  // like a valid one.
  Release(view);
  Release(v);
}

TEST_F(EngineValues, ProcessMessageCarriesNameAndArgumentsAndCopies) {
  U16 name("tmx-message");
  cef_string_t name_v = name.View();
  cef_process_message_t* m = cef_process_message_create(&name_v);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(TakeUserFree(m->get_name(m)), "tmx-message");
  // The argument list is a live view: the 5 written through it lands in the message, and releasing
  // the view does not lose it. The write has to come before the copy for the copy to carry it.
  cef_list_value_t* args = m->get_argument_list(m);
  args->set_int(args, 0, 5);
  Release(args);
  cef_process_message_t* copy = m->copy(m);
  cef_list_value_t* copied_args = copy->get_argument_list(copy);
  EXPECT_EQ(copied_args->get_int(copied_args, 0), 5);
  // A message made from a name alone has no shared memory; its data travels in the argument list.
  EXPECT_EQ(copy->get_shared_memory_region(copy), nullptr);
  Release(copied_args);
  Release(copy);
  Release(m);
}

// A shared-memory message: the builder's bytes reach the message's region, which is read-only and
// outlives the builder; the builder is spent once built; such a message has no argument list and no copy.
TEST_F(EngineValues, SharedMemoryMessageOwnsItsBytesReadOnly) {
  U16 name("tmx-shared");
  cef_string_t name_v = name.View();
  // With zero bytes the call still returns a builder, so callers have to ask is_valid and not just
  // test for null. The invalid builder needs its Release as well.
  cef_shared_process_message_builder_t* empty = cef_shared_process_message_builder_create(&name_v, 0);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->is_valid(empty), 0) << "no bytes, no memory";
  EXPECT_EQ(empty->build(empty), nullptr);
  Release(empty);

  constexpr size_t kSize = 64 * 1024;
  cef_shared_process_message_builder_t* builder = cef_shared_process_message_builder_create(&name_v, kSize);
  ASSERT_EQ(builder->is_valid(builder), 1);
  ASSERT_EQ(builder->size(builder), kSize);
  auto* bytes = static_cast<unsigned char*>(builder->memory(builder));
  ASSERT_NE(bytes, nullptr);
  // Stepping by 7 modulo 256 passes through all 256 byte values before repeating, so shifted or
  // missing bytes show up. Index 37, for example, gives 259, stored as 3.
  for (size_t i = 0; i < kSize; ++i) bytes[i] = static_cast<unsigned char>(i * 7);
  cef_process_message_t* m = builder->build(builder);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(builder->is_valid(builder), 0);
  EXPECT_EQ(builder->memory(builder), nullptr);
  EXPECT_EQ(builder->build(builder), nullptr) << "a builder builds once";
  // The builder is released before the region is read, so the later checks cannot be leaning on
  // memory it keeps alive.
  Release(builder);

  EXPECT_EQ(TakeUserFree(m->get_name(m)), "tmx-shared");
  EXPECT_EQ(m->get_argument_list(m), nullptr);
  EXPECT_EQ(m->copy(m), nullptr);
  cef_shared_memory_region_t* region = m->get_shared_memory_region(m);
  ASSERT_NE(region, nullptr);
  Release(m);  // the region keeps the memory
  ASSERT_EQ(region->is_valid(region), 1);
  ASSERT_EQ(region->size(region), kSize);
  const auto* read = static_cast<const unsigned char*>(region->memory(region));
  // Mismatches are counted and checked once, which keeps a failure to one message instead of up to
  // 65536.
  size_t wrong = 0;
  for (size_t i = 0; i < kSize; ++i) wrong += read[i] != static_cast<unsigned char>(i * 7);
  EXPECT_EQ(wrong, 0u);
  // The write runs in the child process of the death test, so the crash it must cause leaves this
  // process and its object counts alone.
  EXPECT_DEATH(const_cast<unsigned char*>(read)[0] = 1, "") << "the receiver's view is read-only";
  Release(region);
}

// Requests the program makes carry their method, headers, flags and body; post data holds its
// elements by reference and hands each out with a reference; a response keeps what it is told.
TEST_F(EngineValues, RequestPostDataAndResponseKeepWhatTheyAreGiven) {
  cef_request_t* request = cef_request_create();
  ASSERT_NE(request, nullptr);
  EXPECT_EQ(request->is_read_only(request), 0);
  EXPECT_EQ(TakeUserFree(request->get_method(request)), "GET");
  EXPECT_EQ(request->get_post_data(request), nullptr);

  cef_post_data_t* post = cef_post_data_create();
  cef_post_data_element_t* bytes = cef_post_data_element_create();
  EXPECT_EQ(bytes->get_type(bytes), PDE_TYPE_EMPTY);
  // The length is given explicitly: five bytes, without the terminator of the literal.
  bytes->set_to_bytes(bytes, 5, "a=1&b");
  cef_post_data_element_t* file = cef_post_data_element_create();
  U16 path("/tmp/upload.txt");
  cef_string_t path_v = path.View();
  file->set_to_file(file, &path_v);
  EXPECT_EQ(file->get_type(file), PDE_TYPE_FILE);
  EXPECT_EQ(TakeUserFree(file->get_file(file)), "/tmp/upload.txt");
  EXPECT_EQ(file->get_bytes_count(file), 0u);
  // add_element takes over a reference. The extra one added first lets the test go on using this
  // element after the post data has it.
  bytes->base.add_ref(&bytes->base);
  EXPECT_EQ(post->add_element(post, bytes), 1);
  EXPECT_EQ(post->add_element(post, file), 1);  // the post data keeps the only reference
  EXPECT_EQ(post->get_element_count(post), 2u);
  // Changes to an element after it was added are the post data's.
  bytes->set_to_bytes(bytes, 3, "x=2");
  char out[8] = {};
  // The element holds three bytes by now, but the size asked for is 2, so just "x=" is copied.
  EXPECT_EQ(bytes->get_bytes(bytes, 2, out), 2u) << "no more than asked";
  EXPECT_EQ(std::string(out, 2), "x=");

  // The count works both ways: it goes in as the room in the array and comes back as the number of
  // elements filled in. The post data holds two, the array has room for one.
  size_t count = 1;
  cef_post_data_element_t* first[1] = {};
  post->get_elements(post, &count, first);
  ASSERT_EQ(count, 1u) << "no more than the room given";
  // The pointers match because elements are held by reference, not copied. The one handed out
  // carries an added reference, released next.
  EXPECT_EQ(first[0], bytes);
  Release(first[0]);

  request->set_post_data(request, post);  // takes the reference
  EXPECT_EQ(TakeUserFree(request->get_method(request)), "POST") << "post data without a method: POST";
  U16 put("PUT");
  cef_string_t put_v = put.View();
  // A method set explicitly wins over the POST implied by the post data.
  request->set_method(request, &put_v);
  EXPECT_EQ(TakeUserFree(request->get_method(request)), "PUT");
  cef_post_data_t* again = request->get_post_data(request);
  EXPECT_EQ(again, post);
  // remove_element consumes the reference of its argument too. The element goes from two
  // references to three here, then to one as the argument's and the post data's are dropped, and
  // the test's Release below ends it.
  bytes->base.add_ref(&bytes->base);
  EXPECT_EQ(again->remove_element(again, bytes), 1);
  EXPECT_EQ(again->get_element_count(again), 1u);
  Release(again);
  Release(bytes);

  U16 key("X-Tmx"), value("1"), other("x-tmx"), changed("2");
  cef_string_t key_v = key.View(), value_v = value.View(), other_v = other.View(), changed_v = changed.View();
  request->set_header_by_name(request, &key_v, &value_v, 0);
  // The last argument is the overwrite flag. With 0 an existing header stays, and x-tmx already
  // exists as X-Tmx, so the value remains "1" until the call with 1 replaces it.
  request->set_header_by_name(request, &other_v, &changed_v, 0);
  EXPECT_EQ(TakeUserFree(request->get_header_by_name(request, &other_v)), "1") << "names compare without case";
  request->set_header_by_name(request, &other_v, &changed_v, 1);
  EXPECT_EQ(TakeUserFree(request->get_header_by_name(request, &key_v)), "2");
  request->set_flags(request, UR_FLAG_SKIP_CACHE | UR_FLAG_ALLOW_STORED_CREDENTIALS);
  EXPECT_EQ(request->get_flags(request), UR_FLAG_SKIP_CACHE | UR_FLAG_ALLOW_STORED_CREDENTIALS);
  // This also lets go of the post data and the file element still in it, whose references were
  // handed over earlier.
  Release(request);

  cef_response_t* response = cef_response_create();
  response->set_status(response, 404);
  U16 status_text("Not Found"), mime("text/plain");
  cef_string_t status_v = status_text.View(), mime_v = mime.View();
  response->set_status_text(response, &status_v);
  response->set_mime_type(response, &mime_v);
  response->set_error(response, ERR_FILE_NOT_FOUND);
  response->set_header_by_name(response, &key_v, &value_v, 1);
  EXPECT_EQ(response->get_status(response), 404);
  EXPECT_EQ(TakeUserFree(response->get_status_text(response)), "Not Found");
  EXPECT_EQ(TakeUserFree(response->get_mime_type(response)), "text/plain");
  EXPECT_EQ(response->get_error(response), ERR_FILE_NOT_FOUND);
  cef_string_multimap_t map = cef_string_multimap_alloc();
  response->get_header_map(response, map);
  // Just the header set by name is counted; the status text and MIME type do not appear as headers
  // in the map.
  EXPECT_EQ(cef_string_multimap_size(map), 1u);
  cef_string_multimap_free(map);
  Release(response);
}

TEST_F(EngineValues, CommandLineParsesSwitchesAndArguments) {
  cef_command_line_t* cl = cef_command_line_create();
  const char* argv[] = {
      "/opt/tmx/tramontix", "--type=renderer", "--lang=pt-BR", "--no-sandbox", "file.txt", "--", "--literal"};
  // The count must match the seven entries of argv, with the program first.
  cl->init_from_argv(cl, 7, argv);
  EXPECT_EQ(TakeUserFree(cl->get_program(cl)), "/opt/tmx/tramontix");
  struct Case {
    const char* name;
    bool present;
    const char* value;
  };
  // A switch without a value and a missing switch both read as an empty value, so has_switch is
  // what tells them apart. "literal" counts as absent because it stands after the bare "--", which
  // ends the switches.
  const Case cases[] = {{"type", true, "renderer"},
                        {"lang", true, "pt-BR"},
                        {"no-sandbox", true, ""},
                        {"literal", false, ""},
                        {"missing", false, ""}};
  for (const Case& c : cases) {
    U16 n(c.name);
    cef_string_t nv = n.View();
    EXPECT_EQ(cl->has_switch(cl, &nv), c.present ? 1 : 0) << c.name;
    EXPECT_EQ(TakeUserFree(cl->get_switch_value(cl, &nv)), c.value) << c.name;
  }
  cef_string_list_t args = cef_string_list_alloc();
  cl->get_arguments(cl, args);
  // The arguments are file.txt and --literal; the "--" between them is a separator and is not
  // listed.
  ASSERT_EQ(cef_string_list_size(args), 2u);
  cef_string_t a{};
  cef_string_list_value(args, 1, &a);
  EXPECT_EQ(Utf8(&a), "--literal");
  // The value read from the list is a string the test owns, so it is cleared separately from the
  // list.
  cef_string_utf16_clear(&a);
  cef_string_list_free(args);

  cef_string_map_t switches = cef_string_map_alloc();
  cl->get_switches(cl, switches);
  EXPECT_EQ(cef_string_map_size(switches), 3u);
  cef_string_map_free(switches);

  U16 extra("enable-features"), value("A,B");
  cef_string_t ev = extra.View(), vv = value.View();
  cl->append_switch_with_value(cl, &ev, &vv);
  // Switches are written before arguments whatever the order they came in. The one appended last
  // stands ahead of the "--", and file.txt moves behind it.
  EXPECT_EQ(TakeUserFree(cl->get_command_line_string(cl)),
            "/opt/tmx/tramontix --type=renderer --lang=pt-BR --no-sandbox --enable-features=A,B -- file.txt "
            "--literal");
  Release(cl);
}

TEST_F(EngineValues, GlobalCommandLineIsReadOnly) {
  cef_command_line_t* global = cef_command_line_get_global();
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(global->is_read_only(global), 1);
  U16 n("tmx-test-switch");
  cef_string_t nv = n.View();
  // On a read-only command line the append is ignored without an error, so the check is that the
  // switch is still absent.
  global->append_switch(global, &nv);
  EXPECT_EQ(global->has_switch(global, &nv), 0);
  Release(global);
  // Releasing the test's reference does not end the object, so the expected count is raised by one
  // for TearDown.
  before_.live_objects += 1;  // the library keeps the global command line until shut-down
}

TEST_F(EngineValues, JsonParsesAndWritesBack) {
  struct Case {
    const char* json;
    cef_json_parser_options_t options;
    const char* written;  // null: the parse fails
  };
  // Keys are written in sorted order, so b, n, d, s, l, o comes back as b, d, l, n, o, s. The same
  // text with a trailing comma fails or parses depending on the option. 4294967296 is one more
  // than 32 unsigned bits can hold, so it is kept as a double and written with ".0".
  const Case cases[] = {
      {R"({"b":true,"n":1,"d":1.5,"s":"é","l":[1,null],"o":{}})", JSON_PARSER_RFC,
       R"({"b":true,"d":1.5,"l":[1,null],"n":1,"o":{},"s":"é"})"},
      {"[1,2,]", JSON_PARSER_RFC, nullptr},
      {"[1,2,]", JSON_PARSER_ALLOW_TRAILING_COMMAS, "[1,2]"},
      {"{\"big\":4294967296}", JSON_PARSER_RFC, "{\"big\":4294967296.0}"},
      {"not json", JSON_PARSER_RFC, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    U16 text(c.json);
    cef_string_t tv = text.View();
    cef_string_t error{};
    cef_value_t* v = cef_parse_jsonand_return_error(&tv, c.options, &error);
    if (!c.written) {
      EXPECT_EQ(v, nullptr);
      EXPECT_FALSE(Utf8(&error).empty()) << "a failed parse says why";
      // The error text is allocated for the caller, so it has to be cleared before the next case
      // or the string would leak.
      cef_string_utf16_clear(&error);
      continue;
    }
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(TakeUserFree(cef_write_json(v, JSON_WRITER_DEFAULT)), c.written);  // takes over the reference
  }
}

TEST_F(EngineValues, Base64AndUriEncodingRoundTrip) {
  EXPECT_EQ(TakeUserFree(cef_base64encode("abc", 3)), "YWJj");
  U16 encoded("YWJj");
  cef_string_t ev = encoded.View();
  cef_binary_value_t* decoded = cef_base64decode(&ev);
  ASSERT_NE(decoded, nullptr);
  EXPECT_EQ(decoded->get_size(decoded), 3u);
  Release(decoded);
  // The character @ is outside the base64 alphabet, so decoding answers null and there is nothing
  // to release.
  U16 bad("@@@");
  cef_string_t bv = bad.View();
  EXPECT_EQ(cef_base64decode(&bv), nullptr);

  U16 text("a b&c/é");
  cef_string_t tv = text.View();
  // The 1 asks for a space to be written as a plus instead of %20. The é becomes its two UTF-8
  // bytes, %C3%A9.
  std::string plus = TakeUserFree(cef_uriencode(&tv, 1));
  EXPECT_EQ(plus, "a+b%26c%2F%C3%A9");
  U16 back(plus);
  cef_string_t backv = back.View();
  // Decoding needs the plus rule to match the encoding above; without it the plus would not turn
  // back into a space.
  EXPECT_EQ(TakeUserFree(cef_uridecode(
                &backv, 1, static_cast<cef_uri_unescape_rule_t>(UU_NORMAL | UU_REPLACE_PLUS_WITH_SPACE))),
            "a b&c/é");
}

TEST_F(EngineValues, UrlPartsAndMimeTypes) {
  U16 url("https://user:pw@example.com:8443/a/b?q=1#top");
  cef_string_t uv = url.View();
  cef_urlparts_t parts{};
  ASSERT_EQ(cef_parse_url(&uv, &parts), 1);
  EXPECT_EQ(Utf8(&parts.scheme), "https");
  EXPECT_EQ(Utf8(&parts.host), "example.com");
  EXPECT_EQ(Utf8(&parts.port), "8443");
  EXPECT_EQ(Utf8(&parts.path), "/a/b");
  EXPECT_EQ(Utf8(&parts.query), "q=1");
  // The origin keeps scheme, host and port but leaves out the user name, password, path and query.
  EXPECT_EQ(Utf8(&parts.origin), "https://example.com:8443/");
  // All ten parts are strings the caller must clear, including the ones not compared above.
  for (cef_string_t* s : {&parts.full_url, &parts.scheme, &parts.username, &parts.password, &parts.host,
                          &parts.port, &parts.origin, &parts.path, &parts.query, &parts.fragment}) {
    cef_string_utf16_clear(s);
  }
  U16 ext("png"), unknown("zzz");
  cef_string_t ext_v = ext.View(), unknown_v = unknown.View();
  EXPECT_EQ(TakeUserFree(cef_get_mime_type(&ext_v)), "image/png");
  EXPECT_EQ(cef_get_mime_type(&unknown_v), nullptr);
}

TEST_F(EngineValues, TimeConversionsAgree) {
  // The third field is the day of the week. It goes in as 0, a Sunday, and is ignored on the way
  // in; the conversion back works out 4 from the date.
  cef_time_t t{2024, 2, 0, 29, 13, 45, 30, 250};
  cef_basetime_t base{};
  ASSERT_EQ(cef_time_to_basetime(&t, &base), 1);
  cef_time_t back{};
  ASSERT_EQ(cef_time_from_basetime(base, &back), 1);
  EXPECT_EQ(back.year, 2024);
  EXPECT_EQ(back.day_of_month, 29);
  EXPECT_EQ(back.millisecond, 250);
  EXPECT_EQ(back.day_of_week, 4) << "2024-02-29 was a Thursday";
  time_t unix_time = 0;
  ASSERT_EQ(cef_time_to_timet(&t, &unix_time), 1);
  // Midnight UTC of that day is 1709164800, and 13:45:30 adds 49530 seconds. The 250 milliseconds
  // are dropped.
  EXPECT_EQ(unix_time, 1709214330);
  cef_time_t invalid{2023, 2, 0, 29, 0, 0, 0, 0};
  EXPECT_EQ(cef_time_to_basetime(&invalid, &base), 0) << "there was no 29 February in 2023";
  cef_time_t later = t;
  // Going from 30 to 32 seconds stays within the minute, so the changed time is still valid. The
  // difference is the second time minus the first, in milliseconds.
  later.second += 2;
  long long delta = 0;
  ASSERT_EQ(cef_time_delta(&t, &later, &delta), 1);
  EXPECT_EQ(delta, 2000);
}

// Values whose microseconds since 1970 do not fit 64 bits are refused, not wrapped around.
TEST_F(EngineValues, TimesOutsideTheEnginesRangeAreRefused) {
  cef_time_t t{};
  // A base time counts microseconds from 1601. Moving the smallest value to 1970 subtracts some
  // 369 years more and leaves the 64-bit range, while the same shift brings the largest value,
  // accepted below, further inside it.
  EXPECT_EQ(cef_time_from_basetime(cef_basetime_t{std::numeric_limits<int64>::min()}, &t), 0);
  // The largest count of seconds overflows once it is multiplied by a million to give
  // microseconds.
  EXPECT_EQ(cef_time_from_timet(std::numeric_limits<time_t>::max(), &t), 0);
  EXPECT_EQ(cef_time_from_doublet(1e300, &t), 0);
  ASSERT_EQ(cef_time_from_basetime(cef_basetime_t{std::numeric_limits<int64>::max()}, &t), 1);
  EXPECT_GT(t.year, 30000);
  // Zero is an ordinary time, the start of 1970, and must not be mistaken for a failure or a
  // missing value.
  ASSERT_EQ(cef_time_from_timet(0, &t), 1);
  EXPECT_EQ(t.year, 1970);
}

TEST_F(EngineValues, VersionsAndMarker) {
  EXPECT_EQ(cef_version_info(CEF_VERSION_INFO_CEF_MAJOR), 106);
  EXPECT_EQ(cef_version_info(CEF_VERSION_INFO_CEF_MINOR), 1);
  EXPECT_EQ(cef_version_info(CEF_VERSION_INFO_CEF_PATCH), 1);
  // Just the presence of a hash is checked, not its text.
  EXPECT_NE(cef_api_hash(CEF_API_HASH_UNIVERSAL), nullptr);
  // Confirms that the library under test is the fake build these expectations are written for.
  EXPECT_STREQ(tmx_engine_backend(), "fake");
}

}  // namespace
}  // namespace tmx::test
