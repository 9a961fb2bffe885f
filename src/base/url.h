// Address parsing and query reading.
//
// ParseURL splits an absolute address into its parts (libcurl's URL parser,
// any scheme accepted, the path kept as written); EscapedPath reads the path
// of a link that may also be relative. ParseQuery and QueryParam read a raw
// query the way form decoders do: "&"-separated pairs, "+" as a blank, %XX
// escapes; pairs with a bad escape or a ";" are skipped.
//
// Thread safety: all functions are pure and may be called from any thread
// (EscapedPath keeps one parsed placeholder address per thread).
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace pickwell {

struct URL {
  std::string scheme;    // lower case, e.g. "https"
  std::string user;      // user name part; empty when none
  std::string host;      // without the port
  std::string port;      // as written; empty when the address names none
  std::string path;      // percent-decoded, "/" when the address has none
  std::string rawQuery;  // after "?", still escaped; empty when none
  std::string fragment;

  // host, or host ":" port when the address names a port.
  std::string HostPort() const { return port.empty() ? host : host + ":" + port; }
};

// Parses an absolute address (scheme, host, optional port, path, query).
Result<URL> ParseURL(std::string_view address);

// The path of an absolute or relative address ("/uk/shop/x", "shop/x",
// "https://host/x?y") in percent-encoded form: bytes an address may not hold
// as written (non-ASCII, blanks, quotes, ...) are escaped, escapes already
// there are kept. Nothing when the address does not parse.
std::optional<std::string> EscapedPath(std::string_view address);

// The parameters of a raw query, decoded: name → values in query order.
using QueryValues = std::map<std::string, std::vector<std::string>>;
QueryValues ParseQuery(std::string_view rawQuery);

// Form encoding: names in ascending order, every value query-escaped
// (blanks as "+"), pairs joined by "&".
std::string EncodeQuery(const QueryValues& values);

// The first value of `name` in a raw query, decoded; empty when absent.
std::string QueryParam(std::string_view rawQuery, std::string_view name);

// Decodes a query component ("+" is a blank); fails on a bad %XX escape.
Result<std::string> QueryUnescape(std::string_view text);

}  // namespace pickwell
