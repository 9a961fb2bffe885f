#include "base/error.h"

namespace pickwell {

Error::Error(std::string message) : node_(std::make_shared<Node>(Node{std::move(message), {}})) {}

Error::Error(std::string message, Error cause)
    : node_(std::make_shared<Node>(
          Node{std::move(message), std::make_unique<Error>(std::move(cause))})) {}

bool Error::Is(const Error& target) const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    if (e->node_ == target.node_) return true;
  }
  return false;
}

namespace detail {

std::string TranslatePattern(std::string_view pattern, int* wrapIndex) {
  std::string out;
  out.reserve(pattern.size() + 8);
  int argIndex = 0;
  *wrapIndex = -1;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char c = pattern[i];
    if (c == '{' || c == '}') {
      out.append(2, c);  // fmt needs literal braces doubled
      continue;
    }
    if (c != '%' || i + 1 == pattern.size()) {
      out.push_back(c);
      continue;
    }
    char verb = pattern[++i];
    switch (verb) {
      case '%':
        out.push_back('%');
        break;
      case 'w':
        *wrapIndex = argIndex;
        [[fallthrough]];
      case 's':
      case 'd':
      case 'v':
        out += "{}";
        ++argIndex;
        break;
      default:
        out.push_back('%');
        out.push_back(verb);
    }
  }
  return out;
}

}  // namespace detail
}  // namespace pickwell
