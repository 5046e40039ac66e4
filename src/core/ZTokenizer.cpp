/*
 * Splits UTF-16 text into typed tokens such as words, numbers, quoted strings, comments and
 * symbols. A tokenizer looks up each token's first character in a 65536-entry table of slot
 * numbers; the state object in that slot reads the rest from the stream and gives back what does
 * not belong to the token. Number and comment states hand characters they cannot use to the symbol
 * state, which takes the longest symbol known to its tree. Default tables are shared and copied
 * only when a tokenizer or state changes its own. States must be created before the slots are
 * refreshed, because the slots hold plain pointers to them.
 */
#include "src/core/ZTokenizer.h"

#include <algorithm>
#include <stdexcept>

namespace tmx {

namespace {

char16_t AsciiUpper(char16_t c) {
  return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c;
}

// Ignores case for ASCII letters only; any other characters must match exactly.
bool SameTextAscii(const UnicodeString& a, const UnicodeString& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

bool IsDigit(char16_t c) {
  return c >= u'0' && c <= u'9';
}

bool IsLineBreak(char16_t c) {
  return c == u'\n' || c == u'\r';
}

// Codes 0 to 32, so tabs, line breaks and control characters count as well as the space. The table
// is built once, on first use, and then shared.
const TZCharFlags::Table& DefaultWhitespaceChars() {
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    for (unsigned c = 0; c <= 32; ++c) t[c] = true;
    return t;
  }();
  return table;
}

// Letters, digits, '-', '_', the apostrophe and everything from 192 up can continue a word, so
// "a-b" read by the word state is one word.
const TZCharFlags::Table& DefaultWordChars() {
  static const TZCharFlags::Table table = [] {
    TZCharFlags::Table t{};
    // The counter must be wider than char16_t: a 16-bit one would wrap from 65535 to 0 and the
    // loop would not end.
    for (unsigned c = 192; c <= 65535; ++c) t[c] = true;
    for (unsigned c = 'a'; c <= 'z'; ++c) t[c] = true;
    for (unsigned c = 'A'; c <= 'Z'; ++c) t[c] = true;
    for (unsigned c = '0'; c <= '9'; ++c) t[c] = true;
    t['-'] = t['_'] = t['\''] = true;
    return t;
  }();
  return table;
}

}  // namespace

// ---- TZTokenList ----

int TZTokenList::IndexOf(const UnicodeString& value) const {
  // Linear search that ignores ASCII case; the first of several equal values wins, and -1 means
  // none.
  for (std::size_t i = 0; i < items_.size(); ++i)
    if (SameTextAscii(items_[i].Value, value)) return static_cast<int>(i);
  return -1;
}

// Throws std::out_of_range for a negative index or one at or past the count, so an empty list
// rejects every index.
int TZTokenList::CheckedIndex(int index) const {
  if (index < 0 || index >= Count()) throw std::out_of_range("List index out of bounds");
  return index;
}

// ---- TZCharFlags ----

void TZCharFlags::Set(unsigned fromChar, unsigned toChar, bool enable) {
  // Both ends are inclusive. An end above 65535 is cut to the table size, and a reversed range
  // changes nothing.
  if (toChar > 65535) toChar = 65535;
  if (fromChar > toChar) return;
  // The first change copies the shared table; writing into it directly would alter every other
  // object that uses it.
  if (!own_) {
    own_ = std::make_unique<Table>(*table_);
    table_ = own_.get();
  }
  // std::fill excludes its end, hence the + 1 that makes toChar part of the range.
  std::fill(own_->begin() + fromChar, own_->begin() + toChar + 1, enable);
}

// ---- TZCharacterStateTable ----

void TZCharacterStateTable::Set(unsigned fromChar, unsigned toChar, std::uint8_t slot) {
  if (toChar > 65535) toChar = 65535;
  if (fromChar > toChar) return;
  std::fill(slots_.begin() + fromChar, slots_.begin() + toChar + 1, slot);
}

// ---- Number state ----

TZToken TZNumberState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) {
  // Reads an optional '-', digits, an optional '.' and more digits. "12.5+" gives the float "12.5"
  // and leaves '+' in the stream; "12." is a float as well.
  TZToken result;
  bool gotDigit = false, absorbedDot = false, negative = false;
  // readNum is 1 while c holds a character that was read but not used, and 0 at the end of the
  // input. Back(readNum) relies on this to return exactly that character.
  std::size_t readNum = 0;
  char16_t c = firstChar;
  auto readNext = [&] {
    readNum = stream.Read(c) ? 1 : 0;
    // At the end of the input c becomes 0, which is neither a digit nor a dot, so the later tests
    // fall through.
    if (readNum == 0) c = 0;
    return readNum != 0;
  };
  auto absorbDigits = [&] {
    while (IsDigit(c)) {
      ToBuf(c, result.Value);
      gotDigit = true;
      if (!readNext()) break;
    }
  };

  if (c == u'-') {
    InitBuf(u'-');
    readNext();
    negative = true;
  } else {
    ClearBuf();
  }
  absorbDigits();
  if (c == u'.') {
    absorbedDot = true;
    ToBuf(u'.', result.Value);
    if (readNext()) absorbDigits();
  }
  FlushBuf(result.Value);
  // The character that ended the number goes back, so that it can start the next token.
  stream.Back(readNum);

  // At least one digit makes it a number; the dot alone decides between float and integer.
  if (gotDigit) {
    result.TokenType = absorbedDot ? ttFloat : ttInteger;
    return result;
  }
  TZSymbolState* symbols = tokenizer.GetSymbolState();
  if (!symbols) return result;  // the flushed text as ttUnknown
  // For "-.x" the 'x' is already back in the stream. The dot must follow it, so that '-' becomes a
  // symbol now and '.' starts the next token.
  if (negative && absorbedDot) {
    stream.Back(1);
    return symbols->NextToken(stream, u'-', tokenizer);
  }
  return symbols->NextToken(stream, negative ? u'-' : u'.', tokenizer);
}

