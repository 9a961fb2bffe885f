#include "base/url.h"

#include <memory>

#include <curl/curl.h>

namespace pickwell {
namespace {

using UrlHandle = std::unique_ptr<CURLU, decltype(&curl_url_cleanup)>;

// One part of a parsed address; empty when the address has none.
std::string Part(CURLU* handle, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(handle, part, &value, flags) != CURLUE_OK || value == nullptr) return "";
  std::string out(value);
  curl_free(value);
  return out;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

Result<URL> ParseURL(std::string_view address) {
  UrlHandle handle(curl_url(), &curl_url_cleanup);
  if (!handle) return Fail("parse address: out of memory");
  std::string text(address);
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
  std::string path = Part(handle.get(), CURLUPART_PATH, CURLU_URLDECODE);
  url.path = path.empty() ? std::string("/") : std::move(path);
  url.rawQuery = Part(handle.get(), CURLUPART_QUERY);
  url.fragment = Part(handle.get(), CURLUPART_FRAGMENT);
  return url;
}

Result<std::string> QueryUnescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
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

std::string QueryParam(std::string_view rawQuery, std::string_view name) {
  while (!rawQuery.empty()) {
    size_t end = rawQuery.find('&');
    std::string_view pair = rawQuery.substr(0, end);
    rawQuery = end == std::string_view::npos ? std::string_view() : rawQuery.substr(end + 1);
    if (pair.empty() || pair.find(';') != std::string_view::npos) continue;
    size_t eq = pair.find('=');
    auto key = QueryUnescape(pair.substr(0, eq));
    if (!key || *key != name) continue;
    auto value = QueryUnescape(eq == std::string_view::npos ? "" : pair.substr(eq + 1));
    if (value) return *value;
  }
  return "";
}

}  // namespace pickwell
