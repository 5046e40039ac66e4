// Tokenizer framework: splits SQL or filter text into typed tokens.
//
// A tokenizer maps every UTF-16 code unit to one of its state objects; the
// state that owns the first character of a token reads the rest of it. Every
// SQL dialect derives from TZTokenizer, creates its own states in
// CreateTokenStates and assigns them to character ranges.
//
// Character tables are shared: a table holds, per code unit, the number of a
// state slot (TZStateSlot), not a state pointer, so one table built once
// (a function-local static) serves every tokenizer of a dialect. A tokenizer
// that changes its table with SetCharacterState gets a private copy first.
// The word and whitespace flag tables work the same way.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "platform/classes/RefCounted.h"
#include "platform/classes/Streams.h"
#include "platform/classes/Types.h"
#include "src/core/ZClasses.h"

namespace tmx {

// The kind of a token; the ordinals are stored in token lists.
enum TZTokenType {
  ttUnknown,
  ttEOF,
  ttFloat,
  ttInteger,
  ttHexDecimal,
  ttNumber,
  ttSymbol,
  ttQuoted,
  ttQuotedIdentifier,
  ttWord,
  ttKeyword,
  ttWhitespace,
  ttComment,
  ttSpecial,
  ttTime,
  ttDate,
  ttDateTime
};

// The options of one tokenizing run; bit n of a TZTokenOptions is option n.
enum TZTokenOption {
  toSkipUnknown,
  toSkipWhitespaces,
  toSkipComments,
  toSkipEOF,
  toUnifyWhitespaces,
  toUnifyNumbers,
  toDecodeStrings
};

class TZTokenOptions {
 public:
  constexpr TZTokenOptions() = default;
  constexpr TZTokenOptions(std::initializer_list<TZTokenOption> options) {
    for (TZTokenOption o : options) bits_ |= 1u << o;
  }
  static constexpr TZTokenOptions FromBits(unsigned bits) {
    TZTokenOptions r;
    r.bits_ = bits;
    return r;
  }
  constexpr bool Has(TZTokenOption o) const { return (bits_ >> o) & 1u; }
  constexpr unsigned Bits() const { return bits_; }
  constexpr TZTokenOptions& operator+=(TZTokenOption o) {
    bits_ |= 1u << o;
    return *this;
  }

 private:
  unsigned bits_ = 0;
};

struct TZToken {
  UnicodeString Value;
  TZTokenType TokenType = ttUnknown;
};
using TZTokenDynArray = std::vector<TZToken>;

// An ordered list of token texts, each with its type: the result of the
// ...ToList operations and the input of the statement analyser.
class TZTokenList {
 public:
  int Count() const { return static_cast<int>(items_.size()); }
  const UnicodeString& operator[](int index) const { return items_.at(index).Value; }
  const UnicodeString& Strings(int index) const { return items_.at(index).Value; }
  TZTokenType Types(int index) const { return items_.at(index).TokenType; }
  const TZToken& Token(int index) const { return items_.at(index); }
  void Add(UnicodeString value, TZTokenType type) { items_.push_back({std::move(value), type}); }
  void Add(const TZToken& token) { items_.push_back(token); }
  void Delete(int index) { items_.erase(items_.begin() + CheckedIndex(index)); }
  void Clear() { items_.clear(); }
  // Index of the first entry equal to value without regard to ASCII case; -1.
  int IndexOf(const UnicodeString& value) const;
  const std::vector<TZToken>& Items() const { return items_; }
  std::vector<TZToken>& Items() { return items_; }

 private:
  int CheckedIndex(int index) const;
  std::vector<TZToken> items_;
};

// The tokenizer's input: a character reader over UTF-16 text that it does
// not own, with inline one-character reads and push-back for the states.
class TTokenizerStream : public TZCharReaderStream {
 public:
  using TZCharReaderStream::Read;
  using TZCharReaderStream::SetBuffer;
  void SetBuffer(const char16_t* start, const char16_t* end) {
    fStart = start;
    fEnd = end;
    fCurrent = start;
  }
  bool Read(char16_t& c) {
    if (fCurrent >= fEnd) return false;
    c = *fCurrent++;
    return true;
  }
  // Moves back by `count` code units (never before the start).
  void Back(std::size_t count = 1) {
    fCurrent = static_cast<std::size_t>(fCurrent - fStart) < count ? fStart : fCurrent - count;
  }
  bool AtEnd() const { return fCurrent >= fEnd; }
  std::size_t Position() const { return static_cast<std::size_t>(fCurrent - fStart); }
};

class TZTokenizer;

// The base of all states. NextToken is called with the first character
// already read; it reads the rest of the token and leaves the stream on the
// first character that does not belong to it.
class TZTokenizerState {
 public:
  TZTokenizerState() = default;
  TZTokenizerState(const TZTokenizerState&) = delete;
  TZTokenizerState& operator=(const TZTokenizerState&) = delete;
  virtual ~TZTokenizerState() = default;

