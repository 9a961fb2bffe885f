/*
 * Keeps the process-wide Endpoints under a mutex and reads replacements from a JSON file. Readers
 * get copies, so a later SetEndpoints does not change values a caller already holds.
 */
#include "base/endpoints.h"

#include <fstream>
#include <sstream>

#include "base/json.h"
#include "base/thread_annotations.h"

namespace pickwell {
namespace {

struct StoredEndpoints {
  Mutex mu;
  Endpoints value GUARDED_BY(mu);
};

StoredEndpoints& Stored() {
  // Built on first use, so the build's defaults are in place before any SetEndpoints.
  static StoredEndpoints stored;
  return stored;
}

}  // namespace

// Each JSON key maps to the member it names. ReadFields fills only the members this table lists.
constexpr FieldTable kEndpointsFields("Endpoints", Field("appleStoreCN", &Endpoints::appleStoreCN),
                                      Field("appleStoreGlobal", &Endpoints::appleStoreGlobal),
                                      Field("statistics", &Endpoints::statistics),
                                      Field("caFile", &Endpoints::caFile));

Result<void> FromJson(const Json& value, Endpoints& out) {
  return ReadFields(value, kEndpointsFields, out);
}

Endpoints CurrentEndpoints() {
  StoredEndpoints& stored = Stored();
  MutexLock lock(stored.mu);
  return stored.value;
}

void SetEndpoints(Endpoints endpoints) {
  StoredEndpoints& stored = Stored();
  MutexLock lock(stored.mu);
  stored.value = std::move(endpoints);
}

Result<Endpoints> LoadEndpointsFile(const std::string& path) {
  // Read in binary mode so the bytes reach the JSON parser unchanged.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(Errorf("cannot read endpoints file %s", path));
  std::stringstream text;
  text << in.rdbuf();
  auto parsed = ParseJson(text.str());
  if (!parsed) return Fail(Errorf("endpoints file %s: %w", path, parsed.error()));
  // Checked before the fields are read, so an array or a number gets its own message.
  if (!parsed->is_object()) return Fail(Errorf("endpoints file %s: not a JSON object", path));
  Endpoints endpoints;
  if (auto r = FromJson(*parsed, endpoints); !r) {
    return Fail(Errorf("endpoints file %s: %w", path, r.error()));
  }
  return endpoints;
}

}  // namespace pickwell
