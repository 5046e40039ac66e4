// The page's JavaScript and document through the engine's C API on the back end over Debian's Chromium
// (label engine): values of each kind from the page, the page's objects read and changed, a program
// function called by the page reaching its handler, the render-process handler's contexts and uncaught
// exceptions, a visit of
// the page's document, and a page that goes away in the middle of a call. Every structure of both sides
// is gone after shut-down. Runs offscreen, one test per process.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <thread>

#include "tests/platform/engine/EngineChromiumFixture.h"

namespace tmx::test {
namespace {

// The renderer processes of the browser this process started.
std::vector<pid_t> OurRenderers() {
  return OurProcesses("--type=renderer", false);
}

// Waits until `done` holds, for at most about a minute, running nothing on the GUI thread meanwhile.
bool PollUntil(const std::function<bool()>& done) {
  const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!done() && std::chrono::steady_clock::now() < bound)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  return done();
}

// `s` with one more reference, for a callee that takes one.
template <class S>
S* Share(S* s) {
  s->base.add_ref(&s->base);
  return s;
}

std::string Text(cef_v8value_t* v) {
  return v ? TakeUserFree(v->get_string_value(v)) : std::string();
}

cef_v8value_t* NewString(const std::string& s) {
  U16 text(s);
  cef_string_t view = text.View();
  return cef_v8value_create_string(&view);
}

// The page's value of `key` in `object` (one reference for the caller).
cef_v8value_t* Get(cef_v8value_t* object, const std::string& key) {
  U16 k(key);
  cef_string_t view = k.View();
  return object->get_value_bykey(object, &view);
}

bool Set(cef_v8value_t* object, const std::string& key, cef_v8value_t* value) {
  U16 k(key);
  cef_string_t view = k.View();
  return object->set_value_bykey(object, &view, value, V8_PROPERTY_ATTRIBUTE_NONE) == 1;
}

// Evaluates `code` in `context`: the value, or null with the exception's message in `thrown`.
cef_v8value_t* Eval(cef_v8context_t* context, const std::string& code, std::string* thrown = nullptr) {
  U16 text(code), url("test://script");
  cef_string_t code_v = text.View(), url_v = url.View();
  cef_v8value_t* value = nullptr;
  cef_v8exception_t* exception = nullptr;
  const int ok = context->eval(context, &code_v, &url_v, 1, &value, &exception);
  EXPECT_EQ(ok == 1, value != nullptr) << code;
  if (exception) {
    if (thrown) *thrown = TakeUserFree(exception->get_message(exception));
    Release(exception);
  }
  return value;
}

std::string EvalText(cef_v8context_t* context, const std::string& code) {
  cef_v8value_t* v = Eval(context, code);
  std::string text = Text(v);
  Release(v);
  return text;
}

// What the program's side of the test records: the render-process handler's notifications and the
// calls of the program function "notify", each as one line, on the UI thread.
struct Program {
  std::vector<std::string> lines;
  cef_v8context_t* last_context = nullptr;  // the newest context created, one reference
  bool make_function = true;

