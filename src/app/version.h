// The application's version, reported by the command line and the page.
#pragma once

namespace pickwell {

inline constexpr const char kVersion[] = "2.0.29";

}  // namespace pickwell
