/*
 * Checks how typed phone numbers become chat ids and how numbers are laid out for display.
 * FormatIn returns the id, or throws when the text cannot be a number, and leaves its kind and
 * parts in the Last getters until the next call. The switches and those results belong to one
 * adjuster, so each test makes its own. The language of the error text is shared: a translator
 * changes it without being passed to the adjuster.
 */
#include "automation/RAzaverAdjustNumber.h"

#include <gtest/gtest.h>

#include "automation/RAzaverTranslator.h"
#include "platform/classes/Exception.h"

namespace tmx::test {
namespace {

TEST(FormatInTest, NumbersBecomeChatIdsAndChatIdsPassUnchanged) {
  const std::pair<const char*, const char*> cases[] = {
      {"8100000000", "558100000000@c.us"},
      {"81900000000", "5581900000000@c.us"},
      {"(81) 90000-0000", "5581900000000@c.us"},
      {"5581900000000", "5581900000000"},  // carries its country code
      {"558100000000@c.us", "558100000000@c.us"},
      {"5581900000000@c.us", "5581900000000@c.us"},
      {"120363012345678901@g.us", "120363012345678901@g.us"},
      // chat ids of 10 or 11 digits (Spanish, US) are not rewritten to a stranger
      {"34612345678@c.us", "34612345678@c.us"},
      {"1202555012@c.us", "1202555012@c.us"},
      // ten or eleven digits have no country code, whatever their first digits: area code 55
      {"55300000000", "5555300000000@c.us"},
      {"5599123456", "555599123456@c.us"},
  };
  for (const auto& [typed, expected] : cases) {
    // A new adjuster for each case, so LastAdjuste cannot hold the previous result.
    RAzaverAdjusteNumber adjust;
    EXPECT_EQ(adjust.FormatIn(typed), expected) << typed;
    EXPECT_EQ(adjust.LastAdjuste(), expected) << typed;
  }
}

TEST(FormatInTest, TooFewDigitsOrAnEmptyTextAreRefusedInTheCurrentLanguage) {
  RAzaverAdjusteNumber adjust;
  TTranslatorRAzaver translator;
  for (const char* typed : {"900000000", "", "abc"}) {
    try {
      adjust.FormatIn(typed);
      ADD_FAILURE() << typed;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Número inválido") << typed;
    }
  }
  // Without adjustment a short number passes as typed, but an empty text is still refused.
  adjust.SetAutoAdjust(false);
  EXPECT_THROW(adjust.FormatIn(""), Exception);
  EXPECT_EQ(adjust.FormatIn("81"), "81");
  translator.SetTranslator(TL_English);
  try {
    adjust.SetAutoAdjust(true);
    adjust.FormatIn("123");
    ADD_FAILURE();
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Invalid Number");
  }
  // The language would otherwise stay English for the tests that follow.
  translator.SetTranslator(TL_Portugues_BR);
}

TEST(FormatInTest, WithoutTheExtraDigitElevenDigitsPassUnchanged) {
  RAzaverAdjusteNumber adjust;
  adjust.SetAllowOneDigitMore(false);
  EXPECT_EQ(adjust.FormatIn("8100000000"), "558100000000@c.us");
  // Eleven digits are no longer rewritten, so neither the country code nor the suffix is added.
  EXPECT_EQ(adjust.FormatIn("81900000000"), "81900000000");
}

TEST(SetPhoneTest, RecordsKindAndParts) {
  RAzaverAdjusteNumber adjust;
  adjust.FormatIn("8130000000");
  EXPECT_EQ(adjust.LastType(), TypContact);
  EXPECT_EQ(adjust.LastDDI(), "55");
  EXPECT_EQ(adjust.LastDDD(), "81");
  EXPECT_EQ(adjust.LastNumber(), "30000000");
  EXPECT_GT(adjust.LastAdjustDt(), 0);
  // The group id follows a contact on the same adjuster, so the empty DDI shows that the earlier
  // 55 was cleared.
  adjust.FormatIn("1203@g.us");
  EXPECT_EQ(adjust.LastType(), TypGroup);
  EXPECT_EQ(adjust.LastDDI(), "");
}

TEST(FormatOutTest, DisplayForms) {
  RAzaverAdjusteNumber adjust;
  EXPECT_EQ(adjust.FormatOut("5581900000000"), "+55 (81) 9.0000-0000");
  EXPECT_EQ(adjust.FormatOut("558100000000"), "+55 (81) 0000-0000");
  // Missing digits are padded with blanks, four on each side of the dash.
  EXPECT_EQ(adjust.FormatOut("55"), "+55 ()     -    ");
}

}  // namespace
}  // namespace tmx::test
