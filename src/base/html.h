// HTML character references: named ("&amp;", "&nbsp;", the whole HTML set,
// including the legacy names that also work without ";"), decimal ("&#233;")
// and hexadecimal ("&#xE9;").
//
// Thread safety: pure functions; the entity table is read-only.
#pragma once

#include <string>
#include <string_view>

namespace pickwell {

// Replaces every character reference in `text` by the character(s) it names,
// as a browser does in text content: a name without ";" decodes only for the
// legacy names, using the longest one that starts the run ("&notit;" gives
// "¬it;"); numeric references to 0, surrogates or beyond U+10FFFF give U+FFFD
// and 0x80-0x9F take their windows-1252 meaning. Anything that is not a
// reference is kept as written.
std::string UnescapeHTML(std::string_view text);

}  // namespace pickwell
