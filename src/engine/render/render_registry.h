// Engine-internal: the live renderables and masks of each world, kept by their components as
// they go live and stop, so that drawing never walks the object trees.
#pragma once

#include <vector>

#include "engine/math.h"
#include "engine/object.h"

namespace eng {

class Renderable;
class SpriteMask;
class World;

struct RenderRegistry {
  std::vector<Renderable*> renderables;
  std::vector<SpriteMask*> masks;

  // The registry of a world, made on first use; null from find() when there is none.
  static RenderRegistry& of(const World& world);
  static RenderRegistry* find(const World& world);

  void add(Renderable& r);
  void remove(Renderable& r);
  void add(SpriteMask& m);
  void remove(SpriteMask& m);

  // Keeps a drawing component in its world's registry exactly while it is live; `slot` remembers
  // the registry it joined.
  template <class T>
  static void track(T& item, RenderRegistry*& slot, bool live) {
    if (live && !slot) {
      slot = &of(item.world());
      slot->add(item);
    } else if (!live && slot) {
      slot->remove(item);
      slot = nullptr;
    }
  }

 private:
  template <class T>
  static void addTo(std::vector<T*>& list, T& item);
  template <class T>
  static void removeFrom(std::vector<T*>& list, T& item);
};

// A transform's placement in the plane: world = origin + x * ex + y * ey.
struct Placement2D {
  Vec2 origin, ex, ey;
  Vec2 apply(Vec2 p) const { return origin + ex * p.x + ey * p.y; }
  static Placement2D of(const Transform& t);
};

}  // namespace eng
