/*
 * Decodes HTML character references in text. UnescapeHTML copies the runs between '&' signs and
 * hands each '&' to DecodeNumeric or DecodeNamed. These append the decoded characters and return
 * how many bytes they consumed, and a zero count makes the '&' literal. Named lookups
 * binary-search the included entity table, first for the name with its ';' and then for shorter
 * legacy prefixes without one.
 */
#include "base/html.h"

#include <algorithm>
#include <iterator>

#include "base/text.h"

namespace pickwell {
namespace {

struct Entity {
  std::string_view name;  // with ";" except for the legacy names
  std::string_view value;
};

// FindEntity searches this table with lower_bound, which finds names only if the included rows are
// sorted by name in byte order.
constexpr Entity kEntities[] = {
#include "base/html_entities.inc"
};

// The longest name, "CounterClockwiseContourIntegral;", and the longest legacy
// name without ";".
constexpr size_t kMaxNameLength = 32;
constexpr size_t kMaxLegacyNameLength = 6;

const std::string_view* FindEntity(std::string_view name) {
  auto it = std::lower_bound(std::begin(kEntities), std::end(kEntities), name,
                             [](const Entity& e, std::string_view n) { return e.name < n; });
  if (it == std::end(kEntities) || it->name != name) return nullptr;
  return &it->value;
}

// What numeric references to 0x80-0x9F mean (0 where the code point stays).
constexpr char16_t kWindows1252[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

bool IsAsciiAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Decodes the numeric reference at text[pos] ("&#..."); returns the bytes
// consumed, or 0 when there are no digits.
size_t DecodeNumeric(std::string_view text, size_t pos, std::string& out) {
  // pos points at '&' and pos + 1 at '#', so the digits or the 'x' start two bytes on.
  size_t i = pos + 2;
  int base = 10;
  if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  }
  size_t digitsStart = i;
  uint32_t code = 0;
  for (; i < text.size(); ++i) {
    int digit =
        base == 16 ? HexValue(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
    if (digit < 0) break;
    // Capping at 0x110000 keeps code * 16 + digit within uint32_t however many digits follow.
    // "&#99999999999;" stops at 0x110000 and decodes to U+FFFD.
    code =
        std::min<uint32_t>(code * base + digit, 0x110000);  // saturate: all too-large values alike
  }
  // "&#;" or "&#x;" has no digits and returns 0, so the caller keeps the '&' as text.
  if (i == digitsStart) return 0;
  // The ';' is optional: "&#65x" decodes to "A", consumes four bytes and leaves "x".
  if (i < text.size() && text[i] == ';') ++i;

  char32_t rune = code;
  if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
    rune = U'\uFFFD';
  } else if (code >= 0x80 && code <= 0x9F && kWindows1252[code - 0x80] != 0) {
    rune = kWindows1252[code - 0x80];
  }
  AppendRune(out, rune);
  return i - pos;
}

// Decodes the named reference at text[pos] ("&name"); returns the bytes
// consumed, or 0 when no name matches.
size_t DecodeNamed(std::string_view text, size_t pos, std::string& out) {
  size_t start = pos + 1;
  size_t end = start;
  while (end < text.size() && end - start < kMaxNameLength && IsAsciiAlnum(text[end])) ++end;
  if (end == start) return 0;
  if (end < text.size() && text[end] == ';') {
    if (const std::string_view* value = FindEntity(text.substr(start, end - start + 1))) {
      out += *value;
      return end + 1 - pos;
    }
  }
  // Tries the longest legacy-length prefix first, down to two characters. For "&notit;", "notit;"
  // is not found, then "notit", "noti" and "not" are tried. "not" matches, four bytes are
  // consumed, and "it;" stays as text.
  for (size_t length = std::min(end - start, kMaxLegacyNameLength); length >= 2; --length) {
    if (const std::string_view* value = FindEntity(text.substr(start, length))) {
      out += *value;
      // The count covers the '&' and the matched name only; no ';' is consumed here.
      return 1 + length;
    }
  }
  return 0;
}

}  // namespace

std::string UnescapeHTML(std::string_view text) {
  size_t amp = text.find('&');
  // Text without any '&' is returned as a plain copy.
  if (amp == std::string_view::npos) return std::string(text);
  std::string out(text.substr(0, amp));
  out.reserve(text.size());
  size_t pos = amp;
  while (pos < text.size()) {
    if (text[pos] != '&') {
      size_t next = text.find('&', pos);
      if (next == std::string_view::npos) next = text.size();
      out.append(text.substr(pos, next - pos));
      pos = next;
      continue;
    }
    bool numeric = pos + 1 < text.size() && text[pos + 1] == '#';
    size_t used = numeric ? DecodeNumeric(text, pos, out) : DecodeNamed(text, pos, out);
    // Nothing decoded: emit the '&' alone and rescan from the next byte, so "&&amp;" gives "&&".
    if (used == 0) {
      out.push_back('&');
      used = 1;
    }
    pos += used;
  }
  return out;
}

}  // namespace pickwell