// ---- Quote state ----

TZToken TZQuoteState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  // Reads up to the next character equal to the opening one. A doubled quote gets no special
  // handling here: 'it''s' comes out as two tokens, 'it' and 's'.
  TZToken result;
  InitBuf(firstChar);
  char16_t c;
  do {
    // The end of the input counts as a closing quote, so the loop ends and an unterminated 'abc
    // yields 'abc' with a quote added.
    if (!stream.Read(c)) c = firstChar;
    ToBuf(c, result.Value);
  } while (c != firstChar);
  FlushBuf(result.Value);
  result.TokenType = ttQuoted;
  return result;
}

// Only wraps the text; quote characters inside it stay as they are.
UnicodeString TZQuoteState::EncodeString(const UnicodeString& value, char16_t quoteChar) {
  UnicodeString r;
  r.reserve(value.size() + 2);
  r += quoteChar;
  r += value;
  r += quoteChar;
  return r;
}

UnicodeString TZQuoteState::DecodeString(const UnicodeString& value, char16_t quoteChar) {
  // The length test keeps a lone quote character from counting as both the opening and the closing
  // one. Text without both quotes is returned unchanged.
  if (value.size() >= 2 && value.front() == quoteChar && value.back() == quoteChar)
    return value.substr(1, value.size() - 2);
  return value;
}

// ---- Comment states ----

TZToken TZCommentState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result;
  InitBuf(firstChar);
  char16_t c;
  bool atLineBreak = false;
  while (stream.Read(c)) {
    if (IsLineBreak(c)) {
      atLineBreak = true;
      break;
    }
    ToBuf(c, result.Value);
  }
  FlushBuf(result.Value);
  // The line break is not part of this comment and goes back to become the next token.
  if (atLineBreak) stream.Back(1);
  result.TokenType = ttComment;
  return result;
}

// Fallback for a character that opened no comment. The caller must have put firstChar in the
// buffer and nothing more, since without a symbol state the buffer becomes the unknown token's
// text.
TZToken TZCppCommentState::SymbolOrUnknown(TTokenizerStream& stream, char16_t firstChar,
                                           TZTokenizer& tokenizer, UnicodeString& value) {
  if (TZSymbolState* symbols = tokenizer.GetSymbolState())
    return symbols->NextToken(stream, firstChar, tokenizer);
  FlushBuf(value);
  return {value, ttUnknown};
}