  virtual TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) = 0;

 protected:
  // Token text is collected here and appended to the value in blocks.
  void InitBuf(char16_t firstChar) {
    fBuf[0] = firstChar;
    fCurrentBufIndex = 1;
  }
  void ClearBuf() { fCurrentBufIndex = 0; }
  void ToBuf(char16_t c, UnicodeString& value) {
    if (fCurrentBufIndex == kBufLimit) {
      value.append(fBuf.data(), kBufLimit);
      fCurrentBufIndex = 0;
    }
    fBuf[fCurrentBufIndex++] = c;
  }
  void FlushBuf(UnicodeString& value) {
    if (fCurrentBufIndex > 0) value.append(fBuf.data(), fCurrentBufIndex);
    fCurrentBufIndex = 0;
  }

 private:
  static constexpr std::uint8_t kBufLimit = 255;
  std::uint8_t fCurrentBufIndex = 0;
  std::array<char16_t, 256> fBuf{};
};

// One flag per UTF-16 code unit, shared read-only between states until a
// state changes its copy.
class TZCharFlags {
 public:
  using Table = std::array<bool, 65536>;
  explicit TZCharFlags(const Table& shared) : table_(&shared) {}
  bool operator[](char16_t c) const { return (*table_)[c]; }
  void Set(unsigned fromChar, unsigned toChar, bool enable);

 private:
  const Table* table_;
  std::unique_ptr<Table> own_;
};

class TZNumberState : public TZTokenizerState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

class TZQuoteState : public TZTokenizerState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  virtual UnicodeString EncodeString(const UnicodeString& value, char16_t quoteChar);
  virtual UnicodeString DecodeString(const UnicodeString& value, char16_t quoteChar);
};

// A comment from the first character to the end of the line.
class TZCommentState : public TZTokenizerState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

// Any mapped character followed by "*" opens a block comment, followed by
// "/" or "-" a line comment.
class TZCppCommentState : public TZCommentState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  virtual void GetMultiLineComment(TTokenizerStream& stream, UnicodeString& value);
  virtual void GetSingleLineComment(TTokenizerStream& stream, UnicodeString& value);

 protected:
  // The token of the symbol state for `firstChar`, or `firstChar` alone as
  // ttUnknown when the tokenizer has no symbol state.
  TZToken SymbolOrUnknown(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer,
                          UnicodeString& value);
};

// Only "/*" opens a comment.
class TZCCommentState : public TZCppCommentState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
};

// A node of the symbol tree; the path from the root spells a symbol.
class TZSymbolNode {
 public:
  TZSymbolNode(TZSymbolNode* parent, char16_t character) : FCharacter(character), FParent(parent) {}
  virtual ~TZSymbolNode() = default;
  TZSymbolNode(const TZSymbolNode&) = delete;
  TZSymbolNode& operator=(const TZSymbolNode&) = delete;

  virtual TZSymbolNode* FindChildWithChar(char16_t value);
  virtual UnicodeString Ancestry() const;

  void AddDescendantLine(const char16_t* s, std::size_t length);
  TZSymbolNode* DeepestRead(TTokenizerStream& stream);
  TZSymbolNode* EnsureChildWithChar(char16_t value);
  TZSymbolNode* FindDescendant(const char16_t* s, std::size_t length);
  TZSymbolNode* UnreadToValid(TTokenizerStream& stream);

  char16_t Character() const { return FCharacter; }
  bool Valid() const { return FValid; }
  void SetValid(bool value) { FValid = value; }
  TZSymbolNode* Parent() const { return FParent; }

