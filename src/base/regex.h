// Helpers for RE2 patterns run over page bytes.
//
// Patterns are compiled byte-wise (Latin-1), so any bytes of a page, valid
// UTF-8 or not, can stand where a pattern has "." or a negated class; the
// patterns themselves are ASCII.
//
// Thread safety: a compiled RE2 may be shared by any number of threads.
#pragma once

#include <re2/re2.h>

#include <optional>
#include <string_view>

namespace pickwell {

// Options for a byte-wise pattern.
RE2::Options BytewiseRegex();

// The first capture group of the leftmost match of `pattern` in `text`, or
// nothing when there is no match.
std::optional<std::string_view> FirstCapture(const RE2& pattern, std::string_view text);

}  // namespace pickwell
