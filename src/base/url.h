// Address parsing and query reading.
//
// ParseURL splits an absolute address into its parts (libcurl's URL parser,
// any scheme accepted, the path kept as written). QueryParam reads one
// parameter of a raw query the way form decoders do: "&"-separated pairs,
// "+" as a blank, %XX escapes; pairs with a bad escape or a ";" are skipped.
//
// Thread safety: all functions are pure and may be called from any thread.
#pragma once

#include <string>
#include <string_view>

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

// The first value of `name` in a raw query, decoded; empty when absent.
std::string QueryParam(std::string_view rawQuery, std::string_view name);

// Decodes a query component ("+" is a blank); fails on a bad %XX escape.
Result<std::string> QueryUnescape(std::string_view text);

}  // namespace pickwell
