// Browser mode: the program without a window. The page and the bridge are
// served over HTTP on a loopback address, and the user opens the printed
// address (which carries the session token) in any browser.
//
//   GET /, GET /assets/...     the page; the document carries one extra script
//                              publishing window.pickwell.Desktop over fetch
//   POST /bridge/<Method>      body: JSON array of arguments
//                              header: Authorization: Bearer TOKEN
//     200 {"result": ...} | 200 {"error": "failure text"}
//     400 malformed body or arguments, 401 missing or wrong token,
//     403 Host header other than the bound address, 404 unknown or internal
//     operation, 405 any other HTTP method
//
// Thread safety: requests are served on a pool of threads; page calls may run
// concurrently, as in the window.
#pragma once

#include <string>

#include "app/desktop.h"
#include "shell/dispatcher.h"

namespace pickwell {

// Runs startup, serves on host:port (0: a free port), prints
// "http://HOST:PORT/?token=TOKEN" on standard output, and on SIGINT or
// SIGTERM runs shutdown and returns. The result is the process exit status.
int RunBrowserMode(Desktop& desktop, Dispatcher& dispatcher, const std::string& host, int port);

}  // namespace pickwell