TZToken TZCppCommentState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) {
  TZToken result;
  InitBuf(firstChar);
  char16_t c;
  if (stream.Read(c)) {
    if (c == u'*') {
      ToBuf(c, result.Value);
      GetMultiLineComment(stream, result.Value);
      FlushBuf(result.Value);
      result.TokenType = ttComment;
      return result;
    }
    if (c == u'/' || c == u'-') {
      ToBuf(c, result.Value);
      GetSingleLineComment(stream, result.Value);
      FlushBuf(result.Value);
      result.TokenType = ttComment;
      return result;
    }
    // The second character must go back before the fallback, because the symbol state may need it
    // for a longer symbol.
    stream.Back(1);
  }
  return SymbolOrUnknown(stream, firstChar, tokenizer, result.Value);
}

void TZCppCommentState::GetMultiLineComment(TTokenizerStream& stream, UnicodeString& value) {
  char16_t last = 0, c;
  while (stream.Read(c)) {
    ToBuf(c, value);
    if (last == u'*' && c == u'/') break;
    last = c;
  }
}

// Unlike TZCommentState, this keeps the line break in the comment's text.
void TZCppCommentState::GetSingleLineComment(TTokenizerStream& stream, UnicodeString& value) {
  char16_t c;
  while (stream.Read(c)) {
    if (!IsLineBreak(c)) {
      ToBuf(c, value);
      continue;
    }
    ToBuf(c, value);
    // A '\r' takes a directly following line break with it, so "\r\n" stays whole; any other
    // character goes back.
    if (c == u'\r') {
      char16_t next;
      if (stream.Read(next)) {
        if (IsLineBreak(next))
          ToBuf(next, value);
        else
          stream.Back(1);
      }
    }
    return;
  }
}

TZToken TZCCommentState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) {
  TZToken result;
  InitBuf(firstChar);
  if (firstChar == u'/') {
    char16_t c;
    if (stream.Read(c)) {
      if (c == u'*') {
        ToBuf(c, result.Value);
        GetMultiLineComment(stream, result.Value);
        FlushBuf(result.Value);
        result.TokenType = ttComment;
        return result;
      }
      stream.Back(1);
    }
  }
  return SymbolOrUnknown(stream, firstChar, tokenizer, result.Value);
}

// ---- Symbol tree ----

TZSymbolNode* TZSymbolNode::FindChildWithChar(char16_t value) {
  for (const auto& child : FChildren)
    if (child->FCharacter == value) return child.get();
  return nullptr;
}

// Rebuilds the symbol by walking up to the root, which has no parent and adds no character.
// Inserting at the front restores reading order: '=' and then '<' gives "<=".
UnicodeString TZSymbolNode::Ancestry() const {
  UnicodeString r;
  for (const TZSymbolNode* n = this; n->FParent; n = n->FParent) r.insert(r.begin(), n->FCharacter);
  return r;
}

// Returns nullptr once kMaxChildren is reached, so callers must check the result.
TZSymbolNode* TZSymbolNode::EnsureChildWithChar(char16_t value) {
  if (TZSymbolNode* found = FindChildWithChar(value)) return found;
  if (FChildren.size() >= kMaxChildren) return nullptr;
  FChildren.push_back(std::make_unique<TZSymbolNode>(this, value));
  return FChildren.back().get();
}

// Creates missing nodes and reuses existing ones, without marking any as valid; Add does that for
// the last one.
void TZSymbolNode::AddDescendantLine(const char16_t* s, std::size_t length) {
  TZSymbolNode* node = this;
  for (std::size_t i = 0; i < length && node; ++i) node = node->EnsureChildWithChar(s[i]);
}

// Returns nullptr for empty text instead of this node, and also when a character on the path is
// missing.
TZSymbolNode* TZSymbolNode::FindDescendant(const char16_t* s, std::size_t length) {
  TZSymbolNode* node = this;
  for (std::size_t i = 0; i < length && node; ++i) node = node->FindChildWithChar(s[i]);
  return length == 0 ? nullptr : node;
}

// Follows the input as deep as the tree goes, whether or not the nodes on the way are complete
// symbols. UnreadToValid corrects that afterwards.
TZSymbolNode* TZSymbolNode::DeepestRead(TTokenizerStream& stream) {
  TZSymbolNode* node = this;
  char16_t c;
  while (stream.Read(c)) {
    TZSymbolNode* child = node->FindChildWithChar(c);
    if (!child) {
      stream.Back(1);
      break;
    }
    node = child;
  }
  return node;
}

