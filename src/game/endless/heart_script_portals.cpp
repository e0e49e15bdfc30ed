// The two portals of the endless run: the exit portal waits near the bottom of the letter the
// rocket is in, the entry portal near the top of the next one. Both tables are in the letter's
// own frame, so they turn with the S.
#include <array>
#include <span>

#include "engine/random.h"
#include "game/endless/heart_script.h"

namespace {

using eng::Vec2;

// One row of a table: a fixed point, or one of several, or a point whose x is drawn from a range.
struct Spot {
  std::array<Vec2, 3> points{};
  int count = 1;
  // When set, x is random in [xMin, xMax] and points[0].y is the height.
  bool randomX = false;
  float xMin = 0, xMax = 0;
};

constexpr Spot one(Vec2 p) {
  return Spot{{p}, 1, false, 0, 0};
}
constexpr Spot either(Vec2 p, Vec2 q) {
  return Spot{{p, q}, 2, false, 0, 0};
}
constexpr Spot oneOf3(Vec2 p, Vec2 q, Vec2 r) {
  return Spot{{p, q, r}, 3, false, 0, 0};
}
constexpr Spot xIn(float lo, float hi, float y) {
  return Spot{{Vec2{0, y}}, 1, true, lo, hi};
}

// Exit points, A to Z.
constexpr std::array<Spot, 26> EXITS = {
    either({1.98f, -2.6f}, {-1.98f, -2.6f}),    // A
    either({-0.2f, -2.8f}, {-1.95f, -2.55f}),   // B
    one({1.56f, -2.33f}),                       // C
    one({-2, -2.35f}),                          // D
    xIn(-1.3f, 1.4f, -2.5f),                    // E
    one({-1.1f, -2.6f}),                        // F
    oneOf3({2, -2.6f}, {1, 0}, {2, 0}),         // G
    either({-2, -2.6f}, {2, -2.6f}),            // H
    one({0, -2.6f}),                            // I
    one({-1.78f, -1.35f}),                      // J
    either({1.85f, -2.6f}, {-2.11f, -2.6f}),    // K
    one({0.95f, -2.5f}),                        // L
    either({-2.45f, -2.8f}, {2.5f, -2.8f}),     // M
    either({-2.05f, -2.8f}, {2.05f, -2.8f}),    // N
    one({0, -2.55f}),                           // O
    one({-1.99f, -2.6f}),                       // P
    either({1.25f, -2.88f}, {0.38f, -0.45f}),   // Q
    either({-2.1f, -2.6f}, {1.6f, -2.6f}),      // R
    one({-1.47f, -2.3f}),                       // S
    one({0, -2.7f}),                            // T
    one({0, -2.7f}),                            // U
    one({0, -2.7f}),                            // V
    either({-1.78f, -1.78f}, {1.05f, -1.45f}),  // W
    either({-2.22f, -2.7f}, {2.22f, -2.7f}),    // X
    one({0, -2.7f}),                            // Y
    one({2.25f, -2.35f}),                       // Z
};

// Entry points, A to Z: where the entry portal, the rocket's start and the heart pickup go.
constexpr std::array<Spot, 26> ENTRIES = {
    one({0, 2.6f}),                          // A
    xIn(-2, 0.15f, 2.55f),                   // B
    one({1.56f, 2.33f}),                     // C
    one({-2, 2.5f}),                         // D
    xIn(-1.2f, 1.45f, 2.55f),                // E
    xIn(-1.2f, 1.45f, 2.55f),                // F
    one({1.25f, 2.37f}),                     // G
    either({-1.87f, 2.6f}, {1.87f, 2.6f}),   // H
    one({0, 2.6f}),                          // I
    one({1.8f, 2.7f}),                       // J
    either({-2.1f, 2.6f}, {1.8f, 2.6f}),     // K
    one({-0.9f, 2.6f}),                      // L
    either({-1.1f, 1.7f}, {2.4f, 2.1f}),     // M
    either({-0.6f, 2.25f}, {2, 2.5f}),       // N
    one({0, 2.55f}),                         // O
    xIn(-2.1f, 0.75f, 2.43f),                // P
    one({0, 3.1f}),                          // Q
    xIn(-2.1f, 0.75f, 2.43f),                // R
    one({1.3f, 2.66f}),                      // S
    xIn(-1.6f, 0.75f, 2.45f),                // T
    either({2.05f, 2.6f}, {-2.05f, 2.6f}),   // U
    either({2.05f, 2.6f}, {-2.05f, 2.6f}),   // V
    either({-3.2f, 2.85f}, {2.75f, 2.85f}),  // W
    either({1.75f, 2.6f}, {-1.75f, 2.6f}),   // X
    either({2.05f, 2.6f}, {-2.05f, 2.6f}),   // Y
    one({-1.8f, 2.55f}),                     // Z
};

// Draws afresh at every call: two calls for the same letter may give different points.
Vec2 pick(const std::array<Spot, 26>& table, const std::string& alphabet, const std::string& name) {
  if (name.empty()) return {};
  const auto k = alphabet.find(name.front());
  if (k == std::string::npos || k >= table.size()) return {};
  const Spot& s = table[k];
  if (s.randomX) return {eng::Random::range(s.xMin, s.xMax), s.points[0].y};
  return s.points[static_cast<std::size_t>(s.count == 1 ? 0 : eng::Random::range(0, s.count))];
}

void hangUnder(eng::Object& portal, eng::Object& letter, Vec2 local) {
  portal.setParent(&letter, true);
  portal.transform().setLocalPosition({local.x, local.y, 0});
  portal.setActive(true);
}

}  // namespace

eng::Vec2 HeartScript::getXYpos(const eng::Object& parent) {
  return pick(ENTRIES, alphabet, parent.name);
}

eng::Vec2 HeartScript::getExitPos(const eng::Object& parent) {
  return pick(EXITS, alphabet, parent.name);
}

void HeartScript::checkForNextPortal() {
  if (portalsUpcoming.empty()) return;
  if (portal1 && portal1->activeInHierarchy()) return;
  // Letters that went away before their turn (a scene being torn down) have nothing to join.
  PortalClass next = portalsUpcoming.front();
  if (!next.oldObject || !next.newObject) {
    portalsUpcoming.erase(portalsUpcoming.begin());
    return;
  }
  activeTel(true, *next.oldObject, *next.newObject);
}

void HeartScript::activeTel(bool b, eng::Object& g1, eng::Object& g2) {
  if (b && !portalsUpcoming.empty()) portalsUpcoming.erase(portalsUpcoming.begin());
  if (portal1) hangUnder(*portal1, g1, getExitPos(g1));
  if (portal2) hangUnder(*portal2, g2, getXYpos(g2));
}
