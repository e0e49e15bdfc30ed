// The per-world list of components of one kind that run at the animation stage of the frame
// (animators, particle systems, sound sources). The first one to go live in a world hooks the
// list into that world's frame; the hook owns the list, so it ends with the world.
#pragma once

#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/ref.h"
#include "engine/world.h"

namespace eng {

// T provides `static void runStage(World&, const std::vector<Ref<T>>& live)`.
template <class T>
class AnimateStageList {
 public:
  static void add(T& c) {
    List& l = listFor(c.world());
    for (auto& r : l.items)
      if (r.get() == &c) return;
    l.items.emplace_back(&c);
  }
  static void remove(T& c) {
    auto& reg = registry();
    auto it = reg.find(&c.world());
    if (it == reg.end()) return;
    auto list = it->second.lock();
    if (!list) return;
    auto& v = list->items;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<T>& r) { return !r || r == &c; }),
            v.end());
  }

 private:
  struct List {
    World* world = nullptr;
    std::vector<Ref<T>> items;
    ~List() { registry().erase(world); }
    void run() {
      // A snapshot: what runs may switch objects on and off, which edits the list.
      auto snapshot = items;
      T::runStage(*world, snapshot);
    }
  };

  // Never freed, so a world that outlives static destruction still finds it.
  static std::unordered_map<World*, std::weak_ptr<List>>& registry() {
    static auto* r = new std::unordered_map<World*, std::weak_ptr<List>>();
    return *r;
  }

  static List& listFor(World& w) {
    auto& reg = registry();
    auto it = reg.find(&w);
    if (it != reg.end())
      if (auto sp = it->second.lock()) return *sp;
    auto sp = std::make_shared<List>();
    sp->world = &w;
    reg[&w] = sp;
    w.addFrameHook(FrameStage::Animate, [sp] { sp->run(); });
    return *sp;
  }
};

}  // namespace eng
