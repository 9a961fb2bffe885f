/*
 * Finds and decodes an area's store and product data files, choosing between embedded copies and
 * files under a data folder. Store data prefers the embedded file and falls back to <working
 * dir>/data/store. Product data tries <executable dir>/data/product, then <working
 * dir>/data/product, and only then the embedded file. The two field tables map JSON keys to struct
 * members and drive both FromJson and ToJson.
 */
#include "catalog/data_files.h"

#include <unistd.h>
#include <cerrno>
#include <climits>

#include "base/files.h"
#include "base/log.h"
#include "catalog/builtin_data.h"

namespace pickwell {
namespace {

Result<std::string> workingDir(const DataFolders& folders) {
  // A non-empty override in folders is used as it stands, without asking the process for its
  // directory.
  if (!folders.workingDir.empty()) return folders.workingDir;
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return Fail(SystemError("getcwd", ".", errno));
  return std::string(buffer);
}

Result<std::string> executableDir(const DataFolders& folders) {
  if (!folders.executableDir.empty()) return folders.executableDir;
  char buffer[PATH_MAX];
  // readlink does not NUL-terminate, so the string is built from the length it returns, and one
  // byte of the buffer is left spare. The link read is the Linux /proc entry of the running
  // program.
  ssize_t n = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n < 0) return Fail(SystemError("readlink", "/proc/self/exe", errno));
  return DirName(std::string(buffer, static_cast<size_t>(n)));
}

std::string dataFilePath(const std::string& root, const char* kind, const std::string& name) {
  // Gives <root>/data/<kind>/<name>, for example "/opt/app/data/product/product_data_cn.json" for
  // the root "/opt/app".
  return JoinPath(JoinPath(JoinPath(root, "data"), kind), name);
}

// Key-to-member pairs shared by reading and writing, so both directions use the same JSON names.
constexpr FieldTable kStoreDataFields("StoreData", Field("update_time", &StoreData::UpdateTime),
                                      Field("area_code", &StoreData::AreaCode),
                                      Field("stores", &StoreData::Stores));

constexpr FieldTable kProductDataFields("ProductData",
                                        Field("update_time", &ProductData::UpdateTime),
                                        Field("area_code", &ProductData::AreaCode),
                                        Field("products", &ProductData::Products));

}  // namespace

Result<void> FromJson(const Json& value, StoreData& out) {
  return ReadFields(value, kStoreDataFields, out);
}

Result<void> FromJson(const Json& value, ProductData& out) {
  return ReadFields(value, kProductDataFields, out);
}

OrderedJson ToJson(const StoreData& data) {
  return WriteFields(kStoreDataFields, data);
}

OrderedJson ToJson(const ProductData& data) {
  return WriteFields(kProductDataFields, data);
}

Result<StoreData> LoadStoreData(std::string_view code, const DataFolders& folders) {
  // An embedded file that does not decode fails at once, without falling back to the folder.
  if (std::optional<std::string_view> text = GetStoreData(code)) {
    auto data = DecodeJson<StoreData>(*text, "StoreData");
    if (!data) {
      return Fail(Errorf("failed to unmarshal embedded store data for %s: %v", code, data.error()));
    }
    Logf("Loaded embedded store data for %s: %d stores", code, data->Stores.size());
    return data;
  }

  auto cwd = workingDir(folders);
  if (!cwd) return Fail(Errorf("failed to get current directory: %v", cwd.error()));
  std::string path = dataFilePath(*cwd, "store", "store_" + std::string(code) + ".json");
  auto text = ReadFile(path, kMaxDataFileBytes);
  if (!text) {
    // A missing file gets its own message naming the path; any other read error is passed on as it
    // is.
    if (text.error().Is(ErrNotExist)) return Fail(Errorf("store data file not found: %s", path));
    return Fail(text.error());
  }
  auto data = DecodeJson<StoreData>(*text, "StoreData");
  if (!data) return Fail(data.error());
  Logf("Loaded %d stores for %s from store_data directory", data->Stores.size(), code);
  return data;
}

Result<ProductData> LoadProductData(std::string_view code, const DataFolders& folders) {
  std::string name = "product_data_" + std::string(code) + ".json";
  std::vector<std::string> candidates;
  // A folder that cannot be found only drops its own candidate, and the search goes on with the
  // rest.
  if (auto dir = executableDir(folders)) candidates.push_back(dataFilePath(*dir, "product", name));
  if (auto dir = workingDir(folders)) candidates.push_back(dataFilePath(*dir, "product", name));

  for (const std::string& path : candidates) {
    auto text = ReadFile(path, kMaxDataFileBytes);
    if (!text) {
      // Only a missing file moves the search to the next place. Any other read error, or a file
      // that does not decode, ends the search with a failure.
      if (text.error().Is(ErrNotExist)) continue;
      return Fail(text.error());
    }
    auto data = DecodeJson<ProductData>(*text, "ProductData");
    if (!data) return Fail(Errorf("failed to parse product data %s: %v", path, data.error()));
    Logf("Loaded product data for %s from %s", code, path);
    return data;
  }

  // The embedded copy is the last resort, used only when neither folder holds the file.
  std::optional<std::string_view> text = GetProductData(code);
  if (!text) return Fail(Errorf("product data not found for area %s", code));
  auto data = DecodeJson<ProductData>(*text, "ProductData");
  if (!data) {
    return Fail(Errorf("failed to unmarshal embedded product data for %s: %v", code, data.error()));
  }
  Logf("Loaded embedded product data for %s", code);
  return data;
}

}  // namespace pickwell