// Each step up gives one character back. If "=:=" was added but "=:" was not, the input "=:x" is
// read to ':' and then backs up to "=".
TZSymbolNode* TZSymbolNode::UnreadToValid(TTokenizerStream& stream) {
  TZSymbolNode* node = this;
  while (node && !node->FValid && node->FParent) {
    stream.Back(1);
    node = node->FParent;
  }
  return node;
}

// Nodes for codes 0 to 255 are made on demand and valid at once, so any such character is a symbol
// by itself and backing up stops there at the latest. Higher codes give nullptr.
TZSymbolNode* TZSymbolRootNode::FindChildWithChar(char16_t value) {
  if (value > 255) return nullptr;
  auto& slot = fRootChildren[value];
  if (!slot) {
    slot = std::make_unique<TZSymbolNode>(this, value);
    slot->SetValid(true);
  }
  return slot.get();
}

void TZSymbolRootNode::Add(const UnicodeString& value) {
  if (value.empty()) return;
  TZSymbolNode* first = EnsureChildWithChar(value[0]);
  if (!first) return;
  first->AddDescendantLine(value.data() + 1, value.size() - 1);
  // Only the node of the last character becomes valid; a prefix of the symbol stays a mere step on
  // the way unless it was added itself.
  if (TZSymbolNode* node = FindDescendant(value.data(), value.size())) node->SetValid(true);
}

UnicodeString TZSymbolRootNode::NextSymbol(TTokenizerStream& stream, char16_t firstChar) {
  TZSymbolNode* node = FindChildWithChar(firstChar);
  // Characters above 255 have no node and come out as one-character symbols.
  if (!node) return UnicodeString(1, firstChar);
  node = node->DeepestRead(stream)->UnreadToValid(stream);
  return node->Ancestry();
}

TZToken TZSymbolState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  return {FSymbols.NextSymbol(stream, firstChar), ttSymbol};
}

void TZSymbolState::Add(const UnicodeString& value) {
  FSymbols.Add(value);
}

// ---- Whitespace and word states ----

TZWhitespaceState::TZWhitespaceState() : FWhitespaceChars(DefaultWhitespaceChars()) {}

// Whitespace can only be changed up to 255. A range that starts higher becomes reversed by the cap
// and is ignored by Set.
void TZWhitespaceState::SetWhitespaceChars(unsigned fromChar, unsigned toChar, bool enable) {
  FWhitespaceChars.Set(fromChar, std::min(toChar, 255u), enable);
}

TZToken TZWhitespaceState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  TZToken result{{}, ttWhitespace};
  InitBuf(firstChar);
  char16_t c;
  while (stream.Read(c)) {
    if (!FWhitespaceChars[c]) {
      stream.Back(1);
      break;
    }
    ToBuf(c, result.Value);
  }
  FlushBuf(result.Value);
  return result;
}

TZWordState::TZWordState() : FWordChars(DefaultWordChars()) {}

void TZWordState::SetWordChars(unsigned fromChar, unsigned toChar, bool enable) {
  FWordChars.Set(fromChar, toChar, enable);
}

// firstChar is taken without a test, since the character table has already chosen this state;
// FWordChars only decides how far the word goes on.
TZToken TZWordState::ReadWord(TTokenizerStream& stream, char16_t firstChar) {
  TZToken result{{}, ttWord};
  InitBuf(firstChar);
  char16_t c;
  while (stream.Read(c)) {
    if (!FWordChars[c]) {
      stream.Back(1);
      break;
    }
    ToBuf(c, result.Value);
  }
  FlushBuf(result.Value);
  return result;
}

TZToken TZWordState::NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer&) {
  return ReadWord(stream, firstChar);
}

// ---- Tokenizer ----

TZTokenizer::TZTokenizer() {
  // While this constructor runs, virtual calls made by Init resolve to this class, so a derived
  // class can only install its own states afterwards.
  Init();
}

TZTokenizer::~TZTokenizer() = default;

// The order matters: letters lie inside the symbol range 33 to 191 and must be set after it.
// Digits remain symbols in this table.
TZCharacterStateTable TZCharacterStateTable::WithWordsAndSymbols() {
  TZCharacterStateTable t;
  t.Set(0, 32, ssWhitespace);
  t.Set(33, 191, ssSymbol);
  t.Set(192, 65535, ssWord);
  t.Set('a', 'z', ssWord);
  t.Set('A', 'Z', ssWord);
  return t;
}

