// Finding elements of HTML pages by pattern.
//
// Patterns are compiled byte-wise (Latin-1), so any bytes of a page, valid
// UTF-8 or not, can stand where a pattern has a negated class; the patterns
// themselves are ASCII.
//
// Thread safety: an ElementPattern may be shared by any number of threads.
#pragma once

#include <re2/re2.h>

#include <optional>
#include <string>
#include <string_view>

namespace pickwell {

// One element "<tag ...>content</tag>", found as the pattern
// "(?s)<opening tag>(.*?)<closing tag>" finds it: the leftmost opening tag
// that a closing tag follows, and the content up to the first closing tag
// after it. Only the opening tag is a pattern; it must end at the first ">"
// after its start (as "<tag[^>]*>" does). The closing tag is searched as
// text, so pages of several megabytes cost little more than one pass.
class ElementPattern {
 public:
  enum LetterCase { kExactCase, kAnyCase };  // for both tags

  ElementPattern(const char* openingTag, std::string_view closingTag, LetterCase letterCase);

  // The content of the element; nothing when the page has none.
  std::optional<std::string_view> Content(std::string_view page) const;

 private:
  size_t FindClosingTag(std::string_view page, size_t from) const;

  const RE2 openingTag_;
  const std::string closingTag_;
  const LetterCase letterCase_;
};

}  // namespace pickwell
