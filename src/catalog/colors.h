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

// The catalogue's form of an entry's colour. A watch label
// ("material · colour · connection") is translated part by part, so
// "铝金属 · jetblack · GPS" becomes "铝金属 · 黑色 · GPS" and keeps telling the
// GPS and cellular models apart; any other text goes through translateColor
// whole.
std::string NormalizeProductColor(std::string_view text);

}  // namespace pickwell
