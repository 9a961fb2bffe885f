#include "base/regex.h"

namespace pickwell {

RE2::Options BytewiseRegex() {
  RE2::Options options;
  options.set_encoding(RE2::Options::EncodingLatin1);
  return options;
}

std::optional<std::string_view> FirstCapture(const RE2& pattern, std::string_view text) {
  re2::StringPiece capture;
  if (!RE2::PartialMatch(re2::StringPiece(text.data(), text.size()), pattern, &capture)) {
    return std::nullopt;
  }
  return std::string_view(capture.data(), capture.size());
}

}  // namespace pickwell
