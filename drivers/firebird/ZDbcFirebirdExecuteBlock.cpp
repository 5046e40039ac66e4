/*
 * Turns many rows of one parameterised statement into a single EXECUTE BLOCK text for the server.
 * SizeBlock is the shared core: it adds up what each row would cost and stops at the first limit
 * met, be it text length, parameter memory or table contexts. GetExecuteBlockRows returns that
 * count alone, while GetExecuteBlockString goes on to write the text in the layout that was
 * counted. The caller's TZExecuteBlockPlan carries type tokens and limits from call to call, so
 * one plan belongs to one statement and its parameters.
 */
#include "drivers/firebird/ZDbcFirebirdExecuteBlock.h"

#include <strings.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace tmx {

namespace {

// Both codes are even, so they survive the masking of the low bit in TypeToken and end in the same
// BOOLEAN token.
constexpr int SqlBooleanInterbase = 590;
constexpr int SqlBooleanFirebird = 32764;
// The server allows 256 contexts of one table in a block: an INSERT takes
// one per row, an UPDATE or DELETE two (the old and the new record).
constexpr int MaxInsertRowsPerBlock = 255;
constexpr int MaxOtherRowsPerBlock = 127;

// Gives the length std::to_string would have for an index from 0 up, without building the string:
// 0 gives 1, 127 gives 3.
int Digits(int Value) {
  int Count = 1;
  while (Value >= 10) {
    Value /= 10;
    ++Count;
  }
  return Count;
}

// The scale arrives negative and its sign is turned: precision 9, subtype 1 and scale -2 give "
// NUMERIC(9,2)=?".
std::string ScaledToken(const char* Precision, const XSQLVAR& V) {
  const std::string Scale = std::to_string(-V.sqlscale);
  return std::string(V.sqlsubtype == 1 ? " NUMERIC(" : " DECIMAL(") + Precision + "," + Scale + ")=?";
}

std::string TypeToken(const XSQLVAR& V, IZInterbasePlainDriver* PlainDriver) {
  // The low bit of sqltype only says that the value may be NULL; left in, it would keep a nullable
  // parameter from matching its case.
  const int Type = V.sqltype & ~1;
  switch (Type) {
    case SQL_BLOB:
      return V.sqlsubtype == 1 ? " BLOB SUB_TYPE TEXT=?" : " BLOB=?";
    case SQL_FLOAT:
      return " FLOAT=?";
    case SQL_VARYING:
    case SQL_TEXT: {
      const PZCodePage Page = PlainDriver->ValidateCharEncoding(V.sqlsubtype & 0xFF);
      // sqllen counts bytes but the declaration counts characters: 40 bytes in a set of 4 bytes
      // per character become VARCHAR(10). The floor of 1 keeps a width of 0 out of the division.
      const int Width = std::max(1, Page->CharWidth);
      const std::string Name = ZConvertStringToUTF8(Page->Name, zCP_UTF8);
      return std::string(Type == SQL_VARYING ? " VARCHAR(" : " CHAR(") + std::to_string(V.sqllen / Width) +
             ") CHARACTER SET " + Name + " = ?";
    }
    case SQL_DOUBLE:
    case SQL_D_FLOAT:
      return " DOUBLE PRECISION=?";
    case SQL_LONG:
      return V.sqlscale == 0 ? " INTEGER=?" : ScaledToken("9", V);
    case SQL_SHORT:
      return V.sqlscale == 0 ? " SMALLINT=?" : ScaledToken("4", V);
    case SQL_INT64:
      return V.sqlscale == 0 ? " BIGINT=?" : ScaledToken("18", V);
    case SQL_TIMESTAMP:
      return " TIMESTAMP=?";
    case SQL_TYPE_TIME:
      return " TIME=?";
    case SQL_TYPE_DATE:
      return " DATE=?";
    case SqlBooleanInterbase:
    case SqlBooleanFirebird:
      return " BOOLEAN=?";
    default:
      return std::string();
  }
}

}  // namespace

