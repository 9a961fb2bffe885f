// Text helpers over UTF-8 strings: Unicode white space, lower-casing, folding
// and query-component escaping.
//
// Invalid UTF-8 bytes are treated as single U+FFFD characters when decoding
// and copied through unchanged where the text itself is returned.
//
// Thread safety: all functions are pure and may be called from any thread.
#pragma once

#include <string>
#include <string_view>

namespace pickwell {

// Decodes one character at text[pos]; sets *size to the bytes it takes.
// Invalid or truncated sequences decode as U+FFFD with size 1.
char32_t DecodeRune(std::string_view text, size_t pos, size_t* size);
void AppendRune(std::string& out, char32_t rune);

// Unicode white space: tab, LF, VT, FF, CR, space, U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool IsSpace(char32_t rune);

// The text without white space at either end.
std::string_view TrimSpace(std::string_view text);

// Simple Unicode lower-case mapping of every character.
char32_t ToLowerRune(char32_t rune);
std::string ToLower(std::string_view text);

// Equal after lower-casing both texts.
bool EqualFold(std::string_view a, std::string_view b);

// No-break, en, em and ideographic spaces become plain spaces, every run of
// tab, LF, FF, CR and space becomes one space, and the ends are trimmed.
std::string NormalizeSpaces(std::string_view text);

// Query-component escaping: letters, digits and "-_.~" stay, space becomes
// "+", every other byte becomes %XX with upper-case hex digits.
std::string QueryEscape(std::string_view text);

}  // namespace pickwell
