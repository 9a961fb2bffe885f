// AppInfo and UpdateInfo: what the page learns about the program's version.
//
// Thread safety: plain values.
#pragma once

#include <cstdint>
#include <string>

#include "base/json.h"

namespace pickwell {

struct AppInfo {
  std::string platform;  // the page keys its update control on "windows"
  std::string version;
  std::string repository;
};

struct UpdateInfo {
  std::string currentVersion;
  std::string latestVersion;
  bool available = false;
  std::string name;
  std::string notes;
  std::string publishedAt;
  std::string releaseURL;
  int64_t downloadSize = 0;  // bytes
};

// Keys in declared order.
OrderedJson ToJson(const AppInfo& info);
OrderedJson ToJson(const UpdateInfo& info);

}  // namespace pickwell
