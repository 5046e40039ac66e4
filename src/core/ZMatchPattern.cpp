#include "src/core/ZMatchPattern.h"

#include <unicode/ustring.h>

#include <vector>

namespace tmx {

namespace {

using CaseMapper = int32_t (*)(UChar*, int32_t, const UChar*, int32_t, const char*, UErrorCode*);

UnicodeString MapCase(const UnicodeString& s, CaseMapper mapper) {
  if (s.empty()) return s;
  UnicodeString r(s.size(), u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t length =
      mapper(reinterpret_cast<UChar*>(r.data()), static_cast<int32_t>(r.size()),
             reinterpret_cast<const UChar*>(s.data()), static_cast<int32_t>(s.size()), "", &status);
  if (status == U_BUFFER_OVERFLOW_ERROR) {
    r.assign(static_cast<std::size_t>(length), u'\0');
    status = U_ZERO_ERROR;
    length = mapper(reinterpret_cast<UChar*>(r.data()), length, reinterpret_cast<const UChar*>(s.data()),
                    static_cast<int32_t>(s.size()), "", &status);
  }
  if (U_FAILURE(status)) return s;
  r.resize(static_cast<std::size_t>(length));
  return r;
}

// The matcher over one pattern and one text. After a run of "*" the search
// for the rest of the pattern depends only on the two positions, and once it
// fails from a text position it fails from every later one; remembering the
// first failing position per pattern position makes many stars cost
// polynomial, not exponential, time.
class Matcher {
 public:
  Matcher(const UnicodeString& pattern, const UnicodeString& text)
      : P(pattern), T(text), failFrom_(pattern.size() + 1, text.size()) {}

  bool Matche(std::size_t p, std::size_t t) {
    if (p + 1 == P.size() && P[p] == u'*') return true;
    while (p < P.size()) {
      if (t >= T.size()) return P.size() - p == 1 && P[p] == u'*';
      switch (P[p]) {
        case u'*':
          return MatchAfterStar(p, t);
        case u'[':
          if (!MatchSet(p, T[t])) return false;
          break;
        case u'?':
          break;
        default:
          if (P[p] != T[t]) return false;
      }
      ++p;
      ++t;
    }
    return t >= T.size();
  }

 private:
  bool MatchAfterStar(std::size_t p, std::size_t t) {
    while (p < P.size() && (P[p] == u'*' || P[p] == u'?')) {
      if (P[p] == u'?') {
        if (t >= T.size()) break;
        ++t;
      }
      ++p;
    }
    if (p >= P.size()) return true;
    if (t >= T.size()) return false;
    const std::size_t end = failFrom_[p];
    for (std::size_t u = t; u < end; ++u)
      if ((T[u] == P[p] || P[p] == u'[') && Matche(p, u)) return true;
    if (t < failFrom_[p]) failFrom_[p] = t;
    return false;
  }

  // Evaluates the set starting at P[p] == '[' against c; on a match p is
  // left on the set's closing "]". A malformed set matches nothing.
  bool MatchSet(std::size_t& p, char16_t c) {
    std::size_t q = p + 1;
    bool negate = false;
    if (q < P.size() && (P[q] == u'!' || P[q] == u'^')) {
      negate = true;
      ++q;
    }
    if (q >= P.size() || P[q] == u']') return false;  // "[]", "[!]"
    bool found = false;
    for (bool first = true;; first = false) {
      if (q >= P.size()) return false;  // no closing "]"
      const char16_t x = P[q];
      if (x == u']' && !first) break;
      if (q + 1 < P.size() && P[q + 1] == u'-' && !(first && x == u'-')) {
        if (q + 2 >= P.size() || P[q + 2] == u']') return false;  // "[a-]"
        const char16_t y = P[q + 2];
        if (x <= y && c >= x && c <= y) found = true;
        q += 3;
      } else {
        if (x == c) found = true;
        ++q;
      }
    }
    p = q;
    return found != negate;
  }

  const UnicodeString& P;
  const UnicodeString& T;
  // Per pattern position after a star run: the first text position from
  // which the rest of the pattern is known not to match.
  std::vector<std::size_t> failFrom_;
};

}  // namespace

UnicodeString LocaleLowerCase(const UnicodeString& S) {
  return MapCase(S, u_strToLower);
}

UnicodeString LocaleUpperCase(const UnicodeString& S) {
  return MapCase(S, u_strToUpper);
}

bool IsMatch(const UnicodeString& Pattern, const UnicodeString& Text) {
  if (Pattern.empty() || Text.empty()) return false;
  const UnicodeString pattern = LocaleLowerCase(Pattern);
  const UnicodeString text = LocaleLowerCase(Text);
  return Matcher(pattern, text).Matche(0, 0);
}

}  // namespace tmx
