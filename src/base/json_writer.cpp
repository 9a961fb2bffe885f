#include "base/json_writer.h"

#include <array>
#include <charconv>
#include <cstdint>

namespace pickwell {

namespace {

// What a byte asks of the string writer: 0 copy it, 1 escape it, 2 it starts
// (or wrongly continues) a multi-byte sequence.
constexpr auto kByteClass = [] {
  std::array<uint8_t, 256> table{};
  for (int c = 0; c < 0x20; ++c) table[c] = 1;
  table['"'] = 1;
  table['\\'] = 1;
  for (int c = 0x80; c < 0x100; ++c) table[c] = 2;
  return table;
}();

void AppendEscaped(std::string& out, unsigned char c) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (c) {
    case '"':
      out += "\\\"";
      return;
    case '\\':
      out += "\\\\";
      return;
    case '\b':
      out += "\\b";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\f':
      out += "\\f";
      return;
    case '\r':
      out += "\\r";
      return;
    default: {
      char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
      out.append(escaped, sizeof escaped);
    }
  }
}

// The length of the well-formed UTF-8 sequence starting at text[pos] (a byte
// of 0x80 or above), or 0 when it is not one; then *bad is how many bytes the
// replacement covers: the lead byte alone when it can start no sequence,
// else the bytes before the first that breaks it (which is read again).
size_t Utf8Sequence(std::string_view text, size_t pos, size_t* bad) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  size_t length;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    *bad = 1;
    return 0;
  }
  for (size_t i = 1; i < length; ++i) {
    bool fits = pos + i < text.size() && (i == 1 ? byte(pos + i) >= low && byte(pos + i) <= high
                                                 : byte(pos + i) >= 0x80 && byte(pos + i) <= 0xBF);
    if (!fits) {
      *bad = i;
      return 0;
    }
  }
  return length;
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
  out += '"';
  // Plain characters and well-formed sequences are copied a run at a time.
  size_t run = 0;
  size_t pos = 0;
  while (pos < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[pos]);
    uint8_t kind = kByteClass[c];
    if (kind == 0) {
      ++pos;
      continue;
    }
    size_t bad = 0;
    size_t length = kind == 2 ? Utf8Sequence(text, pos, &bad) : 0;
    if (length != 0) {
      pos += length;
      continue;
    }
    out.append(text.data() + run, pos - run);
    if (kind == 1) {
      AppendEscaped(out, c);
      ++pos;
    } else {
      out += "\xEF\xBF\xBD";
      pos += bad;
    }
    run = pos;
  }
  out.append(text.data() + run, pos - run);
  out += '"';
}

void AppendJsonInteger(std::string& out, long long value) {
  char digits[24];
  auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  out.append(digits, end);
}

}  // namespace pickwell
