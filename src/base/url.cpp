/*
 * Wraps libcurl's URL handle for address parsing, and decodes and encodes form-style queries by
 * hand. ParseURL and EscapedPath each own a short-lived CURLU handle that UrlHandle releases.
 * EscapedPath first escapes the bytes libcurl would reject, then resolves the result against a
 * per-thread placeholder base and keeps only the path. Query text goes from ParseQuery through
 * QueryUnescape, one pair at a time, into a name-ordered map that EncodeQuery writes back and
 * QueryParam reads.
 */
#include "base/url.h"

#include <memory>

#include <curl/curl.h>

#include "base/text.h"

namespace pickwell {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// One part of a parsed address; empty when the address has none.
std::string Part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  // curl_url_get allocates the text with libcurl's allocator, so the text is copied out and
  // released with curl_free. A part the address lacks, such as no query or no port, comes back as
  // an error code and so as an empty string.
  char* value = nullptr;
  if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) return "";
  std::string out(value);
  curl_free(value);
  return out;
}

// Gives the value of one hex digit of either case, or -1, which QueryUnescape treats as a bad
// escape.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The bytes an address may not hold as written: non-ASCII, blanks, quotes,
// angle brackets, ...; escapes and the characters that give the address its
// structure are not among them.
bool NeedsEscape(unsigned char c) {
  switch (c) {
    case ' ':
    case '"':
    case '<':
    case '>':
    case '\\':
    case '^':
    case '`':
    case '{':
    case '|':
    case '}':
      return true;
    default:
      return c >= 0x80;
  }
}

// Escapes those bytes with upper-case hex digits.
std::string EscapeUnsafeBytes(std::string_view address) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(address.size());
  size_t copied = 0;  // bytes of `address` already in `out`
  // Each unsafe byte is replaced by an escape, and the runs of safe bytes between them are
  // appended whole. For example, "a b" gives "a%20b", and the byte 0xC3 gives "%C3", since c >> 4
  // and c & 15 pick the two digits.
  for (size_t i = 0; i < address.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(address[i]);
    if (!NeedsEscape(c)) continue;
    out.append(address, copied, i - copied);
    out += {'%', kHex[c >> 4], kHex[c & 15]};
    copied = i + 1;
  }
  // Appends the tail after the last escaped byte, or the whole address when nothing needed
  // escaping.
  out.append(address, copied);
  return out;
}

// Relative addresses resolve against a placeholder; only the path is kept.
// It is parsed once per thread, as pages hold thousands of links.
CURLU* PlaceholderBase() {
  // Each thread keeps its own handle. If the placeholder cannot be set, the handle stays null and
  // every EscapedPath call on that thread yields nothing.
  thread_local UrlHandle base = [] {
    UrlHandle url(curl_url(), &curl_url_cleanup);
    if (url && curl_url_set(url.get(), CURLUPART_URL, "http://base.invalid/", 0) != CURLUE_OK) {
      url.reset();
    }
    return url;
  }();
  return base.get();
}

}  // namespace

Result<URL> ParseURL(std::string_view address) {
  UrlHandle handle(curl_url(), &curl_url_cleanup);
  if (!handle) return Fail("parse address: out of memory");
  std::string text(address);
  // CURLU_NON_SUPPORT_SCHEME lets any scheme through, and CURLU_PATH_AS_IS keeps dot segments such
  // as "/a/../b" instead of collapsing them.
  CURLUcode code = curl_url_set(handle.get(), CURLUPART_URL, text.c_str(),
                                CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS);
  if (code != CURLUE_OK) {
    return Fail(Errorf("parse %s: %s", std::string("\"") + text + "\"", curl_url_strerror(code)));
  }
  URL url;
  url.scheme = Part(handle.get(), CURLUPART_SCHEME);
  url.user = Part(handle.get(), CURLUPART_USER);
  url.host = Part(handle.get(), CURLUPART_HOST);
  url.port = Part(handle.get(), CURLUPART_PORT);
  // Only the path is percent-decoded; the query stays raw for ParseQuery.
  std::string path = Part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
  url.path = path.empty() ? std::string("/") : std::move(path);
  url.rawQuery = Part(handle.get(), CURLUPART_QUERY);
  url.fragment = Part(handle.get(), CURLUPART_FRAGMENT);
  return url;
}

std::optional<std::string> EscapedPath(std::string_view address) {
  CURLU* base = PlaceholderBase();
  if (!base) return std::nullopt;
  // Works on a copy, so the per-thread base is not changed by the address set into it.
  UrlHandle url(curl_url_dup(base), &curl_url_cleanup);
  if (!url) return std::nullopt;
  std::string escaped = EscapeUnsafeBytes(address);
  // Setting a relative address on a handle that already holds a URL resolves it against that URL,
  // so "shop/x" becomes "/shop/x". An absolute address replaces the base entirely.
  if (curl_url_set(url.get(), CURLUPART_URL, escaped.c_str(), CURLU_NON_SUPPORT_SCHEME) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  // Read without CURLU_URLDECODE, so the escapes made above and those already in the address stay
  // as written.
  return Part(url.get(), CURLUPART_PATH);
}

Result<std::string> QueryUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // An escape needs two characters after the percent sign. A trailing "%4" or "%" yields -1
      // here and fails the whole text. For example, "a+b%3D" decodes to "a b=".
      int high = i + 2 < text.size() ? HexDigit(text[i + 1]) : -1;
      int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
      if (high < 0 || low < 0) {
        return Fail(Errorf("invalid URL escape %s", std::string(text.substr(i, 3))));
      }
      out.push_back(static_cast<char>(high * 16 + low));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

QueryValues ParseQuery(std::string_view rawQuery) {
  QueryValues values;
  while (!rawQuery.empty()) {
    size_t end = rawQuery.find('&');
    std::string_view pair = rawQuery.substr(0, end);
    rawQuery = end == std::string_view::npos ? std::string_view() : rawQuery.substr(end + 1);
    // Empty pairs, from "&&" or a trailing "&", are skipped, as is any pair holding a semicolon.
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    size_t eq = pair.find('=');
    // Without an "=", the whole pair is the name and the value is empty. A pair whose name or
    // value has a bad escape is dropped, and the other pairs are kept.
    auto name = QueryUnescape(pair.substr(0, eq));
    auto value = QueryUnescape(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    if (name && value) values[*name].push_back(*value);
  }
  return values;
}

std::string EncodeQuery(const QueryValues& values) {
  std::string out;
  for (const auto& [name, list] : values) {
    for (const std::string& value : list) {
      // The separator goes before every pair but the first. Each pair holds at least "=", so out
      // is never empty after the first pair.
      if (!out.empty()) out += '&';
      out += QueryEscape(name) + "=" + QueryEscape(value);
    }
  }
  return out;
}

std::string QueryParam(std::string_view rawQuery, std::string_view name) {
  // The whole query is decoded on each call. A name's list in the map always holds at least one
  // value, so front() is its first value in query order.
  QueryValues values = ParseQuery(rawQuery);
  auto found = values.find(std::string(name));
  return found == values.end() ? "" : found->second.front();
}

}  // namespace pickwell
