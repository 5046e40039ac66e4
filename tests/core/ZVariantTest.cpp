/*
 * Checks the variant type itself: the Encode functions that build it, its translation to and from
 * the platform's Variant, and the reference-counted box that lets a value be used as an interface.
 * The translation is not symmetric, as some kinds come back as another kind and some become null,
 * so the tests state both directions separately. The box tests rely on the variant manager's
 * conversions and on TZCollection, which finds boxed values by content.
 */
#include "src/core/ZVariant.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "platform/classes/Variant.h"
#include "src/core/ZCollections.h"
#include "src/core/ZVariantManager.h"

namespace tmx {
namespace {

// An interface object that is not a boxed value, used where only identity matters or where a box
// must meet a foreign object.
class TThing : public RefCounted {};

// Each constructor sets the kind and the one slot that belongs to it. The string kinds have
// separate slots, so reading VUnicodeString of a vtString value gives an empty text, not a
// converted one.
TEST(TZVariantTest, ConstructorsFillOnlyTheirSlot) {
  EXPECT_EQ(NullVariant.VType, vtNull);
  EXPECT_EQ(EncodeNull().VType, vtNull);
  EXPECT_EQ(EncodeBoolean(true).VType, vtBoolean);
  EXPECT_TRUE(EncodeBoolean(true).VBoolean);
  EXPECT_EQ(EncodeInteger(-3).VInteger, -3);
  EXPECT_EQ(EncodeUInteger(3).VType, vtUInteger);
  EXPECT_EQ(EncodeFloat(1.5L).VFloat, 1.5L);
  EXPECT_EQ(EncodeString(u"s").VString, u"s");
  EXPECT_TRUE(EncodeString(u"s").VUnicodeString.empty());
  EXPECT_EQ(EncodeUnicodeString(u"w").VType, vtUnicodeString);
  EXPECT_EQ(EncodeAnsiString("a").VAnsiString, "a");
  EXPECT_EQ(EncodeUTF8String("u").VUTF8String, "u");
  EXPECT_EQ(EncodeRawByteString("r").VRawByteString, "r");
  EXPECT_EQ(EncodeBytes({1}).VBytes, TBytes{1});
  EXPECT_EQ(EncodeDateTime(2.5).VDateTime, 2.5);
  int x = 0;
  EXPECT_EQ(EncodePointer(&x).VPointer, &x);
  const char text[] = "ab";
  const TZVariant rec = EncodeCharRec(TZCharRec{2, text, 1252});
  // The record keeps the caller's address and does not copy the text, so the buffer has to outlive
  // the variant.
  EXPECT_EQ(rec.VCharRec.P, text);
  EXPECT_EQ(rec.VCharRec.Len, 2u);
  TZArray array;
  array.VArray = &x;
  EXPECT_EQ(EncodeArray(array).VArray.VArray, &x);
  const Ref<IInterface> thing = Ref<IInterface>::Adopt(new TThing);
  EXPECT_EQ(EncodeInterface(thing).VInterface.get(), thing.get());
  // Index 1 is the text for true, the same TRUE that a boolean converts to.
  EXPECT_STREQ(BoolStrsUpRaw[1], "TRUE");
}

TEST(EncodeVariantTest, KindsToPlatformVariants) {
  const Ref<IInterface> thing = Ref<IInterface>::Adopt(new TThing);
  int target = 0;
  // A signed integer becomes varInteger only strictly inside the 32-bit limits: 2147483646 fits,
  // but 2147483647 and -2147483647 already travel as text. Character records and arrays have no
  // platform form here and become null.
  const struct {
    TZVariant value;
    TVarType type;
  } cases[] = {
      {EncodeBoolean(true), varBoolean},
      {EncodeInteger(2147483646), varInteger},
      {EncodeInteger(-2147483646), varInteger},
      {EncodeInteger(2147483647), varUString},
      {EncodeInteger(-2147483647), varUString},
      {EncodeInteger(-2147483648LL), varUString},
      {EncodeUInteger(5), varUInt64},
      {EncodePointer(&target), varUInt64},
      {EncodeFloat(1.5L), varDouble},
      {EncodeBytes({1, 2}), static_cast<TVarType>(varArray | varByte)},
      {EncodeString(u"x"), varUString},
      {EncodeUnicodeString(u"x"), varUString},
      {EncodeAnsiString("x"), varString},
      {EncodeUTF8String("x"), varString},
      {EncodeRawByteString("x"), varString},
      {EncodeDateTime(3.25), varDate},
      {EncodeInterface(thing), varUnknown},
      {EncodeNull(), varNull},
      {EncodeCharRec(TZCharRec{}), varNull},
      {EncodeArray(TZArray{}), varNull},
  };
  for (const auto& c : cases) EXPECT_EQ(EncodeVariant(c.value).VarType(), c.type) << c.value.VType;
  // The value survives as decimal digits when it is too wide for varInteger.
  EXPECT_EQ(EncodeVariant(EncodeInteger(2147483647)).AsString(), "2147483647");
  EXPECT_EQ(EncodeVariant(EncodeInteger(-2147483646)).AsInteger(), -2147483646);
}

TEST(EncodeVariantTest, RoundTripsKeepWideValues) {
  // Two below 2 to the 64th, far above the signed maximum, so a detour through a signed integer or
  // a double would show.
  const std::uint64_t big = std::numeric_limits<std::uint64_t>::max() - 1;
  const TZVariant uintBack = DecodeVariant(EncodeVariant(EncodeUInteger(big)));
  EXPECT_EQ(uintBack.VType, vtUInteger);
  EXPECT_EQ(uintBack.VUInteger, big);
  int target = 0;
  const TZVariant pointerBack = DecodeVariant(EncodeVariant(EncodePointer(&target)));
  // A pointer does not come back as a pointer but as the unsigned number of its address;
  // GetAsPointer turns that number into the pointer again.
  EXPECT_EQ(pointerBack.VUInteger, reinterpret_cast<std::uintptr_t>(&target));
  EXPECT_EQ(SoftVarManager()->GetAsPointer(pointerBack), &target);
  const TZVariant text = DecodeVariant(EncodeVariant(EncodeUnicodeString(u"\u00E9t\u00E9")));
  EXPECT_EQ(text.VType, vtUnicodeString);
  EXPECT_EQ(text.VUnicodeString, u"\u00E9t\u00E9");
  const TZVariant bytes = DecodeVariant(Variant::FromRawString("\xC3\xA9"));
  EXPECT_EQ(bytes.VType, vtString);
  EXPECT_EQ(bytes.VString, u"\u00E9");
}

TEST(DecodeVariantTest, TypeCodesToKinds) {
  const Ref<IInterface> thing = Ref<IInterface>::Adopt(new TThing);
  // Both an empty and a null Variant become vtNull. So does a byte array, although EncodeVariant
  // can produce one, which means bytes do not survive a round trip.
  const struct {
    Variant value;
    TZVariantType kind;
  } cases[] = {
      {Variant(7), vtInteger},
      {Variant(7LL), vtInteger},
      {Variant(2.5), vtFloat},
      {Variant(Currency{15000}), vtFloat},
      {Variant::FromDateTime(1.0), vtDateTime},
      {Variant(std::string("x")), vtUnicodeString},
      {Variant::FromRawString("x"), vtString},
      {Variant(true), vtBoolean},
      {Variant::FromInterface(thing), vtInterface},
      {Variant(), vtNull},
      {Variant::Null(), vtNull},
      {Variant::FromBytes({1}), vtNull},
  };
  for (const auto& c : cases) EXPECT_EQ(DecodeVariant(c.value).VType, c.kind) << c.value.VarType();
  // Currency counts ten-thousandths, so 15000 stands for 1.5.
  EXPECT_EQ(DecodeVariant(Variant(Currency{15000})).VFloat, 1.5L);
}

TEST(DecodeVariantTest, Arrays) {
  // A Variant that is no array decodes to a list of one element.
  const TZVariantDynArray scalar = DecodeVariantArray(Variant(5));
  ASSERT_EQ(scalar.size(), 1u);
  EXPECT_EQ(scalar[0].VInteger, 5);
  // The source array starts at index 1, but the decoded list always starts at 0, so the lower
  // bound must be subtracted.
  const TZVariantDynArray items =
      DecodeVariantArray(Variant::FromArray({Variant(1), Variant(2), Variant(3)}, 1));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].VInteger, 1);
  EXPECT_EQ(items[2].VInteger, 3);
  const Variant encoded = EncodeVariantArray({EncodeInteger(4), EncodeString(u"b")});
  EXPECT_EQ(encoded.LowBound(), 0);
  EXPECT_EQ(encoded.HighBound(), 1);
  const TZVariantDynArray back = DecodeVariantArray(encoded);
  ASSERT_EQ(back.size(), 2u);
  // The element went in as vtString and is found in the other slot, because the platform's wide
  // string decodes to vtUnicodeString.
  EXPECT_EQ(back[1].VUnicodeString, u"b");
}

