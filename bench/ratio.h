// Benchmarks that compare the engine with its floor (the same work done by the library alone)
// register the pair here; bench/main.cpp prints each ratio after the usual table.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace bench {

struct RatioPair {
  std::string numerator;    // benchmark name, e.g. "BM_EngineFrame50"
  std::string denominator;  // its floor
  std::string label;
};

std::vector<RatioPair>& ratios();

// A benchmark whose frame has no floor to be held against: bench/main.cpp prints its median CPU
// time per iteration after the ratios, and the median of each counter it names "..._us".
struct Figure {
  std::string name;
  std::string label;
};

std::vector<Figure>& figures();

struct RegisterFigure {
  RegisterFigure(std::string name, std::string label) {
    figures().push_back({std::move(name), std::move(label)});
  }
};

struct RegisterRatio {
  RegisterRatio(std::string num, std::string den, std::string label) {
    ratios().push_back({std::move(num), std::move(den), std::move(label)});
  }
};

}  // namespace bench