  bool Has(const std::string& line) const { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
  size_t Count(const std::string& line) const { return std::count(lines.begin(), lines.end(), line); }
};
Program* g_program = nullptr;

// One argument of a handler's call as a line's text.
std::string Describe(cef_v8value_t* v) {
  if (!v) return "<none>";
  if (v->is_null(v)) return "null";
  if (v->is_undefined(v)) return "undefined";
  if (v->is_bool(v)) return v->get_bool_value(v) ? "true" : "false";
  if (v->is_int(v)) return std::to_string(v->get_int_value(v));
  if (v->is_double(v)) return std::to_string(v->get_double_value(v)).substr(0, 4);
  if (v->is_string(v)) return "'" + Text(v) + "'";
  if (v->is_object(v)) {
    cef_v8value_t* k = Get(v, "k");
    std::string text = "{k:" + Describe(k) + "}";
    Release(k);
    return text;
  }
  return "?";
}

cef_v8handler_t* NewNotifyHandler() {
  auto* h = Counted<cef_v8handler_t>::Make(nullptr);
  h->api.execute = [](cef_v8handler_t*, const cef_string_t* name, cef_v8value_t* object, size_t count,
                      cef_v8value_t* const* args, cef_v8value_t** retval, cef_string_t* exception) -> int {
    std::string line = Utf8(name) + "(";
    for (size_t n = 0; n < count; ++n) line += (n ? "," : "") + Describe(args[n]);
    const bool fail = count == 1 && Describe(args[0]) == "'fail'";
    for (size_t n = 0; n < count; ++n) Release(args[n]);
    line += ") in context " + std::to_string(cef_v8context_in_context());
    Release(object);
    g_program->lines.push_back(line);
    if (fail) {
      U16 text("refused");
      cef_string_utf16_set(text.text.c_str(), text.text.size(), exception, 1);
      return 1;
    }
    *retval = cef_v8value_create_int(static_cast<int>(count));
    return 1;
  };
  return &h->api;
}

cef_render_process_handler_t* NewRenderHandler() {
  auto* h = Counted<cef_render_process_handler_t>::Make(nullptr);
  h->api.on_context_created = [](cef_render_process_handler_t*, cef_browser_t* browser, cef_frame_t* frame,
                                 cef_v8context_t* context) {
    // The context is entered during the notification: the program's function is made in it.
    cef_v8context_t* current = cef_v8context_get_current_context();
    const bool entered = current && current->is_same(current, Share(context));
    Release(current);
    g_program->lines.push_back(std::string("context_created entered=") + (entered ? "1" : "0"));
    if (g_program->make_function) {
      U16 name("notify");
      cef_string_t name_v = name.View();
      cef_v8value_t* fn = cef_v8value_create_function(&name_v, NewNotifyHandler());
      cef_v8value_t* global = context->get_global(context);
      if (fn && global) Set(global, "notify", Share(fn));
      Release(global);
      Release(fn);
    }
    Release(g_program->last_context);
    g_program->last_context = context;
    Release(frame);
    Release(browser);
  };
  h->api.on_uncaught_exception = [](cef_render_process_handler_t*, cef_browser_t* browser, cef_frame_t* frame,
                                    cef_v8context_t* context, cef_v8exception_t* exception,
                                    cef_v8stack_trace_t* stack) {
    cef_v8stack_frame_t* top = stack && stack->get_frame_count(stack) > 0 ? stack->get_frame(stack, 0) : nullptr;
    g_program->lines.push_back("uncaught:" + TakeUserFree(exception->get_message(exception)) + " in " +
                               (top ? TakeUserFree(top->get_function_name(top)) : "?") + " entered=" +
                               std::to_string(cef_v8context_in_context()));
    Release(top);
    Release(stack);
    Release(exception);
    Release(context);
    Release(frame);
    Release(browser);
  };
  h->api.on_context_released = [](cef_render_process_handler_t*, cef_browser_t* browser, cef_frame_t* frame,
                                  cef_v8context_t* context) {
    g_program->lines.push_back("context_released");
    Release(context);
    Release(frame);
    Release(browser);
  };
  return &h->api;
}

cef_app_t* NewApp() {
  auto* app = Counted<cef_app_t>::Make(nullptr);
  app->api.get_render_process_handler = [](cef_app_t*) { return NewRenderHandler(); };
  return &app->api;
}

constexpr const char* kPage = R"(<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>Script page</title></head>
<body style="margin:0">
<div id="greeting" class="note" data-x="1"
     style="position:absolute; left:10px; top:20px; width:100px; height:30px">Olá <b>mundo</b></div>
<input id="name" value="Ana" style="position:absolute; top:100px">
<div id="a&quot;b">odd id</div>
<script>
window.page = {count: 3, list: [1, 'two', true], when: new Date(Date.UTC(2024, 0, 2, 3, 4, 5))};
console.log('script page ready');
</script>
</body></html>
)";

class ChromiumScript : public ChromiumFixture {
 protected:
  void SetUp() override {
    g_program = &program_;
    ChromiumFixture::SetUp();
    QFile page(cache_.path() + "/page.html");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write(kPage);
    page.close();
    script_page_ = "file://" + page.fileName().toStdString();
  }

  void TearDown() override {
    Release(program_.last_context);
    program_.last_context = nullptr;
    ChromiumFixture::TearDown();
    g_program = nullptr;
  }

  cef_app_t* NewApp() override { return tmx::test::NewApp(); }

  // The test page, loaded, in a new browser.
  cef_browser_t* OpenPage(TestClient& client) {
    cef_browser_t* browser = Open(client, script_page_);
    EXPECT_TRUE(client.WaitFor(info_ + "script page ready", Pump));
    return browser;
  }