 protected:
  static constexpr std::size_t kMaxChildren = 256;
  char16_t FCharacter;
  std::vector<std::unique_ptr<TZSymbolNode>> FChildren;  // at most 256, in creation order
  bool FValid = false;
  TZSymbolNode* FParent;  // not owned
};

// The root: one valid child per character 0..255, indexed by the character.
// Children are made on first use, so an unused character costs nothing.
class TZSymbolRootNode : public TZSymbolNode {
 public:
  TZSymbolRootNode() : TZSymbolNode(nullptr, 0) {}
  TZSymbolNode* FindChildWithChar(char16_t value) override;
  UnicodeString Ancestry() const override { return {}; }
  void Add(const UnicodeString& value);
  UnicodeString NextSymbol(TTokenizerStream& stream, char16_t firstChar);

 private:
  std::array<std::unique_ptr<TZSymbolNode>, 256> fRootChildren;
};

class TZSymbolState : public TZTokenizerState {
 public:
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  // Registers a symbol of two or more characters.
  virtual void Add(const UnicodeString& value);

 protected:
  TZSymbolRootNode FSymbols;
};

class TZWhitespaceState : public TZTokenizerState {
 public:
  TZWhitespaceState();
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  // Sets the flags from fromChar to toChar (clipped at 255).
  void SetWhitespaceChars(unsigned fromChar, unsigned toChar, bool enable);
  bool IsWhitespaceChar(char16_t c) const { return FWhitespaceChars[c]; }

 protected:
  TZCharFlags FWhitespaceChars;
};

class TZWordState : public TZTokenizerState {
 public:
  TZWordState();
  TZToken NextToken(TTokenizerStream& stream, char16_t firstChar, TZTokenizer& tokenizer) override;
  // Sets the flags from fromChar to toChar (clipped at 65535).
  void SetWordChars(unsigned fromChar, unsigned toChar, bool enable);
  bool IsWordChar(char16_t c) const { return FWordChars[c]; }

 protected:
  // For descendants that start from another shared table.
  explicit TZWordState(const TZCharFlags::Table& shared) : FWordChars(shared) {}
  // Reads the rest of a word into a ttWord token.
  TZToken ReadWord(TTokenizerStream& stream, char16_t firstChar);
  TZCharFlags FWordChars;
};

// The state slots of a tokenizer: a character table stores these numbers.
// Slots from kFirstExtraSlot on are states a dialect adds beyond the six.
enum TZStateSlot : std::uint8_t {
  ssNone,
  ssComment,
  ssNumber,
  ssQuote,
  ssSymbol,
  ssWhitespace,
  ssWord,
  kFirstExtraSlot
};

// Per code unit, the slot of the state that starts a token there.
class TZCharacterStateTable {
 public:
  TZCharacterStateTable() { slots_.fill(ssNone); }
  // The start every dialect shares: control characters and blank are
  // whitespace, ASCII punctuation and Latin-1 symbols are symbols, letters and
  // everything from U+00C0 up are words.
  static TZCharacterStateTable WithWordsAndSymbols();
  void Set(unsigned fromChar, unsigned toChar, std::uint8_t slot);
  std::uint8_t operator[](char16_t c) const { return slots_[c]; }

 private:
  std::array<std::uint8_t, 65536> slots_;
};

// The tokenizer interface of the database library.
//
// A dialect derives from TZTokenizer (or a dialect above it), constructs its
// base with the NoStates tag, calls Init() in its constructor and overrides
// CreateTokenStates: create the six states (and AddExtraState for others),
// then UseCharacterTable with a table built once in a function-local static.
// SetCharacterState works too but gives the tokenizer a private table.
class IZTokenizer : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("4B6A0B6B-1C4E-4E1B-9F3A-5D0E2E8A7C11");

  virtual std::unique_ptr<TZTokenList> TokenizeBufferToList(const UnicodeString& buffer,
                                                            TZTokenOptions options) = 0;
  // The stream yields UTF-16 code units, two bytes each, from its position.
  virtual std::unique_ptr<TZTokenList> TokenizeStreamToList(TStream& stream, TZTokenOptions options) = 0;
  virtual TZTokenDynArray TokenizeBuffer(const UnicodeString& buffer, TZTokenOptions options) = 0;
  virtual TZTokenDynArray TokenizeStream(TStream& stream, TZTokenOptions options) = 0;
  virtual TZCommentState* GetCommentState() = 0;
  virtual TZNumberState* GetNumberState() = 0;
  virtual TZQuoteState* GetQuoteState() = 0;
  virtual TZSymbolState* GetSymbolState() = 0;
  virtual TZWhitespaceState* GetWhitespaceState() = 0;
  virtual TZWordState* GetWordState() = 0;
  virtual TZTokenizerState* GetCharacterState(char16_t startChar) = 0;
};

