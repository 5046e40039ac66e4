#include "datasets/ZScriptParser.h"

#include <algorithm>
#include <deque>
#include <memory>

#include "platform/classes/Exception.h"
#include "src/core/ZMessages.h"

namespace tmx {

namespace {

const UnicodeString kSetTerm = u"SET TERM ";
const UnicodeString kDelimiterDirective = u"DELIMITER ";

bool IsBlankChar(char16_t c) {
  return c <= u' ';
}

UnicodeString TrimText(const UnicodeString& s) {
  std::size_t first = 0, last = s.size();
  while (first < last && IsBlankChar(s[first])) ++first;
  while (last > first && IsBlankChar(s[last - 1])) --last;
  return s.substr(first, last - first);
}

UnicodeString TrimTextRight(const UnicodeString& s) {
  std::size_t last = s.size();
  while (last > 0 && IsBlankChar(s[last - 1])) --last;
  return s.substr(0, last);
}

bool IsBlankText(const UnicodeString& s) {
  return std::all_of(s.begin(), s.end(), IsBlankChar);
}

UnicodeString UpperText(UnicodeString s) {
  for (char16_t& c : s)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  return s;
}

bool HasLineBreak(const UnicodeString& s) {
  return s.find_first_of(u"\r\n") != UnicodeString::npos;
}

}  // namespace

// One ParseText call: the token list with its cursor, the statement buffer
// and the pending prefix of dtSetTerm.
class TZSQLScriptParser::TParseRun {
 public:
  TParseRun(TZSQLScriptParser& Parser, std::unique_ptr<TZTokenList> Tokens)
      : P(Parser), FTokens(std::make_move_iterator(Tokens->Items().begin()),
                           std::make_move_iterator(Tokens->Items().end())) {}

  void Run() {
    FBuffer = P.FUncompletedStatement;
    if (!FBuffer.empty()) FBuffer += P.FCleanupStatements ? u" " : u"\n";
    P.FUncompletedStatement.clear();
    P.FStatements.clear();
    while (true) {
      bool endOfStatement = false;
      bool addAfterEnd = false;
      if (!DecideEnd(endOfStatement, addAfterEnd)) break;
      if (CurrentType() == ttEOF) break;
      if (endOfStatement) {
        CompleteStatement();
        if (addAfterEnd) AddToken();
      } else {
        AddToken();
      }
      TrackLineStart();
      ++FCur;
      DropConsumedTokens();
    }
    Finish();
  }

 private:
  // The tokens before the cursor are never looked at again; dropping them
  // keeps the cursor near the front, where a split token is inserted cheaply.
  void DropConsumedTokens() {
    while (FCur > FBase && !FTokens.empty()) {
      FTokens.pop_front();
      ++FBase;
    }
  }
  bool HasToken(int i) const { return i >= FBase && i - FBase < static_cast<int>(FTokens.size()); }
  TZTokenType TypeAt(int i) const { return HasToken(i) ? FTokens[static_cast<std::size_t>(i - FBase)].TokenType : ttEOF; }
  const UnicodeString& TextAt(int i) const {
    static const UnicodeString empty;
    return HasToken(i) ? FTokens[static_cast<std::size_t>(i - FBase)].Value : empty;
  }
  TZTokenType CurrentType() const { return TypeAt(FCur); }
  const UnicodeString& CurrentText() const { return TextAt(FCur); }
  bool CurrentIsSpaceOrEnd() const { return CurrentType() == ttWhitespace || CurrentType() == ttEOF; }

  // A directive keyword counts only where a statement or a line begins.
  bool AtStatementOrLineStart() const { return FLineStart || IsBlankText(FBuffer); }

  void TrackLineStart() {
    const TZTokenType type = CurrentType();
    if (type == ttWhitespace) {
      if (HasLineBreak(CurrentText())) FLineStart = true;
    } else if (type == ttComment) {
      const UnicodeString& text = CurrentText();
      if (!text.empty() && (text.back() == u'\n' || text.back() == u'\r')) FLineStart = true;
    } else {
      FLineStart = false;
    }
  }

  // Decides whether the current token ends the statement. May move the
  // cursor past tokens it consumed. Returns false when the text ended while
  // a directive was being read (the buffer keeps what was read).
  bool DecideEnd(bool& endOfStatement, bool& addAfterEnd) {
    switch (P.FDelimiterType) {
      case dtDefault:
      case dtDelimiter:
      case dtSetTerm:
        return DecideDelimited(endOfStatement);
      case dtGo:
        endOfStatement = UpperText(CurrentText()) == u"GO" && AtStatementOrLineStart();
        return true;
      case dtEmptyLine:
        DecideEmptyLine(endOfStatement, addAfterEnd);
        return true;
    }
    return true;
  }

