// StoreService: the store list of an area, with a chain of fallbacks.
//
// ByArea loads the area's store data (built-in text, else a store data file)
// and, when that fails or gives no stores, falls back to the built-in store
// table of the area's locale. A list once found for a locale is kept for the
// life of the object; files changed later are not read again.
//
// Thread safety: none of its own. The program has one instance, owned by
// Desktop and used only under its catalogue lock.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "catalog/data_files.h"
#include "catalog/records.h"

namespace pickwell {

class StoreService {
 public:
  // The stores of `area`, possibly empty; never fails.
  std::vector<Store> ByArea(const Area& area, const DataFolders& folders = {});

 private:
  std::unordered_map<std::string, std::vector<Store>> byLocale_;
};

}  // namespace pickwell