TEST(TZAnyValueTest, EqualityCloneAndGetters) {
  const Ref<TZAnyValue> one = TZAnyValue::CreateWithFloat(1.0L);
  // Boxes are equal by value, floats within a small tolerance: 1.0 matches 1.000001 but not 2. A
  // null reference or a foreign object is simply unequal and does not raise.
  EXPECT_TRUE(one->Equals(Ref<IInterface>(TZAnyValue::CreateWithFloat(1.000001L))));
  EXPECT_FALSE(one->Equals(Ref<IInterface>(TZAnyValue::CreateWithFloat(2))));
  EXPECT_FALSE(one->Equals(nullptr));
  EXPECT_FALSE(one->Equals(Ref<IInterface>::Adopt(new TThing)));
  EXPECT_TRUE(one->Equals(Ref<IInterface>(one)));
  EXPECT_EQ(one->ToString(), u"1");
  // The clone arrives as a general interface and must be asked for IZAnyValue; the assertion below
  // guards the call on the result.
  const Ref<IZAnyValue> clone = Supports<IZAnyValue>(one->Clone().get());
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->GetFloat(), 1.0L);
  EXPECT_TRUE(one->InstanceOf(IZComparable::IID));
  EXPECT_TRUE(one->InstanceOf(IZAnyValue::IID));
  // The getters convert through the same rules as the manager, so text 12 reads as a number, while
  // a boolean read as bytes raises below.
  EXPECT_EQ(TZAnyValue::CreateWithString(u"12")->GetInteger(), 12);
  EXPECT_EQ(TZAnyValue::CreateWithUnicodeString(u"12")->GetValue().VType, vtUnicodeString);
  EXPECT_TRUE(TZAnyValue::Create(NullVariant)->IsNull());
  try {
    TZAnyValue::CreateWithBoolean(true)->GetBytes();
    ADD_FAILURE();
  } catch (const EZVariantException& e) {
    EXPECT_EQ(e.Message(), "Types mismatch");
  }
}

TEST(TZAnyValueTest, TextKeysFindEachOtherInCollections) {
  Ref<TZCollection> col = MakeRef<TZCollection>();
  col->Add(Ref<IInterface>(TZAnyValue::CreateWithString(u"key")));
  col->Add(Ref<IInterface>(TZAnyValue::CreateWithString(u"other")));
  col->Add(Ref<IInterface>(TZAnyValue::CreateWithString(u"key")));
  // The searched box is a new object, so only comparison by content can find it. Of the two equal
  // entries at 0 and 2 the first is reported.
  EXPECT_EQ(col->IndexOf(Ref<IInterface>(TZAnyValue::CreateWithString(u"key"))), 0);
  EXPECT_EQ(col->IndexOf(Ref<IInterface>(TZAnyValue::CreateWithString(u"none"))), -1);
  const UnicodeString wide = col->ToString();
  // Copying unit by unit into chars keeps the text intact only because it is all ASCII.
  const std::string text(wide.begin(), wide.end());
  EXPECT_EQ(text, "[key,other,key]");
}

}  // namespace
}  // namespace tmx