  bool DecideDelimited(bool& endOfStatement) {
    if (CurrentIsSpaceOrEnd()) return true;
    if (P.FDelimiterType == dtDelimiter && UpperText(CurrentText()) == u"DELIMITER" &&
        AtStatementOrLineStart())
      return ReadDelimiterDirective(endOfStatement);
    // Text before a delimiter inside the token is ordinary text.
    if (P.FDelimiterType != dtDefault && SplitAtDelimiter()) return true;
    TryDelimiter(endOfStatement);
    return true;
  }

  static bool MayHoldDelimiter(TZTokenType type) {
    return type != ttQuoted && type != ttQuotedIdentifier && type != ttComment && type != ttWhitespace &&
           type != ttEOF;
  }

  // A custom delimiter ends the statement wherever it stands outside quotes
  // and comments, also inside what the tokenizer reads as one word ("END$$"
  // is a word to a dialect whose words may hold "$"). Such a token is cut in
  // two: the text before the delimiter stays the current token, the rest
  // (beginning with the delimiter) follows it. True when the current token is
  // now text before a delimiter.
  bool SplitAtDelimiter() {
    const UnicodeString& delimiter = P.FDelimiter;
    const std::size_t cur = static_cast<std::size_t>(FCur - FBase);
    if (delimiter.empty() || !HasToken(FCur) || !MayHoldDelimiter(CurrentType())) return false;
    TZToken& token = FTokens[cur];
    if (token.Value == delimiter) return false;
    const std::size_t pos = token.Value.find(delimiter);
    if (pos == UnicodeString::npos) return false;
    const std::size_t restAt = pos == 0 ? delimiter.size() : pos;
    TZToken rest{token.Value.substr(restAt), token.TokenType};
    token.Value.resize(restAt);
    if (pos == 0) token.TokenType = ttSymbol;
    if (!rest.Value.empty()) FTokens.insert(FTokens.begin() + static_cast<std::ptrdiff_t>(cur) + 1, std::move(rest));
    return pos != 0;
  }

  // "DELIMITER", its separator, then the tokens up to the next whitespace
  // name the new delimiter.
  bool ReadDelimiterDirective(bool& endOfStatement) {
    P.FDelimiter.clear();
    UnicodeString directive = CurrentText();
    ++FCur;
    if (CurrentType() == ttEOF) {
      FBuffer += directive;
      return false;
    }
    directive += CurrentText();
    ++FCur;
    while (!CurrentIsSpaceOrEnd()) {
      P.FDelimiter += CurrentText();
      ++FCur;
    }
    FBuffer += directive + P.FDelimiter;
    if (CurrentType() == ttEOF) return false;
    endOfStatement = true;
    return true;
  }

  // Collects the tokens that may spell the delimiter (it may be tokenized
  // as several symbols that follow each other without whitespace).
  void TryDelimiter(bool& endOfStatement) {
    const UnicodeString& delimiter = P.FDelimiter;
    UnicodeString candidate = CurrentText();
    std::size_t beforeCurrent = 0;  // length of the candidate without the current token
    while (!candidate.empty() && !delimiter.empty() && candidate[0] == delimiter[0] &&
           delimiter.size() > candidate.size() && !CurrentIsSpaceOrEnd()) {
      ++FCur;
      if (CurrentIsSpaceOrEnd()) {
        beforeCurrent = candidate.size();
        break;
      }
      beforeCurrent = candidate.size();
      candidate += CurrentText();
    }
    if (candidate == delimiter) {
      endOfStatement = true;
      return;
    }
    // What was read before the current token is ordinary text; the current
    // token goes on as an ordinary token and is not tried again.
    FBuffer += candidate.substr(0, beforeCurrent);
  }

  // An empty line (a whitespace run with two line feeds) ends the statement.
  void DecideEmptyLine(bool& endOfStatement, bool& addAfterEnd) {
    if (CurrentType() != ttWhitespace) return;
    UnicodeString run = CurrentText();
    while (LineFeeds(run) < 2) {
      if (TypeAt(FCur + 1) != ttWhitespace) {
        ++FCur;  // the run ended at another kind of token (or the end)
        break;
      }
      ++FCur;
      run += CurrentText();
    }
    if (LineFeeds(run) >= 2) {
      endOfStatement = true;
      return;
    }
    if (!FBuffer.empty() && FBuffer.back() == u'\n') {
      endOfStatement = true;
      addAfterEnd = true;
      return;
    }
    if (!FBuffer.empty()) FBuffer = TrimText(FBuffer) + u" ";
  }

