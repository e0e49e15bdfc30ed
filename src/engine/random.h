// Random numbers: the engine's uniform generator and class-wide general generators, all
// seedable from one call (tests and replays); unseeded in play.
#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace eng {

// A general generator, created once per class that names one. Next(a, b) gives integers
// a inclusive to b exclusive; nextDouble() gives [0, 1).
class Rng {
 public:
  explicit Rng(std::string name = "");
  ~Rng();
  Rng(const Rng&) = delete;
  Rng& operator=(const Rng&) = delete;

  int next();  // [0, INT32_MAX)
  int next(int maxExclusive);
  int next(int minInclusive, int maxExclusive);
  double nextDouble();
  void reseed(std::uint64_t seed) { engine_.seed(seed); }
  const std::string& name() const { return name_; }

 private:
  friend void seedAll(std::uint64_t);
  friend void unseedAll();
  std::string name_;
  std::mt19937_64 engine_;
};

// The engine's uniform generator.
namespace Random {
// Integers a inclusive to b exclusive (a when b <= a).
int range(int a, int b);
// Reals a to b inclusive.
float range(float a, float b);
float value();  // [0, 1]
}  // namespace Random

// Seeds the engine generator and every class-wide generator (existing and future) from one
// number. Each generator gets its own stream derived from the seed and its name.
void seedAll(std::uint64_t seed);
// Undoes seedAll: every generator (existing and future) draws from the machine's own entropy.
void unseedAll();

}  // namespace eng
