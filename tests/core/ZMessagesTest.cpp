/*
 * Pins down the message texts: the table is checked for its size, its first and last entries,
 * unique names and plain ASCII content, and selected constants are compared character by
 * character. Some messages are also run through snprintf, because they are patterns whose
 * placeholders have to fit the arguments in type and order.
 */
#include "src/core/ZMessages.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

namespace tmx {
namespace {

// The pattern may take one string argument and no more. Results over 511 characters are cut by
// snprintf, and the return value is a copy, so it outlives the local buffer.
std::string FormatText(const char* pattern, const char* arg) {
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, pattern, arg);
  return buffer;
}

TEST(ZMessagesTest, TableHoldsEveryMessageOnceInDeclarationOrder) {
  const auto table = MessageTable();
  // ASSERT is needed because front() and back() require a table that is not empty. Adding or
  // removing a message means changing this count.
  ASSERT_EQ(table.size(), 143u);
  EXPECT_STREQ(table.front().Name, "SSQLError1");
  EXPECT_STREQ(table.back().Name, "SRowBufferWidthExceeded");
  std::set<std::string> names;
  for (const auto& entry : table) {
    // insert reports false in second when the name is already present, so a duplicate fails under
    // its own name.
    EXPECT_TRUE(names.insert(entry.Name).second) << entry.Name;
    EXPECT_NE(std::string(entry.Text), "") << entry.Name;
    // The cast matters where char is signed: a byte such as 0xE9 would be negative there and pass
    // the comparison.
    for (const char* p = entry.Text; *p; ++p) EXPECT_LT(static_cast<unsigned char>(*p), 0x80) << entry.Name;
  }
  EXPECT_EQ(MessageCodePage, 20127);
}

TEST(ZMessagesTest, SampleTextsAreExact) {
  const struct {
    const char* actual;
    const char* expected;
  } cases[] = {
      {SSQLError1, "SQL Error: %s"},
      {SDriverWasNotFound, "Requested database driver was not found"},
      {SClonningIsNotSupported, "Clonning is not supported by this class"},
      {SImmutableOpIsNotAllowed, "The operation is not allowed on not changeable collections"},
      {SVariableWasNotFound, "Variable \"%s\" was not found"},
      {SSyntaxErrorNear, "Syntax error near \"%s\""},
      {SRightBraceExpected, ") expected"},
      {SParametersError, "%d parameters were expected but %d were found"},
      {SIncorrectToken, "Incorrect token followed by \":\""},
      {SErrorConvertionField, "Conversion error for field \"%s\" to SQLType \"%s\""},
      {SFormTest, "Tramontix SQL Editor Test"},
      {SButtonCheck, "C&heck"},
      {SLoginPromptFailure,
       "Can not find default login prompt dialog. Please install a login dialog hook in your main program."},
      {SFieldReadOnly, "Readonly field can't be assigned a value: %s"},
      {SInvalidUpdateCount, "%d record(s) updated. Only one record should have been updated."},
      {SRowBufferWidthExceeded, "Row buffer width exceeded. Try using fewer or longer columns in SQL query."},
  };
  // STREQ compares the characters; EXPECT_EQ on two char pointers would compare addresses.
  for (const auto& c : cases) EXPECT_STREQ(c.actual, c.expected);
}

TEST(ZMessagesTest, LibraryNotFoundKeepsLineFeedBeforeCarriageReturn) {
  EXPECT_EQ(FormatText(SLibraryNotFound, "libmariadb.so.3"),
            "None of the dynamic libraries can be found or is not loadable: libmariadb.so.3 !\n\r"
            "Use TZConnection.LibraryLocation if the location is invalid.");
}

TEST(ZMessagesTest, ParametersErrorTakesExpectedThenFound) {
  char buffer[128];
  // Both placeholders are %d and are filled by position, so swapped arguments would still compile
  // and print a wrong sentence.
  std::snprintf(buffer, sizeof buffer, SParametersError, 2, 3);
  EXPECT_STREQ(buffer, "2 parameters were expected but 3 were found");
}

}  // namespace
}  // namespace tmx
