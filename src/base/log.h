// Diagnostic lines on standard error, each with the local date and time in
// front ("2026/03/14 09:30:05 message"). The user never sees them.
//
// Thread safety: lines from several threads never interleave.
#pragma once

#include <string_view>

#include "base/error.h"

namespace pickwell {

void LogLine(std::string_view message);

// Formats with a printf-style pattern (%s, %d, %v) and logs the line.
template <typename... Args>
void Logf(std::string_view pattern, const Args&... args) {
  LogLine(Sprintf(pattern, args...));
}

}  // namespace pickwell