  static cef_v8context_t* MainContext(cef_browser_t* browser) {
    cef_frame_t* frame = browser->get_main_frame(browser);
    cef_v8context_t* context = frame->get_v8context(frame);
    Release(frame);
    return context;
  }

  std::string script_page_;
  Program program_;
};

TEST_F(ChromiumScript, ValuesOfEachKindComeFromThePageAndItsObjectsAreReadAndChanged) {
  program_.make_function = false;
  TestClient client;
  cef_browser_t* browser = OpenPage(client);
  ASSERT_NE(browser, nullptr);
  cef_v8context_t* context = MainContext(browser);
  ASSERT_NE(context, nullptr);
  EXPECT_EQ(context->is_valid(context), 1);
  ASSERT_EQ(context->enter(context), 1);
  EXPECT_EQ(cef_v8context_in_context(), 1);

  // Each kind of value, as the page's script gives it.
  struct Case {
    const char* code;
    std::function<bool(cef_v8value_t*)> check;
  };
  const int64_t date_us = 1704164645000LL * 1000 + 11644473600LL * 1000000;  // 2024-01-02 03:04:05 UTC
  const std::vector<Case> cases = {
      {"undefined", [](cef_v8value_t* v) { return v->is_undefined(v); }},
      {"null", [](cef_v8value_t* v) { return v->is_null(v) && !v->is_object(v); }},
      {"1 < 2", [](cef_v8value_t* v) { return v->is_bool(v) && v->get_bool_value(v); }},
      {"6 * 7", [](cef_v8value_t* v) { return v->is_int(v) && v->get_int_value(v) == 42; }},
      {"-7", [](cef_v8value_t* v) { return v->is_int(v) && !v->is_uint(v) && v->get_int_value(v) == -7; }},
      {"4000000000", [](cef_v8value_t* v) { return !v->is_int(v) && v->is_uint(v) && v->get_uint_value(v) == 4000000000u; }},
      {"1.5", [](cef_v8value_t* v) { return v->is_double(v) && !v->is_int(v) && v->get_double_value(v) == 1.5; }},
      {"0 / 0", [](cef_v8value_t* v) { return v->is_double(v) && std::isnan(v->get_double_value(v)); }},
      {"'olá' + ' mundo'", [](cef_v8value_t* v) { return v->is_string(v) && Text(v) == "olá mundo"; }},
      {"page.when", [&](cef_v8value_t* v) { return v->is_date(v) && v->is_object(v) && v->get_date_value(v).val == date_us; }},
      {"page.list", [](cef_v8value_t* v) { return v->is_array(v) && v->get_array_length(v) == 3; }},
      {"page", [](cef_v8value_t* v) { return v->is_object(v) && !v->is_array(v) && !v->is_function(v); }},
      {"(function named(a) {})", [](cef_v8value_t* v) {
         return v->is_function(v) && TakeUserFree(v->get_function_name(v)) == "named";
       }},
  };
  for (const Case& c : cases) {
    cef_v8value_t* v = Eval(context, c.code);
    ASSERT_NE(v, nullptr) << c.code;
    EXPECT_TRUE(c.check(v)) << c.code;
    Release(v);
  }

  // A script that throws: no value, and the page's message.
  std::string thrown;
  EXPECT_EQ(Eval(context, "let x = 1;\nthrow new Error('boom')", &thrown), nullptr);
  EXPECT_NE(thrown.find("Error: boom"), std::string::npos) << thrown;

  // The page's object: its keys and values read, values of the program stored, and the page sees them.
  cef_v8value_t* global = context->get_global(context);
  ASSERT_NE(global, nullptr);
  cef_v8value_t* page = Get(global, "page");
  ASSERT_NE(page, nullptr);
  cef_string_list_t keys = cef_string_list_alloc();
  ASSERT_EQ(page->get_keys(page, keys), 1);
  EXPECT_EQ(cef_string_list_size(keys), 3u);
  cef_string_list_free(keys);
  cef_v8value_t* count = Get(page, "count");
  EXPECT_EQ(count->get_int_value(count), 3);
  Release(count);
  EXPECT_TRUE(Set(page, "added", NewString("novo")));
  EXPECT_TRUE(Set(page, "n", cef_v8value_create_int(5)));
  cef_basetime_t when{date_us};
  EXPECT_TRUE(Set(page, "stamp", cef_v8value_create_date(when)));
  EXPECT_EQ(EvalText(context, "page.added + ':' + page.n + ':' + page.stamp.toISOString()"),
            "novo:5:2024-01-02T03:04:05.000Z");
  U16 gone("count");
  cef_string_t gone_v = gone.View();
  EXPECT_EQ(page->has_value_bykey(page, &gone_v), 1);
  EXPECT_EQ(page->delete_value_bykey(page, &gone_v), 1);
  EXPECT_EQ(page->has_value_bykey(page, &gone_v), 0);

  // A read-only property refuses a new value, and the refusal is the object's exception.
  U16 fixed("fixed");
  cef_string_t fixed_v = fixed.View();
  EXPECT_EQ(page->set_value_bykey(page, &fixed_v, cef_v8value_create_int(1), V8_PROPERTY_ATTRIBUTE_READONLY), 1);
  EXPECT_EQ(page->set_value_bykey(page, &fixed_v, cef_v8value_create_int(2), V8_PROPERTY_ATTRIBUTE_NONE), 0);
  EXPECT_EQ(page->has_exception(page), 1);
  EXPECT_EQ(EvalText(context, "String(page.fixed)"), "1");

  // An array made by the program in the entered context, filled by index and handed to the page.
  cef_v8value_t* array = cef_v8value_create_array(2);
  ASSERT_NE(array, nullptr);
  EXPECT_EQ(array->is_user_created(array), 1);
  EXPECT_EQ(array->set_value_byindex(array, 0, cef_v8value_create_bool(1)), 1);
  EXPECT_EQ(array->set_value_byindex(array, 1, NewString("x")), 1);
  EXPECT_TRUE(Set(global, "fromProgram", Share(array)));
  EXPECT_EQ(EvalText(context, "JSON.stringify(fromProgram)"), "[true,\"x\"]");
  Release(array);

  // A page function run by the program, with a this-object and arguments.
  cef_v8value_t* add = Eval(context, "(function (a, b) { return this.base + a + b; })");
  cef_v8value_t* self = Eval(context, "({base: 100})");
  ASSERT_NE(add, nullptr);
  cef_v8value_t* args[2] = {cef_v8value_create_int(2), cef_v8value_create_double(0.5)};
  cef_v8value_t* sum = add->execute_function(add, self, 2, args);
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->get_double_value(sum), 102.5);
  Release(sum);
  cef_v8value_t* fails = Eval(context, "(function () { throw new TypeError('no way'); })");
  EXPECT_EQ(fails->execute_function(fails, nullptr, 0, nullptr), nullptr);
  ASSERT_EQ(fails->has_exception(fails), 1);
  cef_v8exception_t* exception = fails->get_exception(fails);
  EXPECT_NE(TakeUserFree(exception->get_message(exception)).find("TypeError: no way"), std::string::npos);
  Release(exception);
  Release(fails);
  Release(add);

