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

// For a pattern that matches one whole element, "<tag ...>content</tag>",
// with an opening tag that cannot hold ">" (written with [^>]) and a closing
// tag of `closingTagLength` bytes: the content of the leftmost match, which
// is what a lazy group between the two tags captures. Only the bounds of the
// match are searched for, which lets RE2 stay on its fast path on pages of
// several megabytes.
std::optional<std::string_view> ElementContent(const RE2& pattern, std::string_view text,
                                               size_t closingTagLength);

}  // namespace pickwell
