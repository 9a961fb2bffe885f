// The application's version and source repository, reported by the command
// line and the page.
#pragma once

#include <string>

#include "base/endpoints.h"

namespace pickwell {

inline constexpr const char kVersion[] = "2.0.29";
inline constexpr const char kRepository[] = "Norvane/pickwell-15";

// Names the program in the requests it makes as itself (the catalogue
// pages): edge servers often refuse a request that names no client at all.
inline std::string ProgramUserAgent() {
  return std::string("Pickwell/") + kVersion + " (+" + links::kProjectPage + ")";
}

}  // namespace pickwell