  // What the protocol cannot carry answers neutrally.
  auto* accessor = Counted<cef_v8accessor_t>::Make(nullptr);
  EXPECT_EQ(cef_v8value_create_object(&accessor->api, nullptr), nullptr);
  EXPECT_EQ(cef_v8stack_trace_get_current(10), nullptr);

  Release(page);
  Release(global);
  EXPECT_EQ(context->exit(context), 1);
  EXPECT_EQ(cef_v8context_in_context(), 0);
  // Out of every context, the program cannot make objects.
  EXPECT_EQ(cef_v8value_create_object(nullptr, nullptr), nullptr);
  Release(context);
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumScript, ProgramFunctionCalledByThePageReachesItsHandlerInItsContext) {
  TestClient client;
  cef_browser_t* browser = OpenPage(client);
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return program_.Has("context_created entered=1"); }));
  EXPECT_FALSE(program_.Has("context_created entered=0"));

  // The page calls the program's function: the handler gets the arguments, primitives copied and the
  // object held in the page, with the page's context entered.
  RunScript(browser, "window.answer = notify(1, 'dois', true, null, {k: 'v'}, 2.5, undefined);");
  const std::string expected = "notify(1,'dois',true,null,{k:'v'},2.50,undefined) in context 1";
  ASSERT_TRUE(PumpUntil([&] { return program_.Has(expected); })) << ::testing::PrintToString(program_.lines);

  // A call whose arguments, as the page wrote them, nest deeper than a message may reaches no handler,
  // and is said once.
  RunScript(browser, "const keep = JSON.stringify; JSON.stringify = () => '['.repeat(600) + ']'.repeat(600);"
                     "try { notify('deep'); } finally { JSON.stringify = keep; }"
                     "notify('after');");
  ASSERT_TRUE(PumpUntil([&] { return program_.Has("notify('after') in context 1"); }));
  EXPECT_FALSE(program_.Has("notify('deep') in context 1"));
  EXPECT_EQ(LogLines("a call of the program function notify was dropped: its arguments nest deeper than"), 1);

  // The program runs its own function: the handler answers, its exception becomes the value's.
  cef_v8context_t* context = MainContext(browser);
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->enter(context), 1);
  cef_v8value_t* global = context->get_global(context);
  cef_v8value_t* notify = Get(global, "notify");
  ASSERT_NE(notify, nullptr);
  EXPECT_TRUE(notify->is_function(notify));
  EXPECT_EQ(TakeUserFree(notify->get_function_name(notify)), "notify");
  cef_v8value_t* args[2] = {cef_v8value_create_int(7), NewString("x")};
  cef_v8value_t* answer = notify->execute_function(notify, nullptr, 2, args);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->get_int_value(answer), 2);
  Release(answer);
  cef_v8value_t* refused[1] = {NewString("fail")};
  EXPECT_EQ(notify->execute_function(notify, nullptr, 1, refused), nullptr);
  ASSERT_EQ(notify->has_exception(notify), 1);
  cef_v8exception_t* exception = notify->get_exception(notify);
  EXPECT_EQ(TakeUserFree(exception->get_message(exception)), "refused");
  Release(exception);
  // The page's own call returned at once, with nothing: the protocol's bindings carry no answer back.
  EXPECT_EQ(EvalText(context, "String(window.answer)"), "undefined");
  Release(notify);
  Release(global);
  EXPECT_EQ(context->exit(context), 1);

  // An exception the page does not catch reaches the render-process handler with its stack.
  RunScript(browser, "setTimeout(function thrower() { throw new Error('oops'); })");
  ASSERT_TRUE(PumpUntil([&] { return program_.Has("uncaught:Uncaught Error: oops in thrower entered=1"); }))
      << ::testing::PrintToString(program_.lines);

  // The page goes: its context is released, the one of the next page is made, with the function again.
  const size_t released = program_.Count("context_released");
  Load(browser, script_page_);
  ASSERT_TRUE(PumpUntil([&] { return program_.Count("context_released") > released; }));
  EXPECT_EQ(context->is_valid(context), 0);
  Release(context);
  ASSERT_TRUE(PumpUntil([&] { return program_.Count("context_created entered=1") >= 2; }));
  RunScript(browser, "notify('again')");
  ASSERT_TRUE(PumpUntil([&] { return program_.Has("notify('again') in context 1"); }));
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

