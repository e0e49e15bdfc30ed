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
    auto& v = l.toEdit();
    for (auto& r : v)
      if (r.get() == &c) return;
    v.emplace_back(&c);
  }
  static void remove(T& c) {
    List* list = c.world().template findAttachment<List>();
    if (!list) return;
    auto& v = list->toEdit();
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Ref<T>& r) { return !r || r == &c; }),
            v.end());
  }

 private:
  // Kept by the world itself, so it goes with the world and a later world starts with none.
  struct List {
    std::vector<Ref<T>> items;
    bool hooked = false;
    // What runs may switch objects on and off, which edits the list: while the stage runs, edits
    // go to a copy that becomes the list once it is over (no copy on the frames without any).
    bool running = false;
    bool edited = false;
    std::vector<Ref<T>> edits;
    std::vector<Ref<T>>& toEdit() {
      if (!running) return items;
      if (!edited) {
        edits = items;
        edited = true;
      }
      return edits;
    }
    void run(World& w) {
      if (running) {  // a frame run from inside the stage: the list as edited so far
        const std::vector<Ref<T>> now = edited ? edits : items;
        T::runStage(w, now);
        return;
      }
      struct Done {
        List& l;
        ~Done() {
          l.running = false;
          if (!l.edited) return;
          l.items.swap(l.edits);
          l.edits.clear();
          l.edited = false;
        }
      } done{*this};
      running = true;
      T::runStage(w, items);
    }
  };

  static List& listFor(World& w) {
    List& l = w.attachment<List>();
    if (!l.hooked) {
      l.hooked = true;
      w.addFrameHook(FrameStage::Animate, [&w, &l] { l.run(w); });
    }
    return l;
  }
};

}  // namespace eng
