// The user's locale, by which the dataset components compare and sort text:
// ICU's default locale, which is the C library's locale or, where that is
// "C", the environment's (LC_ALL, LC_MESSAGES, LANG), and en_US_POSIX for
// "C" itself. Its tag names a server's ICU collation of the same locale; its
// comparison answers for a server that has no such collation.
#pragma once

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/stringpiece.h>

#include <memory>
#include <stdexcept>
#include <string>

namespace tmx::test {

// The locale's BCP 47 tag ("en-US-u-va-posix", "pt-BR").
inline std::string UserLocaleTag() {
  UErrorCode Status = U_ZERO_ERROR;
  const std::string Tag = icu::Locale::getDefault().toLanguageTag<std::string>(Status);
  if (U_FAILURE(Status)) throw std::runtime_error("no language tag for the user's locale");
  return Tag;
}

// -1, 0 or 1 as the locale orders two UTF-8 texts, case-sensitive; texts the
// locale holds equal by their code points, as a deterministic collation of
// the servers breaks such ties.
inline int UserLocaleCompare(const std::string& A, const std::string& B) {
  thread_local std::unique_ptr<icu::Collator> Collator;
  UErrorCode Status = U_ZERO_ERROR;
  if (!Collator) Collator.reset(icu::Collator::createInstance(icu::Locale::getDefault(), Status));
  if (U_FAILURE(Status) || !Collator) throw std::runtime_error("no collator for the user's locale");
  const UCollationResult Result = Collator->compareUTF8(icu::StringPiece(A), icu::StringPiece(B), Status);
  if (U_FAILURE(Status)) throw std::runtime_error("the user's locale cannot compare the texts");
  if (Result != UCOL_EQUAL) return Result == UCOL_LESS ? -1 : 1;
  return A < B ? -1 : B < A ? 1 : 0;
}

}  // namespace tmx::test