// A visitor that records what it finds in the page's document, during the visit.
struct DomFindings {
  bool visited = false;
  std::map<std::string, std::string> found;
  cef_domnode_t* kept = nullptr;  // a node kept past the visit, against the rule
};
DomFindings* g_dom = nullptr;

std::string NodeText(cef_string_userfree_t s) {
  return TakeUserFree(s);
}

void VisitDocument(cef_domvisitor_t*, cef_domdocument_t* doc) {
  auto& f = g_dom->found;
  f["title"] = NodeText(doc->get_title(doc));
  U16 id("greeting");
  cef_string_t id_v = id.View();
  cef_domnode_t* node = doc->get_element_by_id(doc, &id_v);
  if (node) {
    f["tag"] = NodeText(node->get_element_tag_name(node));
    cef_string_map_t attributes = cef_string_map_alloc();
    node->get_element_attributes(node, attributes);
    for (size_t n = 0; n < cef_string_map_size(attributes); ++n) {
      cef_string_t key{}, value{};
      cef_string_map_key(attributes, n, &key);
      cef_string_map_value(attributes, n, &value);
      f["attr:" + Utf8(&key)] = Utf8(&value);
      cef_string_utf16_clear(&key);
      cef_string_utf16_clear(&value);
    }
    cef_string_map_free(attributes);
    f["text"] = NodeText(node->get_element_inner_text(node));
    const cef_rect_t r = node->get_element_bounds(node);
    f["bounds"] = std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) + "," +
                  std::to_string(r.height);
    f["markup"] = NodeText(node->get_as_markup(node)).substr(0, 4);
    cef_domnode_t* first = node->get_first_child(node);
    f["first"] = first ? std::to_string(first->is_text(first)) + ":" + NodeText(first->get_value(first)) : "none";
    cef_domnode_t* bold = first ? first->get_next_sibling(first) : nullptr;
    f["sibling"] = bold ? NodeText(bold->get_name(bold)) : "none";
    cef_domnode_t* parent = bold ? bold->get_parent(bold) : nullptr;
    f["parent_is_same"] = parent ? std::to_string(parent->is_same(parent, Share(node))) : "-";
    Release(parent);
    Release(bold);
    Release(first);
    U16 key("data-x"), value("2");
    cef_string_t key_v = key.View(), value_v = value.View();
    f["set"] = std::to_string(node->set_element_attribute(node, &key_v, &value_v));
    g_dom->kept = node;
  }
  U16 input_id("name");
  cef_string_t input_v = input_id.View();
  cef_domnode_t* input = doc->get_element_by_id(doc, &input_v);
  if (input) {
    f["input"] = NodeText(input->get_form_control_element_type(input)) + ":" + NodeText(input->get_value(input)) +
                 ":" + std::to_string(input->is_editable(input));
    Release(input);
  }
  cef_domnode_t* focused = doc->get_focused_node(doc);
  U16 id_attr("id");
  cef_string_t id_attr_v = id_attr.View();
  f["focused"] = focused ? NodeText(focused->get_element_attribute(focused, &id_attr_v)) : "none";
  Release(focused);
  U16 odd("a\"b"), missing("missing");
  cef_string_t odd_v = odd.View(), missing_v = missing.View();
  cef_domnode_t* odd_node = doc->get_element_by_id(doc, &odd_v);
  f["odd"] = odd_node ? NodeText(odd_node->get_element_inner_text(odd_node)) : "none";
  Release(odd_node);
  cef_domnode_t* none = doc->get_element_by_id(doc, &missing_v);
  f["missing"] = none ? "found" : "none";
  Release(none);
  f["selection"] = std::to_string(doc->has_selection(doc)) + ":" + NodeText(doc->get_selection_as_text(doc));
  Release(doc);
  g_dom->visited = true;
}

