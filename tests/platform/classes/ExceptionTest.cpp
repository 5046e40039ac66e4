#include "platform/classes/Exception.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tmx {
namespace {

TEST(ExceptionTest, MessagesAndClassNames) {
  struct Case {
    std::function<void()> raise;
    const char* message;
    const char* className;
  } cases[] = {
      {[] { throw Exception("Falha na conexão"); }, "Falha na conexão", "Exception"},
      {[] { throw EAbort(); }, "Operation aborted", "EAbort"},
      {[] { throw EAbort("stop"); }, "stop", "EAbort"},
      {[] { throw EDivByZero(); }, "Division by zero", "EDivByZero"},
      {[] { throw EIntOverflow(); }, "Integer overflow", "EIntOverflow"},
      {[] { throw EIntError("int"); }, "int", "EIntError"},
      {[] { throw EConvertError("'x' is not a valid integer value"); }, "'x' is not a valid integer value",
       "EConvertError"},
  };
  for (const auto& c : cases) {
    // Every one is caught as std::exception and as Exception, with its own class name.
    try {
      c.raise();
      ADD_FAILURE() << "nothing raised";
    } catch (const std::exception& e) {
      EXPECT_STREQ(e.what(), c.message);
      const auto* ours = dynamic_cast<const Exception*>(&e);
      ASSERT_NE(ours, nullptr);
      EXPECT_EQ(ours->Message(), c.message);
      EXPECT_STREQ(ours->ClassName(), c.className);
    }
  }
}

TEST(ExceptionTest, HierarchyLetsHandlersPickTheSilentAbort) {
  auto handle = [](const std::function<void()>& work) -> std::string {
    try {
      work();
    } catch (const EAbort&) {
      return "";  // silent
    } catch (const EIntError& e) {
      return std::string("int: ") + e.what();
    } catch (const Exception& e) {
      return e.Message();
    }
    return "ok";
  };
  EXPECT_EQ(handle([] { throw EAbort(); }), "");
  EXPECT_EQ(handle([] { throw EDivByZero(); }), "int: Division by zero");
  EXPECT_EQ(handle([] { throw EIntOverflow(); }), "int: Integer overflow");
  EXPECT_EQ(handle([] { throw EConvertError("bad"); }), "bad");
  EXPECT_EQ(handle([] {}), "ok");
}

TEST(ExceptionTest, MessageCanBeChangedAndSurvivesCopies) {
  std::unique_ptr<Exception> stored;
  try {
    EConvertError e("first");
    e.SetMessage("second");
    throw e;
  } catch (const EConvertError& e) {
    stored = std::make_unique<EConvertError>(e);
  }
  EXPECT_STREQ(stored->what(), "second");
  EXPECT_STREQ(stored->ClassName(), "EConvertError");
}

}  // namespace
}  // namespace tmx
