// The generic statement analyser: splits a tokenized statement into
// keyword sections and reads a SELECT into a select schema. A heuristic over
// tokens, not a parser: it rejects nothing and leaves out what it cannot read.
// Dialect analysers derive from it and only supply their own keyword lists.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "src/core/ZClasses.h"
#include "src/core/ZSelectSchema.h"
#include "src/core/ZTokenizer.h"

namespace tmx {

// Keywords (multi-word ones written with "*" between the words) searched
// without regard to ASCII case.
class TZKeywordList {
 public:
  TZKeywordList() = default;
  TZKeywordList(std::initializer_list<const char16_t*> words) {
    for (const char16_t* w : words) FItems.emplace_back(w);
  }
  int IndexOf(const UnicodeString& value) const;
  bool Contains(const UnicodeString& value) const { return IndexOf(value) >= 0; }
  int Count() const { return static_cast<int>(FItems.size()); }
  const UnicodeString& operator[](int index) const { return FItems.at(index); }
  void Add(UnicodeString value) { FItems.push_back(std::move(value)); }

 private:
  std::vector<UnicodeString> FItems;
};

// A keyword section of a statement and its tokens (keyword tokens first).
class TZStatementSection {
 public:
  TZStatementSection(UnicodeString Name, std::unique_ptr<TZTokenList> Tokens)
      : FName(std::move(Name)), FTokens(std::move(Tokens)) {}
  const UnicodeString& Name() const { return FName; }
  void SetName(UnicodeString v) { FName = std::move(v); }
  TZTokenList& Tokens() const { return *FTokens; }
  std::unique_ptr<TZStatementSection> Clone() const {
    return std::make_unique<TZStatementSection>(FName, std::make_unique<TZTokenList>(*FTokens));
  }

 private:
  UnicodeString FName;
  std::unique_ptr<TZTokenList> FTokens;
};

using TZStatementSectionList = std::vector<std::unique_ptr<TZStatementSection>>;

class IZStatementAnalyser : public virtual IInterface {
 public:
  static constexpr TGUID IID = MakeGuid("967635B6-411B-4DEF-990C-9C6C01F3DC0A");
  virtual std::unique_ptr<TZTokenList> TokenizeQuery(IZTokenizer& Tokenizer, const UnicodeString& SQL,
                                                     bool Cleanup) = 0;
  virtual TZStatementSectionList SplitSections(const TZTokenList& Tokens) = 0;
  virtual UnicodeString ComposeTokens(const TZTokenList& Tokens) = 0;
  virtual UnicodeString ComposeSections(const TZStatementSectionList& Sections) = 0;
  virtual Ref<IZSelectSchema> DefineSelectSchemaFromSections(const TZStatementSectionList& Sections) = 0;
  virtual Ref<IZSelectSchema> DefineSelectSchemaFromQuery(IZTokenizer& Tokenizer,
                                                          const UnicodeString& SQL) = 0;
};

extern const TZKeywordList& GenericSectionNames();
extern const TZKeywordList& GenericSelectOptions();
extern const TZKeywordList& GenericFromJoins();
extern const TZKeywordList& GenericFromClauses();

class TZGenericStatementAnalyser : public TZAbstractObject, public IZStatementAnalyser {
 public:
  TZGenericStatementAnalyser();

  std::unique_ptr<TZTokenList> TokenizeQuery(IZTokenizer& Tokenizer, const UnicodeString& SQL,
                                             bool Cleanup) override;
  TZStatementSectionList SplitSections(const TZTokenList& Tokens) override;
  UnicodeString ComposeTokens(const TZTokenList& Tokens) override;
  UnicodeString ComposeSections(const TZStatementSectionList& Sections) override;
  Ref<IZSelectSchema> DefineSelectSchemaFromSections(const TZStatementSectionList& Sections) override;
  Ref<IZSelectSchema> DefineSelectSchemaFromQuery(IZTokenizer& Tokenizer, const UnicodeString& SQL) override;

 protected:
  bool ImplementsGuid(const TGUID& IId) const override {
    return GuidIsOneOf<IZStatementAnalyser>(IId) || TZAbstractObject::ImplementsGuid(IId);
  }

  static TZKeywordList ArrayToStrings(std::initializer_list<const char16_t*> Value) {
    return TZKeywordList(Value);
  }
  // Reads a keyword of up to three words at TokenIndex; WordCount counts the
  // tokens it spans, whitespace and comments between its words included.
  bool CheckForKeyword(const TZTokenList& Tokens, int TokenIndex, const TZKeywordList& Keywords,
                       UnicodeString& Keyword, int& WordCount);
  const TZTokenList* FindSectionTokens(const TZStatementSectionList& Sections, const UnicodeString& Name);
  bool SkipBracketTokens(const TZTokenList& Tokens, int& TokenIndex);
  bool SkipOptionTokens(const TZTokenList& Tokens, int& TokenIndex, const TZKeywordList& Options);
  void FillFieldRefs(IZSelectSchema& SelectSchema, const TZTokenList& SelectTokens);
  void FillTableRefs(IZSelectSchema& SelectSchema, const TZTokenList& FromTokens);

  TZKeywordList FSectionNames;
  TZKeywordList FSelectOptions;
  TZKeywordList FFromJoins;
  TZKeywordList FFromClauses;

 private:
  bool CheckNextTokenForCommaAndWhiteSpaces(const TZTokenList& Tokens, int TokenIndex);
};

}  // namespace tmx
