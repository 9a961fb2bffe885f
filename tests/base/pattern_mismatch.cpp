// Patterns that must not compile. tests/CMakeLists.txt compiles this file
// once per case (a -D of the case's name) and expects the pattern check to
// stop it; without a case it must compile.
#include <string>

#include "base/error.h"
#include "base/log.h"

namespace pickwell {

void Format(const Error& cause, int number, const std::string& text) {
#if defined(MISSING_ARGUMENT)
  Errorf("%s and %s", text);
#elif defined(EXTRA_ARGUMENT)
  Sprintf("%s", text, number);
#elif defined(WRAP_NEEDS_ERROR)
  Errorf("reading: %w", text);
#elif defined(TWO_CAUSES)
  Errorf("%w, then %w", cause, cause);
#elif defined(INTEGER_VERB)
  Logf("%d items", text);
#elif defined(UNKNOWN_VERB)
  Sprintf("%x", number);
#else
  Errorf("%s %d, %04d: %w", text, number, number, cause);
  Logf("%v%% {braces}", 1.5);
#endif
}

}  // namespace pickwell
