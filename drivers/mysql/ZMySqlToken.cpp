#include "drivers/mysql/ZMySqlToken.h"

#include "src/core/ZSysUtils.h"

namespace tmx {

namespace {

// The server reads "--" as a comment only when white space or a control
// character follows, or nothing does.
bool OpensDashComment(TTokenizerStream& stream) {
  char16_t next;
  if (!stream.Read(next)) return true;
  stream.Back(1);
  return next <= u' ' || next == 0x7F;
}

}  // namespace

// ---- Comment state ----

TZToken TZMySQLCommentState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) {
  TZToken result;
  InitBuf(firstChar);
  char16_t c;
  if (firstChar == u'#') {
    GetSingleLineComment(stream, result.Value);
    result.TokenType = ttComment;
  } else if (firstChar == u'-' && stream.Read(c)) {
    if (c == u'-' && OpensDashComment(stream)) {
      ToBuf(c, result.Value);
      GetSingleLineComment(stream, result.Value);
      result.TokenType = ttComment;
    } else {
      stream.Back(1);
    }
  } else if (firstChar == u'/' && stream.Read(c)) {
    if (c == u'*') {
      ToBuf(c, result.Value);
      result.TokenType = ttComment;
      if (stream.Read(c)) {
        ToBuf(c, result.Value);
        // "/*!" is a version comment: the server runs its body.
        if (c == u'!') result.TokenType = ttSymbol;
        // The character examined counts toward the closer: "/**/" ends here.
        char16_t next;
        if (c == u'*' && stream.Read(next)) {
          if (next == u'/') {
            ToBuf(next, result.Value);
            FlushBuf(result.Value);
            return result;
          }
          stream.Back(1);
        }
        GetMultiLineComment(stream, result.Value);
      }
    } else {
      stream.Back(1);
    }
  }
  // A lone "-" or "/" is an operator.
  if (result.TokenType == ttUnknown) return SymbolOrUnknown(stream, firstChar, tokenizer, result.Value);
  FlushBuf(result.Value);
  return result;
}

// ---- Symbol state ----

TZMySQLSymbolState::TZMySQLSymbolState() {
  Add(u":=");
}

// ---- Tokenizer ----

const TZCharacterStateTable& TZMySQLTokenizer::MySQLCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t = GenericCharacterTable();
    t.Set('#', '#', ssComment);
    return t;
  }();
  return table;
}

void TZMySQLTokenizer::CreateTokenStates() {
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FSymbolState = std::make_unique<TZMySQLSymbolState>();
  FNumberState = std::make_unique<TZGenericSQLHexNumberState>();
  FQuoteState = std::make_unique<TZMySQLQuoteState>();
  FWordState = std::make_unique<TZMySQLWordState>();
  FCommentState = std::make_unique<TZMySQLCommentState>();
  UseCharacterTable(MySQLCharacterTable());
}

}  // namespace tmx
