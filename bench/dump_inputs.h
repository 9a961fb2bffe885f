// The flag --dump_inputs=DIR of benchmark programs that have a Python
// reference: the program writes the inputs it measures to DIR, so the
// reference runs on the same bytes (bench/compare.py), then benchmarks as
// usual.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/files.h"

namespace pickwell {

// A file the reference reads, named as it expects.
struct BenchInput {
  std::string fileName;
  const std::string& bytes;
};

// Takes --dump_inputs=DIR out of the arguments and writes `inputs()` there.
// False, with a message on standard error, when a file cannot be written.
template <typename Inputs>
bool DumpInputsIfAsked(int& argc, char** argv, Inputs inputs) {
  constexpr std::string_view kFlag = "--dump_inputs=";
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!arg.starts_with(kFlag)) {
      argv[kept++] = argv[i];
      continue;
    }
    std::string dir(arg.substr(kFlag.size()));
    for (const BenchInput& input : inputs()) {
      if (auto written = WriteFile(dir + "/" + input.fileName, input.bytes, 0644); !written) {
        std::fprintf(stderr, "%s\n", written.error().message().c_str());
        return false;
      }
    }
  }
  argc = kept;
  return true;
}

}  // namespace pickwell
