/*
 * Checks how the result classes turn JSON text into typed objects: which fields get filled, how
 * scalars convert, and what is left after a failure. The tests build objects from literal text and
 * compare their fields, and some also read the console log to tell a mapped list from a failed
 * one. The fixture points that log at a temporary folder and sets the result object pause to zero.
 * Text that does not parse and JSON holding a value of the wrong type are separate cases: the
 * first logs nothing, the second logs an error.
 */
#include "automation/RAzaverClasses.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

#include "AutomationFakes.h"
#include "platform/classes/DateUtils.h"

namespace tmx::test {
namespace {

class ResultClassesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AutomationIntervals().ResultObjectPauseMs = 0;
    engine_.config.logFolder = dir_.Path() + "/";
    engine_.config.logActive = true;
  }
  // The intervals outlive the fixture, so the zero set in SetUp would reach later tests unless the
  // defaults were put back here.
  void TearDown() override { AutomationIntervals() = TAutomationIntervals(); }
  // A log file that was never written fails to open and the iterators then yield an empty string,
  // which is how a test sees that nothing was logged.
  std::string Log() const {
    std::ifstream in(dir_.Path() + "/ConsoleMessage" + FormatDateTime("yymmdd_HH", Now()) + ".log");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // Declared before the engine so that it is destroyed after it: the folder outlives the engine
  // whose config points at it.
  TempDir dir_;
  ScopedEngine engine_;
};

TEST_F(ResultClassesTest, TextThatIsNotJsonLeavesEverythingEmptyAndLogsNothing) {
  const TChatList list("{not json");
  EXPECT_TRUE(list.FResult.empty());
  EXPECT_TRUE(list.FJsonString.empty());
  EXPECT_EQ(list.FTypeHeader, Th_None);
  EXPECT_EQ(Log(), "");
}

TEST_F(ResultClassesTest, ChatListHoldsChatsMessagesAndSaysWhenSenderIsAbsent) {
  const std::string text = R"({"result":[{"id":"1","isGroup":true,"messages":[{"Body":"x"}]}]})";
  const TChatList list(text);
  EXPECT_EQ(list.FJsonString, text);
  ASSERT_EQ(list.FResult.size(), 1u);
  const TChatClass& chat = *list.FResult[0];
  EXPECT_EQ(chat.FId, "1");
  EXPECT_TRUE(chat.FIsGroup);
  EXPECT_EQ(chat.FKindTypeNumber, TypUndefined);  // elements are not constructed from text
  EXPECT_EQ(chat.FContact, nullptr);
  ASSERT_NE(chat.FirstMessage(), nullptr);
  EXPECT_EQ(chat.FirstMessage()->FBody, "x");
  EXPECT_EQ(chat.FirstMessage()->FSender, nullptr);
  EXPECT_NE(Log().find(" - TChatList]"), std::string::npos);
}

TEST_F(ResultClassesTest, ChatWithoutMessagesHasNoFirstMessage) {
  const TChatList list(R"({"result":[{"id":"1"},{"id":"2","messages":[]}]})");
  ASSERT_EQ(list.FResult.size(), 2u);
  // An absent messages member and an empty array must give the same answer, a null pointer.
  for (const auto& chat : list.FResult) EXPECT_EQ(chat->FirstMessage(), nullptr);
}

TEST_F(ResultClassesTest, ConversionErrorsFailTheListOrSkipTheEnclosingObject) {
  struct Row {
    const char* what;
    const char* text;
    bool listFails;
  };
  // How far an error reaches depends on where it sits. A wrong type among a chat's own members or
  // in its messages empties the whole list, while one inside the contact object costs only that
  // contact: chat 1 stays, with a null FContact.
  const Row rows[] = {
      {"text field given an array inside a chat", R"({"result":[{"id":"1","msgs":["a"]}]})", true},
      {"string for the class-typed sender",
       R"({"result":[{"id":"1","messages":[{"body":"x","sender":"s"}]}]})", true},
      {"number for an array", R"({"result":[{"id":"1","messages":5}]})", true},
      {"string for the result array", R"({"result":"abc"})", true},
      {"array inside the contact object", R"({"result":[{"id":"1","contact":{"id":"c","pushname":["p"]}}]})",
       false},
  };
  for (const Row& row : rows) {
    const TChatList list(row.text);
    if (row.listFails) {
      EXPECT_TRUE(list.FResult.empty()) << row.what;
      EXPECT_TRUE(list.FJsonString.empty()) << row.what;
    } else {
      ASSERT_EQ(list.FResult.size(), 1u) << row.what;
      EXPECT_EQ(list.FResult[0]->FId, "1") << row.what;
      EXPECT_EQ(list.FResult[0]->FContact, nullptr) << row.what;
    }
  }
  EXPECT_NE(Log().find(" - ERROR TChatList]"), std::string::npos);
}

TEST_F(ResultClassesTest, MembersMappedBeforeAnErrorKeepTheirValues) {
  // The id and kind are mapped before the array in msgs stops the conversion, so isGroup is not
  // reached and stays false. The kind number is still derived from the "group" already stored,
  // while FJsonString is left empty.
  const TChatClass chat(R"({"id":"7","kind":"group","msgs":[1],"isGroup":true})");
  EXPECT_EQ(chat.FId, "7");
  EXPECT_EQ(chat.FKind, "group");
  EXPECT_FALSE(chat.FIsGroup);
  EXPECT_TRUE(chat.FJsonString.empty());
  EXPECT_EQ(chat.FKindTypeNumber, TypGroup);
}

TEST_F(ResultClassesTest, ScalarsConvertFromTextNumbersAndNull) {
  // Values bend to the field's type instead of failing: 12 becomes "12", "1.5" becomes 1.5,
  // unreadable "abc" becomes 0, and true in a numeric field becomes 1. The upper-case "CHAT" is
  // still recognised as a contact.
  const TChatClass chat(
      R"({"id":12,"t":"1.5","unreadCount":"abc","archive":"true","pin":true,"kind":"CHAT","contact":null})");
  EXPECT_EQ(chat.FId, "12");
  EXPECT_DOUBLE_EQ(static_cast<double>(chat.FT), 1.5);
  EXPECT_DOUBLE_EQ(static_cast<double>(chat.FUnreadCount), 0.0);
  EXPECT_TRUE(chat.FArchive);
  EXPECT_DOUBLE_EQ(static_cast<double>(chat.FPin), 1.0);
  EXPECT_EQ(chat.FKindTypeNumber, TypContact);
  EXPECT_EQ(chat.FContact, nullptr);          // null empties the object created in advance
  EXPECT_NE(chat.FLastReceivedKey, nullptr);  // created in advance, not named
}

TEST_F(ResultClassesTest, IntegerFieldsStayInRange) {
  // An int cannot hold 1e30, and casting such a double directly is undefined in C++, so the value
  // has to be clamped to the nearest limit, whether it comes as a number or as text.
  const TGetMeClass me(R"({"battery":1e30,"plugged":1,"phone":{"mcc":724},"status":null})");
  EXPECT_EQ(me.FBattery, std::numeric_limits<int>::max());
  EXPECT_TRUE(me.FPlugged);
  ASSERT_NE(me.Fphone, nullptr);
  EXPECT_EQ(me.Fphone->FMcc, "724");
  EXPECT_EQ(me.Fstatus, nullptr);
  EXPECT_EQ(TGetMeClass(R"({"battery":"-1e30"})").FBattery, std::numeric_limits<int>::min());
}

TEST_F(ResultClassesTest, ClassesWithTheirOwnPostProcessing) {
  // The number is what stands before the "@"; without one the result is empty, not the whole text.
  EXPECT_EQ(TResponseMyNumber(R"({"result":"5581900000000@c.us"})").FResult, "5581900000000");
  EXPECT_EQ(TResponseMyNumber(R"({"result":"5581900000000"})").FResult, "");

  EXPECT_EQ(TRetornoAllGroups(R"({"result":["a","b"]})").FNumbers, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(TRetornoAllGroupAdmins(R"({"result":[["x@c.us","y@c.us"]]})").FNumbers,
            (std::vector<std::string>{"x@c.us", "y@c.us"}));

  // This text is cut by position, not parsed: "QUJD" lies between 33 leading characters and the
  // closing two. Text too short for that gives an empty result.
  const std::string thumb = std::string(33, '#') + "QUJD" + "\"}";
  EXPECT_EQ(TResponseGetProfilePicThumb(thumb).FBase64, "QUJD");
  EXPECT_EQ(TResponseGetProfilePicThumb("short").FBase64, "");

  EXPECT_EQ(TReturnIncomingCall(R"({"result":"5581@c.us"})").FContact, "5581@c.us");
  EXPECT_EQ(TReturnIncomingCall("not json").FContact, "");

  const TPresenceClass presence(R"({"id":"p","chatstates":[{"teste":"a"},{"teste":"b"}]})");
  ASSERT_EQ(presence.FResult.size(), 2u);
  EXPECT_EQ(presence.FResult[1], presence.FChatstates[1]);
}

TEST_F(ResultClassesTest, QrCodeEnvelopeGivesTheDataTagAndTheImageText) {
  const TQrCodeClass qr(R"({"name":"getQrCode","result":{"AQrCode":"data:image/png;base64,AAAA"}})");
  EXPECT_TRUE(qr.HasTag(TQR_Data));
  EXPECT_FALSE(qr.HasTag(TQR_Http));
  ASSERT_NE(qr.FResult, nullptr);
  EXPECT_EQ(qr.FResult->FAQrCode, "data:image/png;base64,AAAA");
  EXPECT_EQ(qr.FTypeHeader, Th_GetQrCodeForm);
  // With an expected tag as second argument, content of another kind aborts the construction:
  // "data:x" is not the http form asked for.
  EXPECT_THROW(TQrCodeClass(R"({"name":"getQrCode","result":{"AQrCode":"data:x"}})", TQR_Http), EAbort);
}

TEST_F(ResultClassesTest, SerialisingNamesMembersAfterTheirFields) {
  TSenderClass sender(R"({"id":"s@c.us","isMyContact":true,"pushname":"Ana"})");
  const std::string json = sender.ToJsonString();
  // Searching for fragments keeps the check independent of member order and of whatever other
  // members are written.
  EXPECT_NE(json.find(R"("isMyContact":true)"), std::string::npos) << json;
  EXPECT_NE(json.find(R"("pushname":"Ana")"), std::string::npos) << json;
  const auto contacts = TClassAllGroupContacts::FromJsonString(R"({"result":"a,b"})");
  EXPECT_EQ(contacts->FResult, "a,b");
}

}  // namespace
}  // namespace tmx::test