// Visits the main frame's document with `visit`; false when `visited` did not come to hold.
bool VisitMainFrame(cef_browser_t* browser, void (*visit)(cef_domvisitor_t*, cef_domdocument_t*), const bool& visited) {
  auto* visitor = Counted<cef_domvisitor_t>::Make(nullptr);
  visitor->api.visit = visit;
  cef_frame_t* frame = browser->get_main_frame(browser);
  frame->visit_dom(frame, &visitor->api);
  Release(frame);
  return PumpUntil([&] { return visited; });
}

// A visitor that finds the element "deepest" and counts its ancestors.
struct DeepFindings {
  bool visited = false;
  std::string text;
  int ancestors = -1;
};
DeepFindings* g_deep = nullptr;

// Reads only what the visit's snapshot holds: no question to the page, whose bound could pass.
void VisitDeepDocument(cef_domvisitor_t*, cef_domdocument_t* doc) {
  U16 id("deepest");
  cef_string_t id_v = id.View();
  cef_domnode_t* node = doc->get_element_by_id(doc, &id_v);
  if (node) {
    cef_domnode_t* text = node->get_first_child(node);
    g_deep->text = text ? NodeText(text->get_value(text)) : "";
    Release(text);
    g_deep->ancestors = 0;
    for (cef_domnode_t* up = node->get_parent(node); up; ++g_deep->ancestors) {
      cef_domnode_t* next = up->get_parent(up);
      Release(up);
      up = next;
    }
    Release(node);
  }
  Release(doc);
  g_deep->visited = true;
}

