/*
 * Reads Apple's store-list page into Store records. fetchStoreDirectory builds the page address
 * from the host of the configured mainland-China store and downloads the page. parseStoreDirectory
 * extracts the __NEXT_DATA__ script, parses it in place and decodes only the nested Directory
 * structs. It keeps the entries whose locale matches the area's. Stores come from a locale's flat
 * States list and from each State group's Store list, and AppendStore turns each one into a Store.
 */
#include "catalog/store_directory.h"

#include "base/http.h"
#include "base/json_view.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"
#include "base/version.h"
#include "catalog/areas.h"

namespace pickwell {
namespace {

// The nesting of the page data, as far as it is read.
struct DirectoryAddress {
  std::string City;
  std::string PostalCode;
  std::string StateName;
};

struct DirectoryStore {
  std::string ID;
  std::string Name;
  DirectoryAddress Address;
};

struct DirectoryGroup {
  std::vector<DirectoryStore> Store;
};

struct DirectoryLocale {
  std::string Locale;
  std::vector<DirectoryStore> States;
  // States holds stores directly while State holds groups of stores; parseStoreDirectory reads
  // both, States first.
  std::vector<DirectoryGroup> State;
};

struct DirectoryPageProps {
  std::vector<DirectoryLocale> StoreList;
};

struct DirectoryProps {
  DirectoryPageProps PageProps;
};

struct DirectoryPage {
  DirectoryProps Props;
};

Result<void> FromJson(const JsonView& value, DirectoryAddress& out) {
  return FieldReader(value, "Address")
      .Field("City", out.City)
      .Field("PostalCode", out.PostalCode)
      .Field("StateName", out.StateName)
      .Finish();
}

Result<void> FromJson(const JsonView& value, DirectoryStore& out) {
  return FieldReader(value, "directoryStore")
      .Field("ID", out.ID)
      .Field("Name", out.Name)
      .Field("Address", out.Address)
      .Finish();
}

Result<void> FromJson(const JsonView& value, DirectoryGroup& out) {
  return FieldReader(value, "State").Field("Store", out.Store).Finish();
}

Result<void> FromJson(const JsonView& value, DirectoryLocale& out) {
  return FieldReader(value, "StoreList")
      .Field("Locale", out.Locale)
      .Field("States", out.States)
      .Field("State", out.State)
      .Finish();
}

Result<void> FromJson(const JsonView& value, DirectoryPageProps& out) {
  return FieldReader(value, "PageProps").Field("StoreList", out.StoreList).Finish();
}

Result<void> FromJson(const JsonView& value, DirectoryProps& out) {
  return FieldReader(value, "Props").Field("PageProps", out.PageProps).Finish();
}

Result<void> FromJson(const JsonView& value, DirectoryPage& out) {
  return FieldReader(value, "page data").Field("Props", out.Props).Finish();
}

// Unlike the metrics pattern of the product pages, the id must be in double quotes and its case
// must match exactly.
const ElementPattern kPageData("<script[^>]*id=\"__NEXT_DATA__\"[^>]*>", "</script>",
                               ElementPattern::kExactCase);

void AppendStore(const DirectoryStore& candidate, std::vector<Store>& out) {
  std::string_view name = TrimSpace(candidate.Name);
  // Entries without an ID or with a blank name are dropped. Empty address fields are kept as empty
  // text.
  if (candidate.ID.empty() || name.empty()) return;
  const DirectoryAddress& address = candidate.Address;
  // Joins the trimmed city and the trimmed name with a dash: city "X" and name " Y " give "X-Y".
  // City itself is stored untrimmed.
  std::string cityStoreName(TrimSpace(address.City));
  cityStoreName += '-';
  cityStoreName += name;
  out.push_back(Store{.StoreNumber = candidate.ID,
                      .CityStoreName = std::move(cityStoreName),
                      .Province = address.StateName,
                      .City = address.City,
                      .District = address.PostalCode});
}

}  // namespace

Result<std::vector<Store>> fetchStoreDirectory(const Context& ctx, const std::string& chinaStoreURL,
                                               std::string_view areaCode, Clock& clock) {
  auto area = areaFor(areaCode);
  if (!area) return Fail(area.error());
  // The page of the mainland-China site lists every locale; scheme and port
  // follow the configured address.
  auto site = ParseURL(chinaStoreURL);
  if (!site) return Fail(site.error());
  // Only scheme and host/port are kept from the configured address, so any path it carries is
  // replaced by /retail/storelist/.
  std::string url = site->scheme + "://" + site->HostPort() + "/retail/storelist/";

  HttpClient client(HttpClientOptions{.timeout = std::chrono::seconds(15), .clock = &clock});
  auto response = client.Do(ctx, HttpRequest{.url = url,
                                             .headers = {{"User-Agent", ProgramUserAgent()}},
                                             .maxBodyBytes = kStoreDirectoryPageLimit,
                                             .overflow = BodyOverflow::kCut});
  if (!response) return Fail(response.error());
  // A body cut at kStoreDirectoryPageLimit is not refused here; the cut body goes to the parser as
  // it is.
  if (response->status != 200) return Fail(Errorf("门店目录 HTTP %d", response->status));
  return parseStoreDirectory(response->body, area->Locale);
}

Result<std::vector<Store>> parseStoreDirectory(std::string_view page, std::string_view locale) {
  std::optional<std::string_view> data = kPageData.Content(page);
  if (!data) return Fail("门店目录格式暂不支持");
  // The page data hold much more than the stores; they are read in place.
  auto parsed = JsonDocument::Parse(*data);
  if (!parsed) return Fail(parsed.error());
  DirectoryPage decoded;
  if (auto read = DecodeValue(parsed->Root(), decoded, "page data"); !read) {
    return Fail(read.error());
  }

  std::vector<Store> stores;
  for (const DirectoryLocale& entry : decoded.Props.PageProps.StoreList) {
    // Locale is compared exactly, e.g. "zh_CN" for "cn". Every matching entry is read, in page
    // order.
    if (entry.Locale != locale) continue;
    for (const DirectoryStore& candidate : entry.States) AppendStore(candidate, stores);
    for (const DirectoryGroup& group : entry.State) {
      for (const DirectoryStore& candidate : group.Store) AppendStore(candidate, stores);
    }
  }
  // No matching locale and no usable store both end in this same error.
  if (stores.empty()) return Fail("官网未返回该地区门店，已保留本地数据");
  return stores;
}

}  // namespace pickwell
