/*
 * Builds chained Error values and fills printf-style patterns that were checked when compiling.
 * Each Error holds a shared node with its message and an owned cause, so copies share one node. Is
 * walks the chain from the error itself through every cause and compares nodes.
 */
#include "base/error.h"

#include <algorithm>

namespace pickwell {

Error::Error(std::string message) : node_(std::make_shared<Node>(Node{std::move(message), {}})) {}

Error::Error(std::string message, Error cause)
    : node_(std::make_shared<Node>(
          Node{std::move(message), std::make_unique<Error>(std::move(cause))})) {}

bool Error::Is(const Error& target) const {
  for (const Error* e = this; e != nullptr; e = e->cause()) {
    // Identity, not text: two errors built separately with the same message never match.
    if (e->node_ == target.node_) return true;
  }
  return false;
}

namespace detail {

std::string Render(std::string_view pattern, std::span<const std::string> args) {
  std::string out;
  out.reserve(pattern.size() + 16);
  size_t used = 0;
  size_t next = 0;
  for (size_t i = 0; i < pattern.size(); i = next) {
    if (pattern[i] != '%') {
      next = std::min(pattern.find('%', i), pattern.size());
      out.append(pattern.substr(i, next - i));
      continue;
    }
    Verb verb = ReadVerb(pattern, i, &next);
    if (verb.letter == '%') {
      out.push_back('%');
      continue;
    }
    // CheckPattern already matched verbs to arguments when compiling, so used stays below
    // args.size().
    const std::string& text = args[used++];
    // %0Nd: zeros between the sign and the digits up to N digits.
    size_t sign = !text.empty() && text[0] == '-' ? 1 : 0;
    size_t digits = text.size() - sign;
    out.append(text, 0, sign);
    // Example: %03d with "-5" gives sign 1 and digits 1, so "-", then "00", then "5", making
    // "-005". A text that already has N digits gets no zeros.
    if (static_cast<size_t>(verb.width) > digits) out.append(verb.width - digits, '0');
    out.append(text, sign);
  }
  return out;
}

}  // namespace detail
}  // namespace pickwell