const TZCharacterStateTable& TZTokenizer::EmptyTable() {
  static const TZCharacterStateTable table;
  return table;
}

// '-', '.' and '/' go to the number and comment states first, which pass them on to the symbol
// state when no number or comment follows.
const TZCharacterStateTable& TZTokenizer::DefaultCharacterTable() {
  static const TZCharacterStateTable table = [] {
    TZCharacterStateTable t = TZCharacterStateTable::WithWordsAndSymbols();
    t.Set('0', '9', ssNumber);
    t.Set('-', '-', ssNumber);
    t.Set('.', '.', ssNumber);
    t.Set('"', '"', ssQuote);
    t.Set('\'', '\'', ssQuote);
    t.Set('/', '/', ssComment);
    return t;
  }();
  return table;
}

// Only symbols of several characters need adding, as single ones up to 255 are valid by
// themselves. The table comes last because UseCharacterTable copies the state pointers into the
// slots.
void TZTokenizer::CreateTokenStates() {
  auto symbols = std::make_unique<TZSymbolState>();
  symbols->Add(u"<>");
  symbols->Add(u"<=");
  symbols->Add(u">=");
  FSymbolState = std::move(symbols);
  FNumberState = std::make_unique<TZNumberState>();
  FQuoteState = std::make_unique<TZQuoteState>();
  FWhitespaceState = std::make_unique<TZWhitespaceState>();
  FWordState = std::make_unique<TZWordState>();
  FCommentState = std::make_unique<TZCppCommentState>();
  UseCharacterTable(DefaultCharacterTable());
}

// The slots do not own the states. After a state object is replaced they must be refreshed, or
// they would still point to the destroyed one.
void TZTokenizer::RefreshSlots() {
  fSlotStates[ssComment] = FCommentState.get();
  fSlotStates[ssNumber] = FNumberState.get();
  fSlotStates[ssQuote] = FQuoteState.get();
  fSlotStates[ssSymbol] = FSymbolState.get();
  fSlotStates[ssWhitespace] = FWhitespaceState.get();
  fSlotStates[ssWord] = FWordState.get();
}

// Drops the tokenizer's own changes and keeps only the address of the given table, which must
// therefore outlive its use here.
void TZTokenizer::UseCharacterTable(const TZCharacterStateTable& shared) {
  fOwnTable.reset();
  FCharacterStates = &shared;
  RefreshSlots();
}

// Extra states are destroyed and their slots emptied before the standard states are built, so
// numbering starts again at kFirstExtraSlot.
void TZTokenizer::Init() {
  fExtraStates.clear();
  fSlotStates.fill(nullptr);
  fSlotCount = kFirstExtraSlot;
  CreateTokenStates();
  RefreshSlots();
}

// Returns the slot a state already has, or gives it the next free one. Refreshing first makes a
// recently replaced standard state findable under its fixed slot.
std::uint8_t TZTokenizer::SlotOf(TZTokenizerState* state) {
  RefreshSlots();
  if (!state) return ssNone;
  for (int i = 1; i < fSlotCount; ++i)
    if (fSlotStates[static_cast<std::size_t>(i)] == state) return static_cast<std::uint8_t>(i);
  // Slot numbers are stored in one byte, so 255 is the highest possible.
  if (fSlotCount >= 256) throw std::length_error("Too many tokenizer states");
  fSlotStates[static_cast<std::size_t>(fSlotCount)] = state;
  return static_cast<std::uint8_t>(fSlotCount++);
}

// The tokenizer takes ownership, which keeps the slot's plain pointer valid until Init clears the
// extra states.
std::uint8_t TZTokenizer::AddExtraState(std::unique_ptr<TZTokenizerState> state) {
  fExtraStates.push_back(std::move(state));
  return SlotOf(fExtraStates.back().get());
}

void TZTokenizer::SetCharacterState(char16_t fromChar, char16_t toChar, TZTokenizerState* state) {
  if (toChar < fromChar) return;
  // The slot is found before the table is copied, so an exception for too many states leaves the
  // table as it was.
  const std::uint8_t slot = SlotOf(state);
  if (!fOwnTable) {
    fOwnTable = std::make_unique<TZCharacterStateTable>(*FCharacterStates);
    FCharacterStates = fOwnTable.get();
  }
  fOwnTable->Set(fromChar, toChar, slot);
}

