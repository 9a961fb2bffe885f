// The application's version and source repository, reported by the command
// line and the page.
#pragma once

namespace pickwell {

inline constexpr const char kVersion[] = "2.0.29";
inline constexpr const char kRepository[] = "Norvane/pickwell-15";

}  // namespace pickwell