  static std::size_t LineFeeds(const UnicodeString& s) {
    return static_cast<std::size_t>(std::count(s.begin(), s.end(), u'\n'));
  }

  void AddToken() {
    const TZTokenType type = CurrentType();
    if (type == ttEOF) return;
    const UnicodeString& text = CurrentText();
    if (type == ttWhitespace) {
      if (P.FCleanupStatements) {
        if (!FBuffer.empty()) FBuffer = TrimText(FBuffer) + u" ";
        return;
      }
      const TZTokenType nextType = TypeAt(FCur + 1);
      if (FBuffer.empty() || nextType == ttEOF || nextType == ttWhitespace ||
          TextAt(FCur + 1) == P.FDelimiter)
        return;
    }
    if (FBuffer.empty() && TrimText(text).empty()) return;
    FBuffer += text;
  }

  void CompleteStatement() {
    if (P.FCleanupStatements) FBuffer = TrimText(FBuffer);
    if (!FBuffer.empty() && !ApplyDirective()) Emit();
    FBuffer.clear();
  }

  // A "SET TERM" or "DELIMITER" statement changes the delimiter and emits
  // nothing.
  bool ApplyDirective() {
    const UnicodeString check = P.FCleanupStatements ? FBuffer : TrimText(FBuffer);
    const UnicodeString upper = UpperText(check);
    if (P.FDelimiterType == dtSetTerm) {
      const std::size_t pos = upper.find(kSetTerm);
      if (pos == 0) {
        P.FDelimiter = check.substr(kSetTerm.size());
        return true;
      }
      if (pos != UnicodeString::npos) {
        P.FDelimiter = check.substr(pos + kSetTerm.size());
        FPending = TrimTextRight(check.substr(0, pos));
        return true;
      }
    }
    if (P.FDelimiterType == dtDelimiter && upper.starts_with(kDelimiterDirective)) {
      P.FDelimiter = check.substr(kDelimiterDirective.size());
      return true;
    }
    return false;
  }

  void Emit() {
    UnicodeString statement = FBuffer;
    if (P.FDelimiterType == dtEmptyLine && !statement.empty() && statement.back() == u';')
      statement.pop_back();
    if (!FPending.empty()) {
      statement = FPending + u"\r\n" + statement;
      FPending.clear();
    }
    if (P.FCleanupStatements) statement = TrimText(statement);
    P.FStatements.push_back(std::move(statement));
    ++FEmitted;
  }

  void Finish() {
    if (!FPending.empty() && FEmitted > 0) {
      UnicodeString& last = P.FStatements.back();
      last = P.FCleanupStatements ? TrimText(last + u" " + FPending) : last + u"\r\n" + FPending;
    }
    if (P.FCleanupStatements) FBuffer = TrimText(FBuffer);
    if (!FBuffer.empty()) P.FUncompletedStatement = FBuffer;
  }

  TZSQLScriptParser& P;
  std::deque<TZToken> FTokens;  // from the cursor (or the token before it) on
  int FBase = 0;                // index of FTokens' first entry in the whole list
  int FCur = 0;
  UnicodeString FBuffer;
  UnicodeString FPending;
  int FEmitted = 0;
  bool FLineStart = true;
};

void TZSQLScriptParser::Clear() {
  FStatements.clear();
  FDelimiter.assign(1, u';');
  FUncompletedStatement.clear();
}

void TZSQLScriptParser::ClearCompleted() {
  FStatements.clear();
}

void TZSQLScriptParser::ClearUncompleted() {
  FStatements.clear();
  FUncompletedStatement.clear();
}

void TZSQLScriptParser::ParseText(const UnicodeString& Text) {
  if (!FTokenizer) throw Exception(STokenizerIsNotDefined);
  TZTokenOptions options;
  if (FCleanupStatements) options += toSkipComments;
  std::unique_ptr<TZTokenList> tokens = FTokenizer->TokenizeBufferToList(Text, options);
  if (FDelimiterType == dtDefault ||
      ((FDelimiterType == dtDelimiter || FDelimiterType == dtSetTerm) && FDelimiter.empty()))
    FDelimiter.assign(1, u';');
  TParseRun(*this, std::move(tokens)).Run();
}

void TZSQLScriptParser::ParseLine(const UnicodeString& Line) {
  ParseText(u"\n" + Line + u"\n");
}

}  // namespace tmx
