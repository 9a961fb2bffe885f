#include "base/regex.h"

namespace pickwell {

RE2::Options BytewiseRegex() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

std::optional<std::string_view> ElementContent(const RE2& pattern, std::string_view text,
                                               size_t closingTagLength) {
  re2::StringPiece match;
  if (!pattern.Match(re2::StringPiece(text.data(), text.size()), 0, text.size(), RE2::UNANCHORED,
                     &match, 1)) {
    return std::nullopt;
  }
  std::string_view element(match.data(), match.size());
  size_t contentStart = element.find('>') + 1;
  return element.substr(contentStart, element.size() - closingTagLength - contentStart);
}

}  // namespace pickwell
