/*
 * Keeps a process-wide list of live generators so that one seed can reach them all. Each Rng
 * enters the list when built and leaves it when destroyed. One built after seeding derives its
 * stream from the stored seed, so it starts where an existing one of the same name started. The
 * draws in Random share the registry's own engine instead.
 */
#include "engine/random.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace eng {
namespace {

struct Registry {
  std::mutex m;
  std::vector<Rng*> generators;
  bool seeded = false;
  std::uint64_t seed = 0;
  std::mt19937_64 engine{std::random_device{}()};
};

// Built on first use, so an Rng with static storage can register during start-up whatever the
// initialisation order, and the registry outlives it at exit.
Registry& registry() {
  static Registry r;
  return r;
}

// splitmix64 over the seed and the generator's name: independent streams from one number.
std::uint64_t mix(std::uint64_t seed, const std::string& name) {
  std::uint64_t h = seed ^ 0x9E3779B97F4A7C15ull;
  for (unsigned char c : name) h = (h ^ c) * 0x100000001B3ull;
  h += 0x9E3779B97F4A7C15ull;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ull;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBull;
  return h ^ (h >> 31);
}

double unitInclusive(std::mt19937_64& e) {
  // The top 53 bits fit a double exactly; dividing by the largest such value, not 2^53, makes 1.0
  // reachable.
  return static_cast<double>(e() >> 11) / static_cast<double>((1ull << 53) - 1);
}

}  // namespace

Rng::Rng(std::string name) : name_(std::move(name)) {
  auto& r = registry();
  std::lock_guard lock(r.m);
  engine_.seed(r.seeded ? mix(r.seed, name_) : std::random_device{}());
  r.generators.push_back(this);
}

Rng::~Rng() {
  auto& r = registry();
  std::lock_guard lock(r.m);
  r.generators.erase(std::remove(r.generators.begin(), r.generators.end(), this),
                     r.generators.end());
}

int Rng::next() {
  return next(0, 0x7fffffff);
}
int Rng::next(int maxExclusive) {
  return next(0, maxExclusive);
}
int Rng::next(int minInclusive, int maxExclusive) {
  // An empty or reversed range returns its lower bound without drawing, so the stream does not
  // advance.
  if (maxExclusive <= minInclusive) return minInclusive;
  std::uniform_int_distribution<long long> d(minInclusive,
                                             static_cast<long long>(maxExclusive) - 1);
  return static_cast<int>(d(engine_));
}
double Rng::nextDouble() {
  return std::generate_canonical<double, 53>(engine_);
}

namespace Random {
int range(int a, int b) {
  if (b <= a) return a;
  std::uniform_int_distribution<long long> d(a, static_cast<long long>(b) - 1);
  return static_cast<int>(d(registry().engine));
}
float range(float a, float b) {
  return static_cast<float>(a + (static_cast<double>(b) - a) * unitInclusive(registry().engine));
}
float value() {
  return static_cast<float>(unitInclusive(registry().engine));
}
}  // namespace Random

void seedAll(std::uint64_t seed) {
  auto& r = registry();
  std::lock_guard lock(r.m);
  r.seeded = true;
  r.seed = seed;
  r.engine.seed(mix(seed, "engine"));
  for (Rng* g : r.generators) g->engine_.seed(mix(seed, g->name_));
}

void unseedAll() {
  auto& r = registry();
  std::lock_guard lock(r.m);
  r.seeded = false;
  std::random_device device;
  r.engine.seed(device());
  for (Rng* g : r.generators) g->engine_.seed(device());
}

}  // namespace eng
