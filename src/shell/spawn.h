// Starting helper programs (xdg-open, notify-send, clipboard tools) with an
// argument vector: never through a shell, so nothing in an argument is
// interpreted.
//
// Thread safety: may be called from any thread.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/error.h"

namespace pickwell {

// The full path of `program` found on PATH, or "" when it is not installed.
std::string FindProgram(const std::string& program);

// Starts argv[0] (looked up on PATH) with `input` on its standard input and
// its output discarded, and waits for it up to `timeoutSeconds`; its exit
// status, or a failure when it could not start, failed or took too long (it
// is then killed).
Result<int> RunProgram(const std::vector<std::string>& argv, int timeoutSeconds,
                       std::string_view input = {});

// Starts argv[0] without waiting; the child is reaped in the background.
Result<void> StartProgram(const std::vector<std::string>& argv);

}  // namespace pickwell
