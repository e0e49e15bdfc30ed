// The per-world list of components of one kind that run at the animation stage of the frame
// (animators, particle systems, sound sources). The first one to go live in a world hooks the
// list into that world's frame; the world keeps the list, so it ends with the world.
#pragma once

#include <algorithm>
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
    List* list = c.world().template findAttachment<List>();
    if (!list) return;
    auto& v = list->items;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<T>& r) { return !r || r == &c; }),
            v.end());
  }

 private:
  // Kept by the world itself, so it goes with the world and a later world starts with none.
  struct List {
    std::vector<Ref<T>> items;
    bool hooked = false;
  };

  static List& listFor(World& w) {
    List& l = w.attachment<List>();
    if (!l.hooked) {
      l.hooked = true;
      w.addFrameHook(FrameStage::Animate, [&w, &l] {
        // A snapshot: what runs may switch objects on and off, which edits the list.
        auto snapshot = l.items;
        T::runStage(w, snapshot);
      });
    }
    return l;
  }
};

}  // namespace eng