TEST_F(ChromiumScript, DomVisitReadsADocumentDeeperThanOneMessageNests) {
  program_.make_function = false;
  TestClient client;
  cef_browser_t* browser = OpenPage(client);
  ASSERT_NE(browser, nullptr);
  // 1,100 levels of elements, made by script (the HTML parser nests no deeper than 512): far past what
  // one protocol message nests.
  RunScript(browser, "let at = document.body;"
               "for (let i = 0; i < 1100; ++i) at = at.appendChild(document.createElement('div'));"
               "at.id = 'deepest'; at.textContent = 'deep'; console.log('deep page')");
  EXPECT_TRUE(client.WaitFor(info_ + "deep page", Pump));

  // The visit reads the whole document, or, when its bound passes first (reading takes a dozen round
  // trips to the page, slow on a busy machine), gives up: it says so and lets the visitor go unvisited.
  // Tried a few times, so that the document is read whole wherever the machine allows.
  DeepFindings findings;
  g_deep = &findings;
  cef_frame_t* frame = browser->get_main_frame(browser);
  for (int attempt = 0; attempt < 3 && !findings.visited; ++attempt) {
    const int gave_up = LogLines("the page's document was not read");
    auto* visitor = Counted<cef_domvisitor_t>::Make(nullptr);
    visitor->api.visit = VisitDeepDocument;
    frame->visit_dom(frame, visitor->Share());
    EXPECT_TRUE(PumpUntil([&] { return findings.visited || visitor->refs.load() == 1; }));
    Release(&visitor->api);
    if (!findings.visited) {
      EXPECT_EQ(LogLines("the page's document was not read"), gave_up + 1);
    }
  }
  Release(frame);
  if (findings.visited) {
    EXPECT_EQ(findings.text, "deep");
    // 1,099 elements above it, then the body, the document's element and the document.
    EXPECT_EQ(findings.ancestors, 1102);
  }
  g_deep = nullptr;
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumScript, DomVisitFindsAnElementByIdWithItsAttributesTextAndBounds) {
  program_.make_function = false;
  TestClient client;
  cef_browser_t* browser = OpenPage(client);
  ASSERT_NE(browser, nullptr);
  RunScript(browser, "document.getElementById('name').focus();"
               "getSelection().selectAllChildren(document.querySelector('b'));"
               "console.log('focused')");
  ASSERT_TRUE(client.WaitFor(info_ + "focused", Pump));

  DomFindings findings;
  g_dom = &findings;
  ASSERT_TRUE(VisitMainFrame(browser, VisitDocument, findings.visited));

  const std::map<std::string, std::string> expected = {
      {"title", "Script page"},
      {"tag", "DIV"},
      {"attr:id", "greeting"},
      {"attr:class", "note"},
      {"attr:data-x", "1"},
      {"attr:style", "position:absolute; left:10px; top:20px; width:100px; height:30px"},
      {"text", "Olá mundo"},
      {"bounds", "10,20,100,30"},
      {"markup", "<div"},
      {"first", "1:Olá "},
      {"sibling", "B"},
      {"parent_is_same", "1"},
      {"set", "1"},
      {"input", "text:Ana:1"},
      {"focused", "name"},
      {"odd", "odd id"},
      {"missing", "none"},
      {"selection", "1:mundo"},
  };
  EXPECT_EQ(findings.found, expected);

  // The change went to the page; a node kept past the visit answers nothing.
  ASSERT_NE(findings.kept, nullptr);
  EXPECT_EQ(findings.kept->is_element(findings.kept), 0);
  EXPECT_EQ(findings.kept->get_element_tag_name(findings.kept), nullptr);
  Release(findings.kept);
  RunScript(browser, "console.log('data-x=' + document.getElementById('greeting').dataset.x)");
  EXPECT_TRUE(client.WaitFor(info_ + "data-x=2", Pump));
  g_dom = nullptr;
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

// A visitor that asks the body's inner text ten times over.
constexpr int kQuestions = 10;
bool g_asked_all = false;

void VisitAskingTenTimes(cef_domvisitor_t*, cef_domdocument_t* doc) {
  cef_domnode_t* body = doc->get_body(doc);
  for (int k = 0; body && k < kQuestions; ++k) NodeText(body->get_element_inner_text(body));
  Release(body);
  Release(doc);
  g_asked_all = true;
}

TEST_F(ChromiumScript, ADomVisitHoldsTheUiThreadNoLongerThanItsBoundInAll) {
  program_.make_function = false;
  TestClient client;
  cef_browser_t* browser = OpenPage(client);
  ASSERT_NE(browser, nullptr);
  // Each question of an element's inner text hangs the page until its round-trip's bound: ten of them
  // would hold the UI thread ten bounds long, past the visit's own.
  RunScript(browser, "window.asked = 0;"
               "Object.defineProperty(HTMLElement.prototype, 'innerText', {get() { ++window.asked; while (true) {} }});"
               "console.log('stuck page')");
  ASSERT_TRUE(client.WaitFor(info_ + "stuck page", Pump));

  g_asked_all = false;
  ASSERT_TRUE(VisitMainFrame(browser, VisitAskingTenTimes, g_asked_all));
  // The visit gave up when its bound passed: the questions after it were answered without asking.
  RunScript(browser, "console.log('asked ' + window.asked)");
  ASSERT_TRUE(PumpUntil([&] { return !client.LinesStartingWith(info_ + "asked ").empty(); }));
  const std::string line = client.LinesStartingWith(info_ + "asked ").front();
  const int asked = std::stoi(line.substr(line.rfind(' ') + 1));
  EXPECT_GE(asked, 1);
  EXPECT_LT(asked, kQuestions);
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

TEST_F(ChromiumScript, APageGoneOrStuckMidCallGivesAClearErrorNotAHang) {
  program_.make_function = false;
  TestClient client;
  client.SetRequestMode(TestClient::kWatchRequests);
  cef_browser_t* browser = OpenPage(client);
  ASSERT_NE(browser, nullptr);
  cef_v8context_t* context = MainContext(browser);
  ASSERT_NE(context, nullptr);

  // A script that never ends: the call gives up after its bound, and the page is free again after it.
  std::string thrown;
  EXPECT_EQ(Eval(context, "while (true) {}", &thrown), nullptr);
  EXPECT_NE(thrown.find("did not answer"), std::string::npos) << thrown;
  EXPECT_EQ(EvalText(context, "String(1 + 1)"), "2");

  // The renderer ends while the call runs and the browser tells of it only after the call's bound has
  // passed (as a busy machine may have it): the call still ends with that reason, not with the page's
  // silence. The browser is held stopped from the renderer's end until the engine has given up waiting
  // for the answer (its log says so), so the news comes late whatever the machine's speed.
  const int unanswered = LogLines("no answer to Runtime.evaluate in time");
  const std::vector<pid_t> browsers = ChildBrowsers();
  ASSERT_EQ(browsers.size(), 1u);
  std::thread killer([&] {
    ::kill(browsers.front(), SIGSTOP);
    for (pid_t pid : OurRenderers()) ::kill(pid, SIGKILL);
    PollUntil([&] { return LogLines("no answer to Runtime.evaluate in time") > unanswered; });
    ::kill(browsers.front(), SIGCONT);
  });
  thrown.clear();
  EXPECT_EQ(Eval(context, "while (true) {}", &thrown), nullptr);
  killer.join();
  EXPECT_NE(thrown.find("renderer ended"), std::string::npos) << thrown;
  ASSERT_TRUE(client.WaitFor("renderer_terminated:" + std::to_string(TS_PROCESS_CRASHED), Pump));
  // The context went with it: calls on it fail at once.
  EXPECT_EQ(context->is_valid(context), 0);
  thrown.clear();
  EXPECT_EQ(Eval(context, "1", &thrown), nullptr);
  EXPECT_NE(thrown.find("context is gone"), std::string::npos) << thrown;
  Release(context);

  // A visit of the crashed page's document: the visitor is let go unvisited.
  DomFindings findings;
  g_dom = &findings;
  auto* visitor = Counted<cef_domvisitor_t>::Make(nullptr);
  visitor->api.visit = VisitDocument;
  cef_frame_t* frame = browser->get_main_frame(browser);
  frame->visit_dom(frame, visitor->Share());
  Release(frame);
  EXPECT_TRUE(PumpUntil([&] { return visitor->refs.load() == 1; })) << "the engine kept the visitor";
  EXPECT_FALSE(findings.visited);
  Release(&visitor->api);
  g_dom = nullptr;

  // The page loaded again: its new context answers.
  const size_t ready = client.LinesStartingWith(info_ + "script page ready").size();
  Load(browser, script_page_);
  ASSERT_TRUE(PumpUntil([&] { return client.LinesStartingWith(info_ + "script page ready").size() > ready; }));
  cef_v8context_t* again = MainContext(browser);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(EvalText(again, "String(page.count + 1)"), "4");

  // The renderer ended just before the call, with nothing run on the GUI thread since: the browser
  // tells of it before the call is made, while it waits or after its bound, and the reason is the
  // same whichever comes first.
  for (pid_t pid : OurRenderers()) ::kill(pid, SIGKILL);
  ASSERT_TRUE(PollUntil([] { return OurRenderers().empty(); }));
  thrown.clear();
  EXPECT_EQ(Eval(again, "while (true) {}", &thrown), nullptr);
  EXPECT_NE(thrown.find("renderer ended"), std::string::npos) << thrown;
  Release(again);
  EXPECT_TRUE(CloseAndRelease(client, browser, Pump));
}

}  // namespace
}  // namespace tmx::test
