#include "base/endpoints.h"

#include <fstream>
#include <mutex>
#include <sstream>

#include "base/json.h"

namespace pickwell {
namespace {

std::mutex& EndpointsMutex() {
  static std::mutex mu;
  return mu;
}

Endpoints& StoredEndpoints() {
  static Endpoints endpoints;
  return endpoints;
}

}  // namespace

Result<void> FromJson(const Json& value, Endpoints& out) {
  return FieldReader(value, "Endpoints")
      .Field("appleStoreCN", out.appleStoreCN)
      .Field("appleStoreGlobal", out.appleStoreGlobal)
      .Field("statistics", out.statistics)
      .Field("caFile", out.caFile)
      .Finish();
}

Endpoints CurrentEndpoints() {
  std::lock_guard<std::mutex> lock(EndpointsMutex());
  return StoredEndpoints();
}

void SetEndpoints(Endpoints endpoints) {
  std::lock_guard<std::mutex> lock(EndpointsMutex());
  StoredEndpoints() = std::move(endpoints);
}

Result<Endpoints> LoadEndpointsFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(Errorf("cannot read endpoints file %s", path));
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = ParseJson(text.str());
  if (!parsed) return Fail(Errorf("endpoints file %s: %w", path, parsed.error()));
  if (!parsed->is_object()) return Fail(Errorf("endpoints file %s: not a JSON object", path));
  Endpoints endpoints;
  if (auto r = FromJson(*parsed, endpoints); !r) {
    return Fail(Errorf("endpoints file %s: %w", path, r.error()));
  }
  return endpoints;
}

}  // namespace pickwell
