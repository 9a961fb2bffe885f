#include "app/app_info.h"

namespace pickwell {

OrderedJson ToJson(const AppInfo& info) {
  OrderedJson out = OrderedJson::object();
  out["platform"] = info.platform;
  out["version"] = info.version;
  out["repository"] = info.repository;
  return out;
}

OrderedJson ToJson(const UpdateInfo& info) {
  OrderedJson out = OrderedJson::object();
  out["currentVersion"] = info.currentVersion;
  out["latestVersion"] = info.latestVersion;
  out["available"] = info.available;
  out["name"] = info.name;
  out["notes"] = info.notes;
  out["publishedAt"] = info.publishedAt;
  out["releaseURL"] = info.releaseURL;
  out["downloadSize"] = info.downloadSize;
  return out;
}

}  // namespace pickwell
