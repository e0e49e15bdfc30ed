// Benchmarks that compare the engine with its floor (the same work done by the library alone)
// register the pair here; bench/main.cpp prints each ratio after the usual table.
#pragma once

#include <string>
#include <vector>

namespace bench {

struct RatioPair {
  std::string numerator;    // benchmark name, e.g. "BM_EngineFrame50"
  std::string denominator;  // its floor
  std::string label;
};

std::vector<RatioPair>& ratios();

struct RegisterRatio {
  RegisterRatio(std::string num, std::string den, std::string label) {
    ratios().push_back({std::move(num), std::move(den), std::move(label)});
  }
};

}  // namespace bench
