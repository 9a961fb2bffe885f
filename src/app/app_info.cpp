/*
 * Turns AppInfo and UpdateInfo into ordered JSON objects for the page. Each type has a constant
 * table that pairs a key name with a member, and WriteFields walks that table.
 */
#include "app/app_info.h"

namespace pickwell {
namespace {

// The Field entries come out as keys in this order, and the key strings are the names the page
// reads, so renaming one changes the page's view.
constexpr FieldTable kAppInfoFields("AppInfo", Field("platform", &AppInfo::platform),
                                    Field("version", &AppInfo::version),
                                    Field("repository", &AppInfo::repository));

constexpr FieldTable kUpdateInfoFields(
    "UpdateInfo", Field("currentVersion", &UpdateInfo::currentVersion),
    Field("latestVersion", &UpdateInfo::latestVersion), Field("available", &UpdateInfo::available),
    Field("name", &UpdateInfo::name), Field("notes", &UpdateInfo::notes),
    Field("publishedAt", &UpdateInfo::publishedAt), Field("releaseURL", &UpdateInfo::releaseURL),
    Field("downloadSize", &UpdateInfo::downloadSize));

}  // namespace

OrderedJson ToJson(const AppInfo& info) {
  return WriteFields(kAppInfoFields, info);
}

OrderedJson ToJson(const UpdateInfo& info) {
  return WriteFields(kUpdateInfoFields, info);
}

}  // namespace pickwell
