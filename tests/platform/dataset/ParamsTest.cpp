// Parameters and the native value formats of the dataset framework.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/classes/DateUtils.h"
#include "platform/dataset/DatabaseError.h"
#include "platform/dataset/NativeValues.h"
#include "platform/dataset/Params.h"

namespace tmx {
namespace {

// Checks how parameters are found by name, take on a type and load their values, and that the
// native date-time, currency and text conversions survive a round trip. Each test builds its own
// parameters or values, so the order of the tests does not matter.
TEST(ParamsTest, ParamByNameIgnoresCaseAndRaisesForAMissingName) {
  TParams params;
  params.CreateParam(ftUnknown, "Phone", ptInput);
  params.ParamByName("phone").SetAsString("5581");
  EXPECT_EQ(params[0].AsString(), "5581");
  EXPECT_EQ(params[0].DataType(), ftString);
  try {
    params.ParamByName("nope");
    FAIL();
  } catch (const EDatabaseError& e) {
    EXPECT_STREQ(e.what(), "Parameter 'nope' not found");
  }
}

// Names match without regard to case, so "A" receives both the value and the integer type of "a",
// while "b" has no source and stays null.
TEST(ParamsTest, AssignValuesKeepsValuesOfSurvivingNames) {
  TParams old, fresh;
  old.CreateParam(ftUnknown, "a", ptUnknown).SetAsInteger(1);
  old.CreateParam(ftUnknown, "gone", ptUnknown).SetAsInteger(2);
  fresh.CreateParam(ftUnknown, "A", ptUnknown);
  fresh.CreateParam(ftUnknown, "b", ptUnknown);
  fresh.AssignValues(old);
  EXPECT_EQ(fresh[0].AsInteger(), 1);
  EXPECT_EQ(fresh[0].DataType(), ftInteger);
  EXPECT_TRUE(fresh[1].IsNull());
}

TEST(ParamsTest, LoadFromFileGivesALargeObjectOfTheWholeFile) {
  const std::string path = testing::TempDir() + "param_blob.bin";
  {
    std::ofstream out(path, std::ios::binary);
    // The length is given explicitly because the data starts with a NUL, which would end a plain C
    // string at once.
    out.write("\x00\x01\xFFpng", 6);
  }
  TParams params;
  TParam& p = params.CreateParam(ftUnknown, "img", ptInput);
  p.LoadFromFile(path, ftBlob);
  EXPECT_EQ(p.DataType(), ftBlob);
  EXPECT_EQ(p.AsBytes(), (TBytes{0, 1, 0xFF, 'p', 'n', 'g'}));
  std::remove(path.c_str());
  // The file is gone by now, so loading it again must raise.
  EXPECT_THROW(p.LoadFromFile(path, ftBlob), Exception);
}

TEST(ParamsTest, SetValueOfAnUntypedParamTakesTheValuesKind) {
  TParams params;
  TParam& p = params.CreateParam(ftUnknown, "x", ptInput);
  p.SetValue(Variant(42));
  EXPECT_EQ(p.DataType(), ftInteger);
  p.SetValue(Variant(std::string("7")));  // a typed parameter keeps its type
  EXPECT_EQ(p.DataType(), ftInteger);
  EXPECT_EQ(p.AsInteger(), 7);
  p.SetValue(Variant::Null());
  EXPECT_TRUE(p.IsNull());
}

TEST(NativeValuesTest, TimeStampsRoundTripDatesTimesAndNegativeDays) {
  for (TDateTime value : {0.0, EncodeDateTime(2024, 2, 29, 23, 59, 59, 999), EncodeDate(1, 1, 1), -1.25}) {
    const TTimeStamp ts = DateTimeToTimeStamp(value);
    // The tolerance of 1e-9 day is about 0.09 ms, so an error of a whole millisecond fails.
    EXPECT_NEAR(TimeStampToDateTime(ts), value, 1e-9) << value;
    EXPECT_NEAR(TimeStampToDateTime(MSecsToTimeStamp(TimeStampToMSecs(ts))), value, 1e-9) << value;
  }
  EXPECT_EQ(DateTimeToTimeStamp(0).Date, 693594);
  EXPECT_EQ(DateTimeToTimeStamp(0.5).Time, 43200000);
}

TEST(NativeValuesTest, BcdRecordsCarryCurrencyBothWays) {
  // Scaled counts ten-thousandths: 15000 is 1.5. Zero, a negative and a large amount must return
  // exactly.
  for (std::int64_t scaled : {0LL, 15000LL, -123456789LL, 922337203685477LL}) {
    EXPECT_EQ(BCDToCurr(CurrToBCD(Currency::FromScaled(scaled))).Scaled, scaled);
  }
}

TEST(NativeValuesTest, Utf8AndUtf16ConvertEveryPlane) {
  const std::string text = "a\xC3\xA7\xE2\x82\xAC\xF0\x9F\x98\x80";  // a ç € 😀
  const std::u16string wide = Utf8ToUtf16(text);
  // The first three characters take one UTF-16 unit each and the last a surrogate pair: 3 + 2 = 5,
  // from 10 bytes of UTF-8.
  EXPECT_EQ(wide.size(), 5u);
  EXPECT_EQ(Utf16ToUtf8(wide), text);
}

}  // namespace
}  // namespace tmx
