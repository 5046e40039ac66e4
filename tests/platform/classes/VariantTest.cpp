/*
 * Checks a value type that carries its kind at run time: type codes, conversions, arrays, counted
 * interfaces and equality. The larger tests are tables of cases run by one loop, with a type name
 * or expected message to identify a failing row. A conversion either yields the value or throws
 * EConvertError with a text naming the source and target types. The tests share no state, so a new
 * case can be added to a table without touching the others.
 */
#include "platform/classes/Variant.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "platform/classes/DateUtils.h"

namespace tmx {
namespace {

TEST(VariantTest, KindsCarryTheirTypeCodes) {
  // The C++ type of the argument decides the kind: 7 becomes Integer, but 7u becomes Int64,
  // because a signed 32-bit value cannot hold the upper half of the unsigned range. Array codes
  // combine varArray with the code of the element type.
  struct Case {
    Variant value;
    TVarType type;
    const char* name;
  } cases[] = {
      {Variant(), varEmpty, "Empty"},
      {Variant::Null(), varNull, "Null"},
      {Variant(true), varBoolean, "Boolean"},
      {Variant(7), varInteger, "Integer"},
      {Variant(std::int64_t{7}), varInt64, "Int64"},
      {Variant(7LL), varInt64, "Int64"},
      {Variant(7u), varInt64, "Int64"},
      {Variant(std::uint64_t{7}), varUInt64, "UInt64"},
      {Variant(1.5), varDouble, "Double"},
      {Variant(Currency::FromScaled(15000)), varCurrency, "Currency"},
      {Variant::FromDateTime(45531.5), varDate, "Date"},
      {Variant("texto"), varUString, "UnicodeString"},
      {Variant(std::string("texto")), varUString, "UnicodeString"},
      {Variant::FromRawString("\xE7"), varString, "String"},
      {Variant::FromBytes({1, 2}), varArray | varByte, "Array Byte"},
      {Variant::FromArray({Variant(1)}), varArray | varVariant, "Array Variant"},
      {Variant::FromInterface(nullptr), varUnknown, "Unknown"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.value.VarType(), c.type) << c.name;
    EXPECT_EQ(VarTypeAsText(c.value.VarType()), c.name);
  }
  EXPECT_TRUE(Variant().IsEmpty());
  EXPECT_TRUE(Variant::Null().IsNull());
  // An array without elements is still an array, not an empty variant.
  EXPECT_TRUE(Variant::FromBytes({}).IsArray());
  EXPECT_FALSE(Variant(1).IsArray());
}

TEST(VariantTest, NumericConversions) {
  // An empty variant converts to zero, whereas Null refuses the same conversion in the next test.
  EXPECT_EQ(Variant().AsInteger(), 0);
  EXPECT_EQ(Variant(true).AsInteger(), 1);
  EXPECT_EQ(Variant(2.5).AsInteger(), 2);  // half to even
  EXPECT_EQ(Variant(3.5).AsInteger(), 4);
  EXPECT_EQ(Variant(-2.6).AsInt64(), -3);
  EXPECT_EQ(Variant(" 42 ").AsInteger(), 42);
  EXPECT_EQ(Variant("-7").AsInt64(), -7);
  // Text may use either a comma or a point as the decimal separator.
  EXPECT_EQ(Variant("1,5").AsDouble(), 1.5);
  EXPECT_EQ(Variant("2.25").AsDouble(), 2.25);
  // The text is read as a number first and then rounded half to even, so "1.5" gives 2 instead of
  // being refused.
  EXPECT_EQ(Variant("1.5").AsInteger(), 2);
  // Currency holds ten-thousandths in an integer: 12345 stands for 1.2345, and the 25000 below is
  // 2.5, which rounds to the even 2.
  EXPECT_EQ(Variant(Currency::FromScaled(12345)).AsDouble(), 1.2345);
  EXPECT_EQ(Variant(Currency::FromScaled(25000)).AsInteger(), 2);
  EXPECT_EQ(Variant(7).AsCurrency().Scaled, 70000);
  // 0.1 has no exact binary form, so the scaled amount must be rounded to the nearest
  // ten-thousandth to give exactly 1000.
  EXPECT_EQ(Variant(0.1).AsCurrency().Scaled, 1000);
  // The largest unsigned value fits neither a signed 64-bit integer nor a double exactly, so it
  // must be parsed as unsigned.
  EXPECT_EQ(Variant("18446744073709551615").AsUInt64(), std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(Variant(std::numeric_limits<std::uint64_t>::max()).AsUInt64(),
            std::numeric_limits<std::uint64_t>::max());
  EXPECT_EQ(Variant(std::int64_t{1} << 40).AsUInt64(), std::uint64_t{1} << 40);
  EXPECT_EQ(Variant::FromDateTime(45531.75).AsDouble(), 45531.75);
  EXPECT_TRUE(Variant(2).AsBoolean());
  EXPECT_FALSE(Variant(0.0).AsBoolean());
  EXPECT_TRUE(Variant("TRUE").AsBoolean());
  EXPECT_FALSE(Variant("false").AsBoolean());
  EXPECT_TRUE(Variant("1").AsBoolean());
}

TEST(VariantTest, ImpossibleConversionsRaiseWithBothTypeNames) {
  // Pairs a value with the conversion it must refuse. The numeric rows leave the target's range:
  // 5000000000 exceeds 32 bits, and 2 to the power 62 would overflow once multiplied by 10000 for
  // Currency. Other rows use a day that does not exist, an element of 300 that no byte can hold,
  // and numbers with two signs.
  struct Case {
    Variant value;
    std::function<void(const Variant&)> convert;
    const char* message;
  } cases[] = {
      {Variant::Null(), [](const Variant& v) { v.AsInteger(); },
       "Could not convert variant of type (Null) into type (Integer)"},
      {Variant::Null(), [](const Variant& v) { v.AsString(); },
       "Could not convert variant of type (Null) into type (UnicodeString)"},
      {Variant("abc"), [](const Variant& v) { v.AsDouble(); },
       "Could not convert variant of type (UnicodeString) into type (Double)"},
      {Variant("abc"), [](const Variant& v) { v.AsBoolean(); },
       "Could not convert variant of type (UnicodeString) into type (Boolean)"},
      {Variant(std::int64_t{5000000000}), [](const Variant& v) { v.AsInteger(); },
       "Could not convert variant of type (Int64) into type (Integer)"},
      {Variant(-1), [](const Variant& v) { v.AsUInt64(); },
       "Could not convert variant of type (Integer) into type (UInt64)"},
      {Variant(std::numeric_limits<std::uint64_t>::max()), [](const Variant& v) { v.AsInt64(); },
       "Could not convert variant of type (UInt64) into type (Int64)"},
      {Variant(1e300), [](const Variant& v) { v.AsInt64(); },
       "Could not convert variant of type (Double) into type (Int64)"},
      {Variant(1e300), [](const Variant& v) { v.AsCurrency(); },
       "Could not convert variant of type (Double) into type (Currency)"},
      {Variant(std::int64_t{1} << 62), [](const Variant& v) { v.AsCurrency(); },
       "Could not convert variant of type (Int64) into type (Currency)"},
      {Variant::FromBytes({1}), [](const Variant& v) { v.AsString(); },
       "Could not convert variant of type (Array Byte) into type (UnicodeString)"},
      {Variant(1), [](const Variant& v) { v.AsBytes(); },
       "Could not convert variant of type (Integer) into type (Array Byte)"},
      {Variant(true), [](const Variant& v) { v.AsDateTime(); },
       "Could not convert variant of type (Boolean) into type (Date)"},
      {Variant("31/02/2024"), [](const Variant& v) { v.AsDateTime(); },
       "Could not convert variant of type (UnicodeString) into type (Date)"},
      {Variant("x"), [](const Variant& v) { v.AsInterface(); },
       "Could not convert variant of type (UnicodeString) into type (Unknown)"},
      {Variant::FromArray({Variant(300)}), [](const Variant& v) { v.AsBytes(); },
       "Could not convert variant of type (Array Variant) into type (Array Byte)"},
      {Variant("+-5"), [](const Variant& v) { v.AsInteger(); },
       "Could not convert variant of type (UnicodeString) into type (Integer)"},
      {Variant("+-1.5"), [](const Variant& v) { v.AsDouble(); },
       "Could not convert variant of type (UnicodeString) into type (Double)"},
  };
  for (const auto& c : cases) {
    try {
      c.convert(c.value);
      // Records the failure without leaving the test, so the remaining cases still run.
      ADD_FAILURE() << "no error for: " << c.message;
    } catch (const EConvertError& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

TEST(VariantTest, TextConversions) {
  EXPECT_EQ(Variant().AsString(), "");
  EXPECT_EQ(Variant(true).AsString(), "True");
  EXPECT_EQ(Variant(-12).AsString(), "-12");
  EXPECT_EQ(Variant(std::numeric_limits<std::uint64_t>::max()).AsString(), "18446744073709551615");
  EXPECT_EQ(Variant(0.1).AsString(), "0.1");
  EXPECT_EQ(Variant(Currency::FromScaled(-15000)).AsString(), "-1.5");
  // The lowest 64-bit integer has no positive counterpart, so text made by negating the amount
  // first would overflow here.
  EXPECT_EQ(Variant(Currency::FromScaled(std::numeric_limits<std::int64_t>::min())).AsString(),
            "-922337203685477.5808");
  // The zeros after the point carry the magnitude: 7 ten-thousandths is 0.0007, while trailing
  // zeros are dropped, as in -1.5 above.
  EXPECT_EQ(Variant(Currency::FromScaled(7)).AsString(), "0.0007");
  EXPECT_EQ(Variant::FromDateTime(EncodeDateTime(2024, 8, 27, 13, 5, 9, 0)).AsString(),
            "27/08/2024 13:05:09");
  EXPECT_EQ(Variant::FromRawString("\xE7\xE3").AsString(), "\xE7\xE3");  // bytes as given
  EXPECT_DOUBLE_EQ(Variant("27/08/2024 13:05:09").AsDateTime(), EncodeDateTime(2024, 8, 27, 13, 5, 9, 0));
}

TEST(VariantTest, BytesAndArrays) {
  const Variant bytes = Variant::FromBytes({0, 255, 7});
  EXPECT_EQ(bytes.AsBytes(), (std::vector<std::uint8_t>{0, 255, 7}));
  EXPECT_EQ(bytes.LowBound(), 0);
  EXPECT_EQ(bytes.HighBound(), 2);
  EXPECT_EQ(bytes.Element(1).AsInteger(), 255);
  EXPECT_TRUE(Variant().AsBytes().empty());

  // The second argument sets the lowest index, so three elements occupy 1 to 3, and both 0 and 4
  // are out of range.
  const Variant array = Variant::FromArray({Variant(1), Variant("b"), Variant::Null()}, 1);
  EXPECT_EQ(array.LowBound(), 1);
  EXPECT_EQ(array.HighBound(), 3);
  EXPECT_EQ(array.Element(2).AsString(), "b");
  EXPECT_TRUE(array.Element(3).IsNull());
  EXPECT_THROW(array.Element(0), EConvertError);
  EXPECT_THROW(array.Element(4), EConvertError);
  EXPECT_EQ(array.Elements().size(), 3u);
  EXPECT_THROW(Variant(1).LowBound(), EConvertError);
  // With the default low bound of 0 and no elements, the high bound is one below it. A loop from
  // low to high then runs zero times.
  EXPECT_EQ(Variant::FromArray({}).HighBound(), -1);
  // Each element is converted to a byte, so the whole number 2.0 is accepted where 300 was refused
  // above.
  EXPECT_EQ(Variant::FromArray({Variant(1), Variant(2.0)}).AsBytes(), (std::vector<std::uint8_t>{1, 2}));

  // Copies are independent.
  Variant copy = array;
  copy = Variant(5);
  EXPECT_EQ(array.Element(1).AsInteger(), 1);
}

class Counted : public RefCounted {};

TEST(VariantTest, InterfacesAreCounted) {
  auto object = MakeRef<Counted>();
  {
    const Variant v = Variant::FromInterface(object);
    EXPECT_EQ(object->RefCount(), 2);
    const Variant copy = v;
    // The original reference and the two variants hold one count each. Both variants release
    // theirs when the block ends, leaving 1.
    EXPECT_EQ(object->RefCount(), 3);
    EXPECT_EQ(copy.AsInterface().get(), static_cast<IInterface*>(object.get()));
  }
  EXPECT_EQ(object->RefCount(), 1);
  EXPECT_EQ(Variant().AsInterface(), nullptr);
}

TEST(VariantTest, Equality) {
  // Numbers of different kinds compare by value, but text does not equal a number and true does
  // not equal 1. Two rows catch careless conversion: 9007199254740993 would round to
  // 9007199254740992 as a double, and the largest unsigned value has the same bits as -1. Arrays
  // must agree in their bounds as well as their elements.
  struct Case {
    Variant a, b;
    bool equal;
  } cases[] = {
      {Variant(), Variant(), true},
      {Variant::Null(), Variant::Null(), true},
      {Variant(), Variant::Null(), false},
      {Variant::Null(), Variant(0), false},
      {Variant(), Variant(""), false},
      {Variant(1), Variant(std::int64_t{1}), true},
      {Variant(1), Variant(1.0), true},
      {Variant(1), Variant(1.5), false},
      {Variant(Currency::FromScaled(15000)), Variant(1.5), true},
      {Variant(Currency::FromScaled(15000)), Variant(Currency::FromScaled(15000)), true},
      {Variant(std::numeric_limits<std::uint64_t>::max()), Variant(-1), false},
      {Variant(std::int64_t{9007199254740993}), Variant(9007199254740992.0), false},
      {Variant::FromDateTime(2.5), Variant(2.5), true},
      {Variant("a"), Variant("a"), true},
      {Variant("a"), Variant("A"), false},
      {Variant("1"), Variant(1), false},
      {Variant("x"), Variant::FromRawString("x"), true},
      {Variant(true), Variant(true), true},
      {Variant(true), Variant(1), false},
      {Variant::FromBytes({1, 2}), Variant::FromBytes({1, 2}), true},
      {Variant::FromBytes({1, 2}), Variant::FromBytes({1}), false},
      {Variant::FromArray({Variant(1), Variant("x")}), Variant::FromArray({Variant(1.0), Variant("x")}),
       true},
      {Variant::FromArray({Variant(1)}, 0), Variant::FromArray({Variant(1)}, 1), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal) << VarTypeAsText(c.a.VarType()) << " vs " << VarTypeAsText(c.b.VarType());
    // The comparison is repeated with the operands swapped, since the two sides may be of
    // different kinds and the answer must not depend on their order.
    EXPECT_EQ(c.b == c.a, c.equal);
    EXPECT_EQ(c.a != c.b, !c.equal);
  }
}

}  // namespace
}  // namespace tmx