class TZTokenizer : public TZAbstractObject, public IZTokenizer {
 public:
  // Builds the states and the table of the default dialect. A dialect
  // constructs its base with the NoStates tag and calls Init() itself.
  TZTokenizer();
  ~TZTokenizer() override;

  std::unique_ptr<TZTokenList> TokenizeBufferToList(const UnicodeString& buffer,
                                                    TZTokenOptions options) override;
  std::unique_ptr<TZTokenList> TokenizeStreamToList(TStream& stream, TZTokenOptions options) override;
  TZTokenDynArray TokenizeBuffer(const UnicodeString& buffer, TZTokenOptions options) override;
  TZTokenDynArray TokenizeStream(TStream& stream, TZTokenOptions options) override;
  // The tokenizing loop over a character reader.
  std::unique_ptr<TZTokenList> TokenizeStreamToList(TTokenizerStream& stream, TZTokenOptions options);

  TZCommentState* GetCommentState() override { return FCommentState.get(); }
  TZNumberState* GetNumberState() override { return FNumberState.get(); }
  TZQuoteState* GetQuoteState() override { return FQuoteState.get(); }
  TZSymbolState* GetSymbolState() override { return FSymbolState.get(); }
  TZWhitespaceState* GetWhitespaceState() override { return FWhitespaceState.get(); }
  TZWordState* GetWordState() override { return FWordState.get(); }
  TZTokenizerState* GetCharacterState(char16_t startChar) override {
    return fSlotStates[(*FCharacterStates)[startChar]];
  }

  // Maps fromChar..toChar (inclusive) to `state`; later calls overwrite
  // earlier ones. The first call makes the table private to this tokenizer.
  void SetCharacterState(char16_t fromChar, char16_t toChar, TZTokenizerState* state);

 protected:
  struct NoStates {};
  // For dialects: creates nothing; the dialect's constructor calls Init().
  explicit TZTokenizer(NoStates) {}
  // Runs the virtual CreateTokenStates (call it from the most derived
  // constructor, where the override is reachable).
  void Init();

  bool ImplementsGuid(const TGUID& IId) const override {
    return GuidIsOneOf<IZTokenizer>(IId) || TZAbstractObject::ImplementsGuid(IId);
  }

  // Creates the six states and fills the character table.
  virtual void CreateTokenStates();

  // Points the character table at a shared, read-only table of slots.
  void UseCharacterTable(const TZCharacterStateTable& shared);
  // The table of the default dialect.
  static const TZCharacterStateTable& DefaultCharacterTable();

  std::unique_ptr<TZCommentState> FCommentState;
  std::unique_ptr<TZNumberState> FNumberState;
  std::unique_ptr<TZQuoteState> FQuoteState;
  std::unique_ptr<TZSymbolState> FSymbolState;
  std::unique_ptr<TZWhitespaceState> FWhitespaceState;
  std::unique_ptr<TZWordState> FWordState;
  // Takes ownership of a state beyond the six and gives it the next free
  // slot (kFirstExtraSlot, then upward, in the order of the calls), so that
  // a dialect's shared table can name it by that number.
  std::uint8_t AddExtraState(std::unique_ptr<TZTokenizerState> state);

 private:
  std::uint8_t SlotOf(TZTokenizerState* state);
  void RefreshSlots();

  const TZCharacterStateTable* FCharacterStates = &EmptyTable();
  std::unique_ptr<TZCharacterStateTable> fOwnTable;
  std::array<TZTokenizerState*, 256> fSlotStates{};
  int fSlotCount = kFirstExtraSlot;
  std::vector<std::unique_ptr<TZTokenizerState>> fExtraStates;
  TTokenizerStream FStream;

  static const TZCharacterStateTable& EmptyTable();
};

}  // namespace tmx
