/*
 * Exercises the SQL throwables with their code, status and driver data, the reference-counted base
 * object's identity, text and interface answers, and the reader stream over UTF-16 text. Each test
 * builds its own objects, so no state passes from one to the next. Inside the stream tests the
 * order of calls matters, because each read or relative seek starts where the call before it
 * stopped.
 */
#include "src/core/ZClasses.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "src/core/ZCollections.h"

namespace tmx {
namespace {

// Casts each UTF-16 unit to one char, so it suits only ASCII text such as a class name and a
// hexadecimal address.
std::string Narrow(const UnicodeString& s) {
  return std::string(s.begin(), s.end());
}

TEST(EZSQLThrowableTest, ConstructorsSetCodeAndStatus) {
  const EZSQLException plain("x");
  const EZSQLException withCode(1045, "denied");
  const EZSQLException withStatus("42000", "syntax");
  const EZSQLWarning withBoth(7, "01000", "warn");
  // Holds references to the base type, so the table neither copies nor slices the exceptions. The
  // rows fix the defaults: a message alone gives code -1, while a status without a code gives 0.
  const struct {
    const EZSQLThrowable& e;
    std::string message;
    int code;
    std::string status;
  } cases[] = {
      {plain, "x", -1, ""},
      {withCode, "denied", 1045, ""},
      {withStatus, "syntax", 0, "42000"},
      {withBoth, "warn", 7, "01000"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.e.Message(), c.message);
    EXPECT_EQ(c.e.ErrorCode(), c.code);
    EXPECT_EQ(c.e.StatusCode(), c.status);
    EXPECT_EQ(c.e.SpecificData(), nullptr);
  }
  EXPECT_STREQ(plain.ClassName(), "EZSQLException");
  EXPECT_STREQ(withBoth.ClassName(), "EZSQLWarning");
}

// The smallest driver data: Clone returns a separate object with the same value, which is what a
// copied exception needs to outlive its source.
struct DriverDetails : TZExceptionSpecificData {
  explicit DriverDetails(int v) : value(v) {}
  std::unique_ptr<TZExceptionSpecificData> Clone() const override {
    return std::make_unique<DriverDetails>(value);
  }
  int value;
};

TEST(EZSQLThrowableTest, CloneCopiesStateAndClonesSpecificData) {
  auto original = std::make_unique<EZSQLException>(3, "HY000", "boom");
  // Copied before any driver data is attached, so the copy has to cope with a null pointer.
  EZSQLException bare(*original);
  EXPECT_EQ(bare.SpecificData(), nullptr);

  original->SetSpecificData(std::make_unique<DriverDetails>(42));
  EZSQLException clone(*original);
  ASSERT_NE(clone.SpecificData(), nullptr);
  EXPECT_NE(clone.SpecificData(), original->SpecificData());
  original.reset();  // the clone keeps its own copy
  EXPECT_EQ(clone.Message(), "boom");
  EXPECT_EQ(clone.ErrorCode(), 3);
  EXPECT_EQ(clone.StatusCode(), "HY000");
  EXPECT_EQ(static_cast<DriverDetails*>(clone.SpecificData())->value, 42);
}

TEST(EZSQLThrowableTest, UTF16TextIsKeptAsUTF8) {
  // U+00E9 is one UTF-16 unit but two bytes in UTF-8, C3 A9, so the message grows by a byte when
  // it is stored.
  const EZSQLException e(1062, u"23000", u"Duplicate entry '\u00E9'");
  EXPECT_EQ(e.Message(), "Duplicate entry '\xC3\xA9'");
  EXPECT_EQ(e.StatusCode(), "23000");
  EXPECT_EQ(e.ErrorCode(), 1062);
  EXPECT_EQ(EZSQLException(u"x").ErrorCode(), -1);
  EXPECT_EQ(EZSQLException(u"42000", u"x").ErrorCode(), 0);
}

TEST(EZSQLThrowableTest, CaughtAsPlatformException) {
  try {
    throw EZSQLException("Cannot connect to SQL server");
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Cannot connect to SQL server");
  }
}

class TPlainObject : public TZAbstractObject {};

TEST(TZAbstractObjectTest, EqualsIsIdentity) {
  const Ref<TPlainObject> a = MakeRef<TPlainObject>();
  const Ref<TPlainObject> b = MakeRef<TPlainObject>();
  EXPECT_FALSE(a->Equals(nullptr));
  EXPECT_FALSE(a->Equals(b));
  EXPECT_TRUE(a->Equals(a));
  // Wraps the same object in a second reference of another interface type: equality is about the
  // object, not the reference that holds it.
  EXPECT_TRUE(a->Equals(Ref<IZObject>(a.get())));
  EXPECT_NE(a->GetHashCode(), b->GetHashCode());
}

TEST(TZAbstractObjectTest, ToStringIsClassNameAndAddress) {
  const Ref<TPlainObject> a = MakeRef<TPlainObject>();
  const std::string text = Narrow(a->ToString());
  EXPECT_EQ(text.rfind("TPlainObject <", 0), 0u) << text;
  // Fifteen fixed characters plus two hex digits per address byte, 31 in all with 8-byte pointers.
  // The address is therefore padded with zeros, and its digits are upper case.
  EXPECT_EQ(text.size(), std::string("TPlainObject <>").size() + 2 * sizeof(void*));
  EXPECT_EQ(text.back(), '>');
  const std::string address = text.substr(14, 2 * sizeof(void*));
  EXPECT_EQ(address.find_first_not_of("0123456789ABCDEF"), std::string::npos) << address;
}

TEST(TZAbstractObjectTest, CloneIsRefused) {
  const Ref<TPlainObject> a = MakeRef<TPlainObject>();
  try {
    a->Clone();
    FAIL() << "Clone must raise";
  } catch (const EZSQLThrowable&) {
    FAIL() << "a plain exception is expected";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Clonning is not supported by this class");
  }
}

TEST(TZAbstractObjectTest, InstanceOfAnswersImplementedInterfaces) {
  const Ref<TPlainObject> plain = MakeRef<TPlainObject>();
  EXPECT_TRUE(plain->InstanceOf(IZObject::IID));
  EXPECT_TRUE(plain->InstanceOf(IID_IInterface));
  EXPECT_FALSE(plain->InstanceOf(IZCollection::IID));
  const Ref<IZCollection> col = MakeRef<TZCollection>();
  EXPECT_TRUE(col->InstanceOf(IZCollection::IID));
  EXPECT_TRUE(col->InstanceOf(IZClonnable::IID));
  EXPECT_FALSE(col->InstanceOf(IZHashMap::IID));
}

TEST(TZCharReaderStreamTest, ReadsOneCharacterPerTwoBytes) {
  const UnicodeString text = u"ab";
  TZCharReaderStream stream;
  stream.SetBuffer(text);
  char16_t c = 0;
  // Only a count of exactly 2 is served: 1 is less than a character, and 4 returns 0 even though
  // four bytes are there.
  EXPECT_EQ(stream.Read(&c, 1), 0);
  EXPECT_EQ(stream.Read(&c, 4), 0);
  EXPECT_EQ(stream.Read(&c, 2), 2);
  EXPECT_EQ(c, u'a');
  EXPECT_EQ(stream.Read(&c, 2), 2);
  EXPECT_EQ(c, u'b');
  EXPECT_EQ(stream.Read(&c, 2), 0);
  stream.Seek(-2, soCurrent);  // push back one character
  EXPECT_EQ(stream.Read(&c, 2), 2);
  EXPECT_EQ(c, u'b');
  // An offset of 0 from the end lands on the last character, not behind it, so the next read still
  // yields 'b'.
  stream.Seek(0, soEnd);  // the last character
  EXPECT_EQ(stream.Read(&c, 2), 2);
  EXPECT_EQ(c, u'b');
  EXPECT_EQ(stream.Size(), 4);
  EXPECT_EQ(stream.Position(), 4);
  // Offsets count bytes, so 2 is the start of the second character.
  stream.Seek(2, soBeginning);
  EXPECT_EQ(stream.Read(&c, 2), 2);
  EXPECT_EQ(c, u'b');
}

TEST(TZCharReaderStreamTest, EmptyTextAndOutOfRangeSeeks) {
  const UnicodeString empty;
  TZCharReaderStream stream;
  stream.SetBuffer(empty);
  char16_t c = 0;
  EXPECT_EQ(stream.Read(&c, 2), 0);
  const UnicodeString text = u"xy";
  stream.SetBuffer(text);
  // A seek before the start stops at the first character; the one past the end below leaves
  // nothing to read.
  stream.Seek(-100, soCurrent);
  EXPECT_EQ(stream.Read(&c, 2), 2);
  EXPECT_EQ(c, u'x');
  stream.Seek(100, soCurrent);
  EXPECT_EQ(stream.Read(&c, 2), 0);
  EXPECT_THROW(stream.Write(&c, 2), Exception);
}

}  // namespace
}  // namespace tmx
