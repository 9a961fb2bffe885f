// The hand-written pages under tests/catalog/fixtures/ that the import tests
// read and serve.
#pragma once

#include <string>

#include "base/files.h"

namespace pickwell::testing {

inline std::string ImportFixture(const std::string& name) {
  auto text = ReadFile(std::string(PICKWELL_SOURCE_DIR) + "/tests/catalog/fixtures/" + name);
  if (!text) throw std::runtime_error(text.error().message());
  return *text;
}

}  // namespace pickwell::testing
