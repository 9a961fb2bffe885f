/*
 * Decodes and encodes UTF-8 one character at a time, and builds trimming, lower-casing,
 * case-insensitive comparison, space normalizing and query escaping on top. DecodeRune is the
 * shared reader: an invalid sequence comes back as U+FFFD with size 1, so callers always advance
 * and can tell bad bytes from a real U+FFFD, which has size 3. Lower-casing walks a table of
 * ranges included at build time.
 */
#include "base/text.h"

#include <cstdint>

namespace pickwell {
namespace {

// A range maps characters from first to last whose distance from first is a multiple of stride to
// themselves plus delta. With first 0x100, stride 2 and delta 1, 0x102 becomes 0x103 and 0x101 is
// left alone.
struct LowerRange {
  char32_t first;
  char32_t last;
  int stride;
  int delta;
};

constexpr LowerRange kLowerRanges[] = {
#include "base/lower_table.inc"
};

}  // namespace

char32_t DecodeRune(std::string_view text, size_t pos, size_t* size) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char b0 = byte(pos);
  *size = 1;
  if (b0 < 0x80) return b0;
  int extra;
  char32_t rune;
  char32_t minimum;
  if ((b0 & 0xE0) == 0xC0) {
    extra = 1, rune = b0 & 0x1F, minimum = 0x80;
  } else if ((b0 & 0xF0) == 0xE0) {
    extra = 2, rune = b0 & 0x0F, minimum = 0x800;
  } else if ((b0 & 0xF8) == 0xF0) {
    extra = 3, rune = b0 & 0x07, minimum = 0x10000;
  } else {
    return U'\uFFFD';
  }
  // With two bytes left from pos and extra 2, pos + 2 equals size, so the three-byte sequence
  // counts as truncated.
  if (pos + extra >= text.size()) return U'\uFFFD';  // truncated
  for (int i = 1; i <= extra; ++i) {
    unsigned char b = byte(pos + i);
    if ((b & 0xC0) != 0x80) return U'\uFFFD';
    rune = (rune << 6) | (b & 0x3F);
  }
  // This refuses overlong forms (C0 80 gives 0, below the minimum 0x80), values above U+10FFFF and
  // surrogates, and size stays 1.
  if (rune < minimum || rune > 0x10FFFF || (rune >= 0xD800 && rune <= 0xDFFF)) return U'\uFFFD';
  *size = extra + 1;
  return rune;
}

void AppendRune(std::string& out, char32_t rune) {
  if (rune < 0x80) {
    out.push_back(static_cast<char>(rune));
  } else if (rune < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (rune >> 6)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else if (rune < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (rune >> 12)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (rune >> 18)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((rune >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (rune & 0x3F)));
  }
}

bool IsSpace(char32_t r) {
  switch (r) {
    case '\t':
    case '\n':
    case '\v':
    case '\f':
    case '\r':
    case ' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

std::string_view TrimSpace(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t size;
    char32_t r = DecodeRune(text, start, &size);
    if (!IsSpace(r)) break;
    start += size;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back to the first byte of the last character.
    size_t begin = end - 1;
    // At most three continuation bytes are stepped over. If decoding from there does not end
    // exactly at end, the tail is invalid bytes, and trimming stops.
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80 &&
           end - begin < 4) {
      --begin;
    }
    size_t size;
    char32_t r = DecodeRune(text, begin, &size);
    if (begin + size != end || !IsSpace(r)) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

char32_t ToLowerRune(char32_t r) {
  if (r < 0x80) return (r >= 'A' && r <= 'Z') ? r + 32 : r;
  for (const LowerRange& range : kLowerRanges) {
    // The loop relies on the ranges being sorted by first: once r is below a range's first, no
    // later range can hold it.
    if (r < range.first) break;
    if (r <= range.last && (r - range.first) % range.stride == 0) {
      return static_cast<char32_t>(static_cast<int32_t>(r) + range.delta);
    }
  }
  return r;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  // ASCII letters are lowered in place; from the first other byte on, the
  // rest is decoded character by character.
  size_t i = 0;
  for (; i < out.size(); ++i) {
    unsigned char b = static_cast<unsigned char>(out[i]);
    if (b >= 0x80) break;
    if (b >= 'A' && b <= 'Z') out[i] = static_cast<char>(b + 32);
  }
  // The lowered ASCII prefix is kept, and the rest is decoded from text, because lowering can
  // change a character's byte length.
  if (i == out.size()) return out;
  out.resize(i);
  while (i < text.size()) {
    size_t size;
    char32_t r = DecodeRune(text, i, &size);
    // U+FFFD with size 1 marks an invalid byte. An encoded U+FFFD has size 3 and is lowered like
    // any other character.
    if (r == U'\uFFFD' && size == 1) {
      out.push_back(text[i]);  // keep invalid bytes as they are
    } else {
      AppendRune(out, ToLowerRune(r));
    }
    i += size;
  }
  return out;
}

bool EqualFold(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if ((ca | cb) < 0x80) {  // two ASCII characters: no decoding needed
      if (ca != cb) {
        // OR-ing with 0x20 lowers letters. The range check stops pairs such as '@' and '`' (0x40
        // and 0x60) from counting as equal.
        unsigned char lower = ca | 0x20;
        if (lower != (cb | 0x20) || lower < 'a' || lower > 'z') return false;
      }
      ++i, ++j;
      continue;
    }
    size_t sa, sb;
    char32_t ra = DecodeRune(a, i, &sa);
    char32_t rb = DecodeRune(b, j, &sb);
    // Invalid bytes on either side decode to U+FFFD, so they match each other.
    if (ra != rb && ToLowerRune(ra) != ToLowerRune(rb)) return false;
    i += sa;
    j += sb;
  }
  return i == a.size() && j == b.size();
}

std::string NormalizeSpaces(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool pendingSpace = false;
  for (size_t i = 0; i < text.size();) {
    size_t size;
    char32_t r = DecodeRune(text, i, &size);
    bool space = r == ' ' || r == '\t' || r == '\n' || r == '\f' || r == '\r' || r == 0xA0 ||
                 r == 0x2002 || r == 0x2003 || r == 0x3000;
    if (space) {
      pendingSpace = true;
    } else {
      // A space is written only between two kept characters. The empty check drops leading runs,
      // and trailing runs are never written.
      if (pendingSpace && !out.empty()) out.push_back(' ');
      pendingSpace = false;
      out.append(text.substr(i, size));
    }
    i += size;
  }
  // Other Unicode spaces, such as U+2009, are copied as they are; trimming still removes them from
  // the ends.
  return std::string(TrimSpace(out));
}

std::string QueryEscape(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size() * 3);
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '_' || c == '.' || c == '~') {
      out.push_back(static_cast<char>(c));
    } else if (c == ' ') {
      out.push_back('+');
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
  }
  return out;
}

}  // namespace pickwell