namespace {

bool IsWordChar(char C) {
  // std::isalnum must not get a negative value, hence the cast. Bytes from 0x80 up count as word
  // characters, so a multi-byte letter touching RETURNING makes it a different word.
  const auto U = static_cast<unsigned char>(C);
  return std::isalnum(U) || C == '_' || C == '$' || U >= 0x80;
}

// Whether a piece of the statement holds the word RETURNING outside its
// quoted texts, quoted names and comments. A piece never cuts through one
// of those: it ends only at a parameter marker.
bool HasReturningWord(const std::string& Piece) {
  const std::size_t N = Piece.size();
  std::size_t i = 0;
  auto SkipPast = [&](const char* Closer, std::size_t From) {
    const std::size_t End = Piece.find(Closer, From);
    return End == std::string::npos ? N : End + std::strlen(Closer);
  };
  while (i < N) {
    const char C = Piece[i];
    const char Next = i + 1 < N ? Piece[i + 1] : '\0';
    if (C == '\'' || C == '"') {
      // A doubled quote needs no case of its own: in 'it''s' the first text closes and the next
      // one opens at once.
      i = SkipPast(C == '\'' ? "'" : "\"", i + 1);
    } else if (C == '-' && Next == '-') {
      i = SkipPast("\n", i + 2);
    } else if (C == '/' && Next == '*') {
      i = SkipPast("*/", i + 2);
    } else if (IsWordChar(C)) {
      // The whole word is taken before comparing, so RETURNING_ID with its 12 characters is no
      // match.
      std::size_t j = i;
      while (j < N && IsWordChar(Piece[j])) ++j;
      if (j - i == 9 && strncasecmp(Piece.data() + i, "RETURNING", 9) == 0) return true;
      i = j;
    } else {
      ++i;
    }
  }
  return false;
}

// The statement's own text length (without its markers). A statement that
// returns values (RETURNING) cannot run inside a block: PSQL wants its
// values INTO variables, and the server refuses the block. It is refused
// here, before any block is prepared.
std::size_t StatementTextLength(const std::vector<bool>& IsParamIndex,
                                const std::vector<std::string>& Tokens) {
  std::size_t Text = 0;
  for (std::size_t t = 0; t < Tokens.size(); ++t)
    if (!IsParamIndex[t]) {
      Text += Tokens[t].size();
      if (HasReturningWord(Tokens[t]))
        throw EZSQLException(
            "A statement with RETURNING cannot run as a batch of array parameters; run its rows one by one");
    }
  return Text;
}

// The rows whose declarations and statements fit the limits, with the
// block's text length in Total.
int SizeBlock(const TZSQLDA& Params, int ParamCount, int RemainingRows, std::size_t StatementText,
              IZInterbasePlainDriver* PlainDriver, TZExecuteBlockPlan& Plan,
              TZIbSqlStatementType StatementType, int XSQLDAMaxSize, std::size_t& Total) {
  // Runs on the first call for a plan; later blocks reuse the tokens and the memory per row, so
  // the parameters must keep their types and lengths.
  if (Plan.TypeTokens.empty()) {
    if (ParamCount != Params.GetFieldCount()) throw Exception("ParamCount missmatch");
    Plan.MemPerRow = static_cast<int>(XSQLDA_LENGTH(ParamCount));
    for (int j = 0; j < ParamCount; ++j) {
      const XSQLVAR& V = Params.Var(j);
      Plan.TypeTokens.push_back(TypeToken(V, PlainDriver));
      Plan.MemPerRow += V.sqllen + ((V.sqltype & ~1) == SQL_VARYING ? 2 : 0);
    }
  }
  const std::size_t Fixed =
      std::string("EXECUTE BLOCK(").size() + std::string(")AS BEGIN\r\n").size() + std::string("end").size();
  Total = Fixed;
  int Rows = 0;
  for (int i = 0; i < RemainingRows; ++i) {
    std::size_t Header = 0, Statement = StatementText + 3;
    for (int j = 0; j < ParamCount; ++j) {
      // Counts a declaration as it will be written: j = 1, i = 10 and " INTEGER=?" give 10 + 1 + 2
      // + 2 + 1 = 16, the length of ",P1_10 INTEGER=?".
      Header += Plan.TypeTokens[static_cast<std::size_t>(j)].size() + Digits(j) + Digits(i) + 2 +
                ((i == 0 && j == 0) ? 0 : 1);
      Statement += Digits(j) + Digits(i) + 3;
    }
    // Estimated once, from the first row sized. If that row takes 100 bytes of text, the text side
    // allows 32740 / 100 + 1 = 328 rows; the exact length test below still decides for each row.
    if (Plan.MaxRowsPerBatch == 0)
      Plan.MaxRowsPerBatch =
          1 + std::min<int>(
                  XSQLDAMaxSize / std::max(1, Plan.MemPerRow),
                  static_cast<int>(MaxExecuteBlockLength / std::max<std::size_t>(1, Header + Statement)));
    const int MaxRows =
        StatementType == TZIbSqlStatementType::stInsert ? MaxInsertRowsPerBlock : MaxOtherRowsPerBlock;
    const bool RowLimit = Rows >= Plan.MaxRowsPerBatch || Rows >= MaxRows;
    // The first row is taken whatever its size, so an oversized one reaches the error below
    // instead of yielding a block without rows.
    if (Rows > 0 && (RowLimit || Total + Header + Statement > MaxExecuteBlockLength)) break;
    Total += Header + Statement;
    ++Rows;
  }
  // A row that alone does not fit cannot be sent as a block at all.
  if (Total > MaxExecuteBlockLength)
    throw EZSQLException("One row of the batch needs " + std::to_string(Total) +
                         " bytes of EXECUTE BLOCK text; at most " + std::to_string(MaxExecuteBlockLength) +
                         " fit");
  return Rows;
}

}  // namespace

