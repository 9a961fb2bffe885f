/*
 * Finds an element's content by matching the opening tag with RE2, then scanning for the closing
 * tag as plain text. One LetterCase setting sets the regex's case sensitivity and also chooses
 * between an exact search and an ASCII-folded search for the closing tag.
 */
#include "base/regex.h"

namespace pickwell {
namespace {

RE2::Options PatternOptions(ElementPattern::LetterCase letterCase) {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  options.set_case_sensitive(letterCase == ElementPattern::kExactCase);
  return options;
}

char LowerAscii(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

}  // namespace

ElementPattern::ElementPattern(const char* openingTag, std::string_view closingTag,
                               LetterCase letterCase)
    : openingTag_(openingTag, PatternOptions(letterCase)),
      closingTag_(closingTag),
      letterCase_(letterCase) {}

std::optional<std::string_view> ElementPattern::Content(std::string_view page) const {
  re2::StringPiece tag;
  // One submatch slot holds the whole match, so tag spans the opening tag and the content starts
  // just past it.
  if (!openingTag_.Match(re2::StringPiece(page.data(), page.size()), 0, page.size(),
                         RE2::UNANCHORED, &tag, 1)) {
    return std::nullopt;
  }
  // A later opening tag ends later, so when no closing tag follows the
  // leftmost one, none follows any.
  size_t start = tag.data() - page.data() + tag.size();
  size_t end = FindClosingTag(page, start);
  if (end == std::string_view::npos) return std::nullopt;
  return page.substr(start, end - start);
}

size_t ElementPattern::FindClosingTag(std::string_view page, size_t from) const {
  if (letterCase_ == kExactCase) return page.find(closingTag_, from);
  // Tags begin with "<", which has no case.
  for (size_t at = page.find(closingTag_[0], from); at != std::string_view::npos;
       at = page.find(closingTag_[0], at + 1)) {
    std::string_view candidate = page.substr(at, closingTag_.size());
    // A candidate cut short by the end of the page means no later start can fit either, so the
    // search stops.
    if (candidate.size() < closingTag_.size()) break;
    bool same = true;
    // Index 0 is the '<' that find already matched. Only ASCII letters are folded; other bytes
    // must be equal.
    for (size_t i = 1; i < candidate.size() && same; ++i) {
      same = LowerAscii(candidate[i]) == LowerAscii(closingTag_[i]);
    }
    if (same) return at;
  }
  return std::string_view::npos;
}

}  // namespace pickwell