std::unique_ptr<TZTokenList> TZTokenizer::TokenizeStreamToList(TTokenizerStream& stream,
                                                               TZTokenOptions options) {
  auto list = std::make_unique<TZTokenList>();
  auto& items = list->Items();
  // One token per two characters is a generous guess for SQL; reserving it
  // spares the list its growth copies on long scripts (bounded, the list
  // still grows past it).
  items.reserve(static_cast<std::size_t>(std::min<std::int64_t>(stream.Remaining() / 2 + 1, 1 << 20)));
  TZTokenType last = ttUnknown;
  const bool skipUnknown = options.Has(toSkipUnknown);
  const bool decodeStrings = options.Has(toDecodeStrings);
  const bool skipComments = options.Has(toSkipComments);
  const bool skipWhitespaces = options.Has(toSkipWhitespaces);
  const bool unifyWhitespaces = options.Has(toUnifyWhitespaces);
  const bool unifyNumbers = options.Has(toUnifyNumbers);
  char16_t c;
  while (stream.Read(c)) {
    TZTokenizerState* state = GetCharacterState(c);
    if (!state) {
      if (!skipUnknown) items.push_back({UnicodeString(1, c), ttUnknown});
      continue;
    }
    TZToken token = state->NextToken(stream, c, *this);
    // Any state derived from TZQuoteState decodes its own token; c is still the opening quote
    // character.
    if (decodeStrings) {
      if (auto* quote = dynamic_cast<TZQuoteState*>(state)) token.Value = quote->DecodeString(token.Value, c);
    }
    if ((token.TokenType == ttComment && skipComments) ||
        (token.TokenType == ttWhitespace && skipWhitespaces))
      continue;
    if (token.TokenType == ttWhitespace && unifyWhitespaces) {
      if (last == ttWhitespace) continue;
      token.Value = u" ";
    }
    if (unifyNumbers &&
        (token.TokenType == ttFloat || token.TokenType == ttInteger || token.TokenType == ttHexDecimal))
      token.TokenType = ttNumber;
    // A word right after an integer is joined to it: "12abc" is read as "12" and "abc" and ends as
    // the single word "12abc". With toUnifyNumbers the integer has already become ttNumber, so no
    // joining takes place.
    if (token.TokenType == ttWord && last == ttInteger && !items.empty()) {
      token.Value.insert(0, items.back().Value);
      items.pop_back();
    }
    last = token.TokenType;
    items.push_back(std::move(token));
  }
  if (!options.Has(toSkipEOF)) items.push_back({UnicodeString(), ttEOF});
  return list;
}

namespace {

// The UTF-16 text from the stream's position to its end.
UnicodeString ReadStreamText(TStream& stream) {
  // Sizes are in bytes, two per character; an odd last byte is left unread. A stream at its end
  // gives empty text.
  const std::int64_t bytes = stream.Size() - stream.Position();
  UnicodeString text(bytes > 0 ? static_cast<std::size_t>(bytes / 2) : 0, u'\0');
  if (!text.empty()) stream.ReadBuffer(text.data(), static_cast<std::int64_t>(text.size() * 2));
  return text;
}

}  // namespace

std::unique_ptr<TZTokenList> TZTokenizer::TokenizeStreamToList(TStream& stream, TZTokenOptions options) {
  // The text must stay alive while the reader works through it. The local reader leaves FStream
  // untouched.
  const UnicodeString text = ReadStreamText(stream);
  TTokenizerStream reader;
  reader.SetBuffer(text);
  return TokenizeStreamToList(reader, options);
}

TZTokenDynArray TZTokenizer::TokenizeStream(TStream& stream, TZTokenOptions options) {
  // Moves the tokens out of the temporary list, which lives until the result has been built.
  return std::move(TokenizeStreamToList(stream, options)->Items());
}

std::unique_ptr<TZTokenList> TZTokenizer::TokenizeBufferToList(const UnicodeString& buffer,
                                                               TZTokenOptions options) {
  // Uses the tokenizer's own stream, so one tokenizer must not run two of these calls at the same
  // time.
  FStream.SetBuffer(buffer);
  return TokenizeStreamToList(FStream, options);
}

TZTokenDynArray TZTokenizer::TokenizeBuffer(const UnicodeString& buffer, TZTokenOptions options) {
  FStream.SetBuffer(buffer);
  return std::move(TokenizeStreamToList(FStream, options)->Items());
}

}  // namespace tmx
