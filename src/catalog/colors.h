// Chinese names for the English colour and band names Apple's pages use.
//
// Thread safety: pure functions over a read-only table.
#pragma once

#include <string>
#include <string_view>

namespace pickwell {

// The Chinese name for an English colour or band name. A text that equals a
// name in the table gets its Chinese name; otherwise the first name found
// inside the text (case-insensitively, longest names first, names of equal
// length in byte order) names the whole text, so "Space Black Titanium"
// becomes "黑色钛金属". Empty texts and texts without a known name (Chinese
// names included) come back unchanged.
std::string translateColor(std::string_view text);

// The same mapping, applied by the catalogue to every entry's colour.
inline std::string NormalizeProductColor(std::string_view text) {
  return translateColor(text);
}

}  // namespace pickwell
