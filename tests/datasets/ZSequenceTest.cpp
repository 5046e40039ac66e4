// The sequence component over the fake driver's in-memory sequence: values,
// expressions, renaming, the connection closing or going away, and the error
// raised where no sequence can be reached.
#include "datasets/ZSequence.h"

#include <gtest/gtest.h>

#include "datasets/ZDatasetUtils.h"
#include "tests/datasets/DatasetsFixture.h"

namespace tmx::test {
namespace {

using ZSequenceTest = DatasetsTest;

std::string ErrorOf(TZSequence& Sequence) {
  try {
    Sequence.GetNextValue();
  } catch (const EZDatabaseError& E) {
    return E.Message();
  }
  return "<no exception>";
}

TEST_F(ZSequenceTest, AValueOfAnUnreachableSequenceRaises) {
  TZSequence Sequence;
  Sequence.SetSequenceName("seq_contatos");
  EXPECT_EQ(ErrorOf(Sequence), "Database connection component is not assigned");
  EXPECT_EQ(Sequence.GetNextValueSQL(), "IMPLEMENT");
  Sequence.SetConnection(Connection.get());
  EXPECT_EQ(ErrorOf(Sequence), "Connection is not opened yet");
  EXPECT_EQ(Sequence.GetCurrentValueSQL(), "IMPLEMENT");
}

TEST_F(ZSequenceTest, ValuesAndExpressionsOfTheDriversSequence) {
  TZSequence Sequence;
  Sequence.SetSequenceName("seq_a");
  Sequence.SetConnection(Connection.get());
  Connection->Connect();
  EXPECT_EQ(Sequence.GetNextValue(), 1);
  EXPECT_EQ(Sequence.GetNextValue(), 2);
  Sequence.SetBlockSize(5);
  EXPECT_EQ(Sequence.GetNextValue(), 7);
  EXPECT_EQ(Sequence.GetCurrentValue(), 7);
  EXPECT_EQ(Sequence.GetNextValueSQL(), "NEXTVAL(seq_a)");
  // Renaming after first use renames the same sequence object.
  Sequence.SetSequenceName("seq_b");
  EXPECT_EQ(Sequence.GetCurrentValueSQL(), "LASTVAL(seq_b)");
  EXPECT_EQ(Driver->Log.SequencesCreated, 1);

  // Closing the connection releases the object; the next use makes a new one.
  Connection->Disconnect();
  EXPECT_EQ(ErrorOf(Sequence), "Connection is not opened yet");
  Connection->Connect();
  EXPECT_EQ(Sequence.GetNextValue(), 5);
  EXPECT_EQ(Driver->Log.SequencesCreated, 2);
}

TEST_F(ZSequenceTest, ForgetsAConnectionThatGoes) {
  TZSequence Sequence;
  Sequence.SetConnection(Connection.get());
  Connection->Connect();
  Connection.reset();
  EXPECT_EQ(Sequence.Connection(), nullptr);
  EXPECT_EQ(ErrorOf(Sequence), "Database connection component is not assigned");
}

}  // namespace
}  // namespace tmx::test
