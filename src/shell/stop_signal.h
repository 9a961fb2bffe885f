// SIGINT and SIGTERM as a request to stop: the handler only records it, and
// one thread waiting in WaitForStopRequest does the work (shutdown) outside
// signal context.
//
// Thread safety: InstallStopSignals once, from the main thread, before other
// threads start; the rest from any thread.
#pragma once

#include "base/error.h"

namespace pickwell {

Result<void> InstallStopSignals();
// Blocks until SIGINT, SIGTERM or RequestStop.
void WaitForStopRequest();
// Wakes the waiter as a signal would (used when the program stops by itself).
void RequestStop();

}  // namespace pickwell
