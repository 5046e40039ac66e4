// The wrappers over the engine library's fake back end: string collections,
// values, process messages, the command line and tasks. Every test ends
// with the engine's bookkeeping balanced (FakeEngineTest).
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "browser/bindings/CefCommandLineRef.h"
#include "browser/bindings/CefProcessMessageRef.h"
#include "browser/bindings/CefStringList.h"
#include "browser/bindings/CefTask.h"
#include "browser/bindings/CefValueRef.h"
#include "browser/host/CefBindingHelpers.h"
#include "browser/host/CefLibFunctions.h"
#include "platform/classes/Classes.h"
#include "tests/browser/bindings/FakeEngine.h"
#include "tests/browser/bindings/RecordingChromiumEvents.h"

namespace tmx {
namespace {

using test::FakeEngineTest;

// Registered during static initialization, so the fake engine is set up once before the first test
// runs. The test framework takes ownership of the environment object and deletes it; the pointer
// exists only to make the registration happen.
const ::testing::Environment* const kFakeEngine =
    ::testing::AddGlobalTestEnvironment(new test::FakeEngineEnvironment);

// Copies the lines into a vector, so that a test can compare content and order in one check and a
// failure prints the whole list.
std::vector<std::string> Lines(const TStrings& aStrings) {
  std::vector<std::string> lines;
  for (int i = 0; i < aStrings.Count(); ++i) lines.push_back(aStrings.Strings(i));
  return lines;
}

using CefStringCollectionTest = FakeEngineTest;

TEST_F(CefStringCollectionTest, CopyToStringsAddsAfterTheExistingLines) {
  Ref<ICefStringList> list = MakeRef<TCefStringListOwn>();
  ASSERT_NE(list->GetHandle(), nullptr);
  list->Append("first");
  // The two escaped bytes are one accented letter in UTF-8. They must come back unchanged after
  // the conversion to the engine's string type and back.
  list->Append("seg\xC3\xBAndo");
  EXPECT_EQ(list->GetSize(), 2u);
  EXPECT_EQ(list->GetValue(1), "seg\xC3\xBAndo");
  // An index past the end answers with an empty text and does not fail.
  EXPECT_EQ(list->GetValue(5), "");

  TStringList lines;
  lines.Add("old");
  list->CopyToStrings(&lines);
  EXPECT_EQ(Lines(lines), (std::vector<std::string>{"old", "first", "seg\xC3\xBAndo"}));
  list->CopyToStrings(nullptr);

  TStringList empty;
  // An empty and a null source both leave the size at 2. The three lines added after them make it
  // 5.
  list->AddStrings(&empty);
  list->AddStrings(nullptr);
  EXPECT_EQ(list->GetSize(), 2u);
  list->AddStrings(&lines);
  EXPECT_EQ(list->GetSize(), 5u);

  // Copy returns a raw handle that the caller owns. TCefStringListRef only borrows it, so the
  // handle has to be freed by hand, and only after the wrapper is gone.
  cef_string_list_t copy = list->Copy();
  ASSERT_NE(copy, nullptr);
  Ref<ICefStringList> borrowed = MakeRef<TCefStringListRef>(copy);
  EXPECT_EQ(borrowed->GetSize(), 5u);
  borrowed.reset();  // borrows: frees nothing
  cef_string_list_free(copy);

  list->Clear();
  EXPECT_EQ(list->GetSize(), 0u);
}

TEST_F(CefStringCollectionTest, ABorrowedNullHandleAnswersEmpty) {
  // With no handle behind it the wrapper still accepts every call made here: reads answer empty,
  // Append does nothing, and Copy returns null instead of a new list.
  Ref<ICefStringList> list = MakeRef<TCefStringListRef>(nullptr);
  EXPECT_EQ(list->GetSize(), 0u);
  EXPECT_EQ(list->GetValue(0), "");
  EXPECT_EQ(list->Copy(), nullptr);
  list->Append("ignored");
  TStringList lines;
  list->CopyToStrings(&lines);
  EXPECT_EQ(lines.Count(), 0);
}

TEST_F(CefStringCollectionTest, MapsAndMultimapsReadBackWhatWasAppended) {
  Ref<ICefStringMap> map = MakeRef<TCefStringMapOwn>();
  EXPECT_TRUE(map->Append("type", "renderer"));
  EXPECT_TRUE(map->Append("lang", "pt-BR"));
  EXPECT_EQ(map->GetSize(), 2u);
  EXPECT_EQ(map->Find("lang"), "pt-BR");
  EXPECT_EQ(map->Find("absent"), "");
  // Positions follow the order of appending and are not sorted: "type" stays at 0 although "lang"
  // comes first in the alphabet.
  EXPECT_EQ(map->GetKey(0), "type");
  EXPECT_EQ(map->GetValue(0), "renderer");
  EXPECT_EQ(map->GetKey(9), "");
  map->Clear();
  EXPECT_EQ(map->GetSize(), 0u);

  Ref<ICefStringMultimap> multimap = MakeRef<TCefStringMultimapOwn>();
  EXPECT_TRUE(multimap->Append("Accept", "a"));
  EXPECT_TRUE(multimap->Append("Accept", "b"));
  EXPECT_TRUE(multimap->Append("Host", "h"));
  // The size counts entries and not distinct keys, so the two values of "Accept" and the one of
  // "Host" make 3.
  EXPECT_EQ(multimap->GetSize(), 3u);
  EXPECT_EQ(multimap->FindCount("Accept"), 2u);
  // The index counts from 0 within one key: "Accept" has 0 and 1, and 2 is already past its end.
  // GetKey and GetValue below count over all entries instead.
  EXPECT_EQ(multimap->GetEnumerate("Accept", 1), "b");
  EXPECT_EQ(multimap->GetEnumerate("Accept", 2), "");
  EXPECT_EQ(multimap->GetEnumerate("None", 0), "");
  EXPECT_EQ(multimap->GetKey(2), "Host");
  EXPECT_EQ(multimap->GetValue(2), "h");
}

TEST_F(CefStringCollectionTest, EachOwnCollectionFreesItsHandleOnce) {
  // The counter covers the whole process, so the test compares with its value at the start and not
  // with zero.
  const auto before = test::EngineStats().live_collections;
  {
    Ref<ICefStringList> list = MakeRef<TCefStringListOwn>();
    Ref<ICefStringMap> map = MakeRef<TCefStringMapOwn>();
    Ref<ICefStringMultimap> multimap = MakeRef<TCefStringMultimapOwn>();
    // Checked inside the block, while the three wrappers live. Leaving the block drops their last
    // references, which must free the handles.
    EXPECT_EQ(test::EngineStats().live_collections, before + 3);
  }
  EXPECT_EQ(test::EngineStats().live_collections, before);
}

using CefValueTest = FakeEngineTest;

TEST_F(CefValueTest, DictionaryKeysAreAddedAfterTheExistingLines) {
  Ref<ICefDictionaryValue> dict = TCefDictionaryValueRef::New();
  ASSERT_TRUE(dict);
  EXPECT_TRUE(dict->SetString("name", "Jo\xC3\xA3o"));
  EXPECT_TRUE(dict->SetInt("count", 3));
  EXPECT_EQ(dict->GetString("name"), "Jo\xC3\xA3o");
  EXPECT_EQ(dict->GetString("absent"), "");
  EXPECT_EQ(dict->GetInt("count"), 3);
  EXPECT_EQ(dict->GetType("count"), VTYPE_INT);
  EXPECT_TRUE(dict->HasKey("name"));

  TStringList keys;
  keys.Add("old");
  EXPECT_TRUE(dict->GetKeys(&keys));
  // One line that was there before plus the two keys. The order of the keys is not checked.
  ASSERT_EQ(keys.Count(), 3);
  EXPECT_EQ(keys.Strings(0), "old");

  Ref<ICefDictionaryValue> copy = dict->Copy(true);
  ASSERT_TRUE(copy);
  // IsEqual compares the content and IsSame the object behind the wrapper, so the pair shows that
  // Copy made a separate dictionary with the same entries.
  EXPECT_TRUE(copy->IsEqual(dict));
  EXPECT_FALSE(copy->IsSame(dict));
  EXPECT_TRUE(dict->Remove("name"));
  EXPECT_EQ(dict->GetSize(), 1u);
}

TEST_F(CefValueTest, NestedValuesAreWrappedAndReleased) {
  Ref<ICefListValue> list = TCefListValueRef::New();
  ASSERT_TRUE(list);
  // Makes room for the three places that the calls below fill by index.
  EXPECT_TRUE(list->SetSize(3));
  EXPECT_TRUE(list->SetBool(0, true));
  EXPECT_TRUE(list->SetDouble(1, 2.5));
  Ref<ICefDictionaryValue> inner = TCefDictionaryValueRef::New();
  inner->SetString("k", "v");
  EXPECT_TRUE(list->SetDictionary(2, inner));
  EXPECT_TRUE(list->GetBool(0));
  EXPECT_DOUBLE_EQ(list->GetDouble(1), 2.5);
  // Each of these getters returns a temporary wrapper with its own reference, which is dropped at
  // the end of the statement. The fixture's balance check would notice one that stayed.
  EXPECT_EQ(list->GetDictionary(2)->GetString("k"), "v");
  EXPECT_EQ(list->GetType(2), VTYPE_DICTIONARY);
  EXPECT_EQ(list->GetValue(2)->GetType(), VTYPE_DICTIONARY);
  // Index 7 lies outside the three places, and the answer is an empty text.
  EXPECT_EQ(list->GetString(7), "");

  Ref<ICefValue> value = TCefValueRef::New();
  EXPECT_TRUE(value->SetList(list));
  EXPECT_EQ(value->GetList()->GetSize(), 3u);
  // Replaces the list held until now: one value object can change its type.
  EXPECT_TRUE(value->SetString("text"));
  EXPECT_EQ(value->GetString(), "text");
  EXPECT_EQ(value->Copy()->GetString(), "text");
}

TEST_F(CefValueTest, BinaryValuesCopyTheirBytes) {
  Ref<ICefBinaryValue> binary = TCefBinaryValueRef::New("abcdef", 6);
  ASSERT_TRUE(binary);
  EXPECT_EQ(binary->GetSize(), 6u);
  char buffer[4] = {};
  // Asks for 3 bytes from offset 2: in "abcdef" that is "cde", and the result is the number of
  // bytes copied.
  EXPECT_EQ(binary->GetData(buffer, 3, 2), 3u);
  EXPECT_EQ(std::string(buffer, 3), "cde");
  EXPECT_TRUE(binary->Copy()->IsEqual(binary));
  Ref<ICefBinaryValue> empty = TCefBinaryValueRef::New(nullptr, 0);
  // For empty data both answers are accepted: no object at all, or an object of size 0.
  if (empty) {
    EXPECT_EQ(empty->GetSize(), 0u);
  }
}

TEST_F(CefValueTest, ProcessMessagesCarryANameAndArguments) {
  Ref<ICefProcessMessage> message = TCefProcessMessageRef::New("refresh");
  ASSERT_TRUE(message);
  EXPECT_EQ(message->GetName(), "refresh");
  // The argument list is a temporary wrapper, yet the number written through it reaches the
  // message itself, because the copy made below contains it.
  EXPECT_TRUE(message->GetArgumentList()->SetInt(0, 7));
  Ref<ICefProcessMessage> copy = message->Copy();
  EXPECT_EQ(copy->GetArgumentList()->GetInt(0), 7);
  EXPECT_EQ(copy->GetName(), "refresh");
}

using CefCommandLineTest = FakeEngineTest;

TEST_F(CefCommandLineTest, SwitchesBecomeNameValueLines) {
  Ref<ICefCommandLine> commandLine = TCefCommandLineRef::New();
  ASSERT_TRUE(commandLine);
  TStringList lines;
  // Without switches the answer is false and nothing is added to the lines.
  EXPECT_FALSE(commandLine->GetSwitches(&lines));
  EXPECT_EQ(lines.Count(), 0);

  commandLine->AppendSwitchWithValue("type", "renderer");
  commandLine->AppendSwitch("no-sandbox");
  commandLine->AppendArgument("file.html");
  EXPECT_TRUE(commandLine->HasSwitch("type"));
  EXPECT_EQ(commandLine->GetSwitchValue("type"), "renderer");

  EXPECT_TRUE(commandLine->GetSwitches(&lines));
  std::vector<std::string> found = Lines(lines);
  std::sort(found.begin(), found.end());
  // Sorted first, because the order of the switches is not part of the expectation. A switch
  // without a value gives its bare name, and the argument "file.html" must not appear among them.
  EXPECT_EQ(found, (std::vector<std::string>{"no-sandbox", "type=renderer"}));

  TStringList keys;
  TStringList values;
  EXPECT_TRUE(commandLine->GetSwitches(&keys, &values));
  ASSERT_EQ(keys.Count(), 2);
  ASSERT_EQ(values.Count(), 2);
  // Names and values belong together by position, so a switch without a value still needs its
  // empty line in the second list.
  for (int i = 0; i < keys.Count(); ++i)
    EXPECT_EQ(values.Strings(i), keys.Strings(i) == "type" ? "renderer" : "");
  TStringList untouched;
  // With one of the two lists null the call refuses as a whole: the other list stays empty
  // although there are switches to report.
  EXPECT_FALSE(commandLine->GetSwitches(&untouched, nullptr));
  EXPECT_EQ(untouched.Count(), 0);

  TStringList arguments;
  commandLine->GetArguments(&arguments);
  EXPECT_EQ(Lines(arguments), std::vector<std::string>{"file.html"});
  EXPECT_NE(commandLine->GetCommandLineString().find("--type=renderer"), std::string::npos);
  EXPECT_EQ(commandLine->Copy()->GetSwitchValue("type"), "renderer");
}

TEST_F(CefCommandLineTest, ArgumentVectorsRoundTrip) {
  Ref<ICefCommandLine> commandLine = TCefCommandLineRef::New();
  ASSERT_TRUE(commandLine);
  // The first element is the program, the one with leading dashes a switch, and the last a plain
  // argument.
  const char* argv[] = {"/opt/tramontix/tramontix", "--lang=pt-BR", "page.html"};
  commandLine->InitFromArgv(3, argv);
  EXPECT_EQ(commandLine->GetProgram(), "/opt/tramontix/tramontix");
  EXPECT_TRUE(commandLine->HasSwitches());
  EXPECT_TRUE(commandLine->HasArguments());
  TStringList args;
  commandLine->GetArgv(&args);
  // A lower bound, so the check allows for further elements in the rebuilt vector.
  ASSERT_GE(args.Count(), 3);
  EXPECT_EQ(args.Strings(0), "/opt/tramontix/tramontix");

  commandLine->SetProgram("other");
  EXPECT_EQ(commandLine->GetProgram(), "other");
  commandLine->Reset();
  EXPECT_FALSE(commandLine->HasSwitches());
  EXPECT_FALSE(commandLine->HasArguments());
}

// Counts what the posted tasks report, from the engine's thread.
class CountingEvents : public test::RecordingChromiumEvents {
 public:
  void doUpdateOwnPreferences() override {}
  bool doSavePreferences() override { return true; }
  // Adding up the ids shows which tasks have run: 5, 7 and 100 give 112, and no subset of them
  // gives the same sum.
  void doOnExecuteTaskOnCefThread(std::uint32_t aTaskID) override { Sum += aTaskID; }
  void doUpdateZoomStep(bool) override {}
  void doUpdateZoomPct(bool) override {}
  // Asks for the current thread inside the task itself, which is the only moment when the answer
  // says where the task ran.
  void doReadZoom() override { OnUi = CefCurrentlyOn(TID_UI); }
  void doSetZoomLevel(double) override {}
  void doSetZoomPct(double) override {}
  void doSetZoomStep(std::uint8_t) override {}
  void doBrowserNavigation(TCefBrowserNavigation) override {}
  void doSetAudioMuted(bool) override {}
  void doToggleAudioMuted() override {}
  // Atomic, like OnUi, because the engine's thread writes it while the test's thread reads it.
  std::atomic<unsigned> Sum{0};
  std::atomic<bool> OnUi{false};
};

using CefTaskEngineTest = FakeEngineTest;

TEST_F(CefTaskEngineTest, PostedTasksRunOnTheEnginesThreadAndAreReleased) {
  cef_settings_t settings{};
  // The library uses the size to recognise the layout of the structure, so it has to be filled in
  // before the call.
  settings.size = sizeof settings;
  // Gives the engine a UI thread of its own. The test's thread is therefore not the UI thread, as
  // the checks before and after posting expect.
  settings.multi_threaded_message_loop = 1;
  cef_main_args_t args{};
  ASSERT_EQ(cef_initialize(&args, &settings, nullptr, nullptr), 1);
  // The tasks get a plain pointer to this object, so it has to outlive them. It is destroyed only
  // after the shutdown at the end of the test.
  CountingEvents events;
  EXPECT_FALSE(CefCurrentlyOn(TID_UI));
  EXPECT_TRUE(CefPostTask(TID_UI, MakeRef<TCefGenericTask>(&events, 5u)));
  EXPECT_TRUE(CefPostTask(TID_UI, MakeRef<TCefReadZoomTask>(&events)));
  EXPECT_TRUE(CefPostDelayedTask(TID_UI, MakeRef<TCefGenericTask>(&events, 7u), 1));
  Ref<ICefTaskRunner> runner = TCefTaskRunnerRef::GetForThread(TID_UI);
  ASSERT_TRUE(runner);
  EXPECT_TRUE(runner->BelongsToThread(TID_UI));
  EXPECT_FALSE(runner->BelongsToCurrentThread());
  EXPECT_TRUE(runner->PostTask(MakeRef<TCefGenericTask>(&events, 100u)));
  // A null task is refused with false and never reaches the queue.
  EXPECT_FALSE(runner->PostTask(nullptr));
  // Dropped before the engine shuts down, so that no wrapper still points into it.
  runner.reset();

  using FlushFn = int (*)();
  // The function belongs to the fake engine and not to the regular interface, so it is looked up
  // by name in the library already loaded.
  auto flush = reinterpret_cast<FlushFn>(::dlsym(test::FakeEngineApp()->LibHandle(), "tmx_fake_flush"));
  ASSERT_NE(flush, nullptr);
  // Waits (bounded) until the delayed task has become due and run.
  for (int i = 0; i < 2000 && events.Sum != 112; ++i) {
    // Up to 2000 rounds with a pause of 2 ms each, so at least 4 s pass before the test gives up.
    // The loop ends as soon as the sum is complete.
    flush();
    ::usleep(2000);
  }
  EXPECT_EQ(events.Sum, 112u);
  EXPECT_TRUE(events.OnUi);
  cef_shutdown();
}

}  // namespace
}  // namespace tmx