int GetExecuteBlockRows(const TZSQLDA& Params, const std::vector<bool>& IsParamIndex, int ParamCount,
                        int RemainingRows, const std::vector<std::string>& Tokens,
                        IZInterbasePlainDriver* PlainDriver, TZExecuteBlockPlan& Plan,
                        TZIbSqlStatementType StatementType, int XSQLDAMaxSize) {
  std::size_t Total = 0;
  return SizeBlock(Params, ParamCount, RemainingRows, StatementTextLength(IsParamIndex, Tokens), PlainDriver,
                   Plan, StatementType, XSQLDAMaxSize, Total);
}

std::string GetExecuteBlockString(const TZSQLDA& Params, const std::vector<bool>& IsParamIndex,
                                  int ParamCount, int RemainingRows, const std::vector<std::string>& Tokens,
                                  IZInterbasePlainDriver* PlainDriver, TZExecuteBlockPlan& Plan,
                                  TZIbSqlStatementType StatementType, int XSQLDAMaxSize) {
  std::size_t Total = 0;
  const int Rows = SizeBlock(Params, ParamCount, RemainingRows, StatementTextLength(IsParamIndex, Tokens),
                             PlainDriver, Plan, StatementType, XSQLDAMaxSize, Total);
  std::string Result;
  Result.reserve(Total);
  Result += "EXECUTE BLOCK(";
  for (int i = 0; i < Rows; ++i)
    for (int j = 0; j < ParamCount; ++j) {
      if (i != 0 || j != 0) Result += ',';
      // Declarations run row by row, as in P0_0, P1_0, P0_1, P1_1, and the values have to be bound
      // in that same order.
      Result +=
          'P' + std::to_string(j) + '_' + std::to_string(i) + Plan.TypeTokens[static_cast<std::size_t>(j)];
    }
  Result += ")AS BEGIN\r\n";
  for (int i = 0; i < Rows; ++i) {
    // The counter restarts with each row and moves on at each marker, so the second marker of row
    // 3 becomes :P1_3. The markers in Tokens must therefore number ParamCount, or names would
    // appear that the header does not declare.
    int j = 0;
    for (std::size_t t = 0; t < Tokens.size(); ++t)
      Result += IsParamIndex[t] ? ":P" + std::to_string(j++) + '_' + std::to_string(i) : Tokens[t];
    Result += ";\r\n";
  }
  Result += "end";
  Plan.RowsInBlock = Rows;
  return Result;
}

}  // namespace tmx
