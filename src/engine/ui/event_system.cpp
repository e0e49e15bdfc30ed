/*
 * Turns each frame's touches into press, click, drag and focus calls on the components under the
 * finger. update hands every touch to the pointer steps, which find targets through raycast and
 * findHandler and keep one entry per finger in pointers_ between calls. Handlers run game code
 * that may destroy components or this system, so the steps hold Refs, test self after a callback
 * and look the pointer up again by id. pointerDown comes first for an id: a move or release
 * without it does nothing.
 */
#include "engine/ui/event_system.h"

#include <algorithm>

#include "engine/ui/canvas.h"
#include "engine/ui/input_field.h"
#include "engine/ui/layout.h"
#include "engine/world.h"

namespace eng::ui {

namespace {
// Shared by all worlds, in the order the systems became live; current takes the first match, so
// this order decides which one routes.
std::vector<EventSystem*>& liveSystems() {
  static std::vector<EventSystem*> list;
  return list;
}

void forget(EventSystem* es) {
  auto& l = liveSystems();
  l.erase(std::remove(l.begin(), l.end(), es), l.end());
}

// Resolves a stored Ref right before a call; null when the component is gone, not live or no
// handler, and callers then skip the callback.
PointerHandler* liveHandler(const Ref<Component>& ref) {
  Component* c = ref.get();
  if (!c || !c->isLive()) return nullptr;
  return dynamic_cast<PointerHandler*>(c);
}
}  // namespace

// ---------------------------------------------------------------- hits

UiHit raycast(World& world, Vec2 screen) {
  // The first pass records the top-most target of each canvas; the second goes from the front
  // canvas back and stops at the first that has a target or blocks all touches.
  auto canvases = canvasesInDrawOrder(world);
  std::vector<Object*> topPerCanvas(canvases.size(), nullptr);
  detail::beginPass();
  for (std::size_t i = 0; i < canvases.size(); ++i) {
    Canvas& canvas = *canvases[i];
    Object*& top = topPerCanvas[i];
    detail::NodeVisitor visit = [&](const detail::NodeInfo& n) {
      if (!canvas.receivesTouches || !n.state.blocksRaycasts) return;
      if (n.state.clipped && !n.state.clip.contains(screen)) return;
      for (auto& c : n.object.components()) {
        auto* g = dynamic_cast<Graphic*>(c.get());
        if (!g || !g->enabled() || !g->raycastTarget) continue;
        // Later in the hierarchy is drawn later, so it is on top.
        if (detail::quadContains(detail::cornersOf(n.rect, n.matrix), screen)) top = &n.object;
        // The first enabled touch-target graphic settles the object, whether or not the point lies
        // inside it.
        break;
      }
    };
    // Every canvas is walked, so the whole pass stays laid out for the strips and sliders.
    detail::walkCanvas(canvas, &visit);
  }
  for (std::size_t i = canvases.size(); i-- > 0;) {
    Canvas* c = canvases[i];
    if (!c->receivesTouches) continue;
    if (topPerCanvas[i]) return {topPerCanvas[i], c};
    // Tested after the canvas's own target, so a blocking canvas still receives touches on its
    // elements and swallows only the rest.
    if (c->blocksAllTouches) return {nullptr, c};
  }
  return {};
}

bool isPointerOverUi(World& world, Vec2 screen) {
  return raycast(world, screen).canvas != nullptr;
}

// One matching bit of kinds is enough. The search starts at the object itself, so a touch on a
// label inside a button climbs to the button.
Component* findHandler(Object* object, unsigned kinds) {
  for (Object* o = object; o; o = o->parent())
    for (auto& c : o->components()) {
      if (!c->isLive()) continue;
      if (auto* h = dynamic_cast<PointerHandler*>(c.get()); h && (h->pointerEvents() & kinds))
        return c.get();
    }
  return nullptr;
}

// ---------------------------------------------------------------- the system

EventSystem* EventSystem::current(World& world) {
  for (EventSystem* es : liveSystems())
    if (&es->world() == &world && es->isLive()) return es;
  return nullptr;
}

void EventSystem::onLiveChanged(bool live) {
  Behaviour::onLiveChanged(live);
  // Removing before adding keeps the system from being listed twice.
  forget(this);
  if (live) {
    liveSystems().push_back(this);
    return;
  }
  // No onPointerUp or onEndDrag is sent here; later steps for these ids find no entry and return.
  pointers_.value.clear();
  // Going away (a scene unloading) drops the focus quietly, like hiding the field does.
  if (auto* f = dynamic_cast<InputField*>(selected_.value.get())) f->dropFocus();
  selected_.value.reset();
}

void EventSystem::onDestroyInWorld() {
  forget(this);
  Behaviour::onDestroyInWorld();
}

// The result points into the vector, so adding or erasing a pointer invalidates it.
EventSystem::Pointer* EventSystem::pointer(int id) {
  for (auto& p : pointers_.value)
    if (p.id == id) return &p;
  return nullptr;
}

bool EventSystem::isPointerDown(int id) const {
  return std::any_of(pointers_.value.begin(), pointers_.value.end(),
                     [id](const Pointer& p) { return p.id == id; });
}

Component* EventSystem::selected() const {
  Component* c = selected_.value.get();
  return c && c->isLive() ? c : nullptr;
}

void EventSystem::setSelected(Component* c) {
  Component* old = selected_.value.get();
  if (old == c) return;
  // Stored before the callbacks, so a setSelected call made inside onDeselect is the later one and
  // wins.
  selected_.value = Ref<Component>(c);
  if (old && old->isLive())
    if (auto* h = dynamic_cast<PointerHandler*>(old)) h->onDeselect();
  // The old one's listeners may have chosen another selection meanwhile.
  if (c && selected_.value.get() == c)
    if (auto* h = dynamic_cast<PointerHandler*>(c)) h->onSelect();
}

InputField* EventSystem::focusedInputField() const {
  auto* f = dynamic_cast<InputField*>(selected());
  return f && f->isFocused() ? f : nullptr;
}

void EventSystem::update() {
  // Without this, two live systems in one world would both deliver the same touch.
  if (current(world()) != this) return;
  Input& in = world().input();
  // Typed text goes first, to the field that had the focus before this frame's touches can move
  // it.
  if (!in.typedText().empty())
    if (InputField* f = focusedInputField()) f->processTypedText(in.typedText());

  Ref<EventSystem> self(this);
  std::vector<Touch> touches = in.touches();
  std::vector<int> seen;
  for (const Touch& t : touches) {
    seen.push_back(t.fingerId);
    switch (t.phase) {
      case TouchPhase::Began:
        pointerDown(t.fingerId, t.position);
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary:
        pointerMove(t.fingerId, t.position);
        break;
      case TouchPhase::Ended:
        pointerUp(t.fingerId, t.position);
        break;
      case TouchPhase::Canceled:
        pointerCancel(t.fingerId);
        break;
    }
    if (!self || !isLive()) return;
  }
  // A finger the backend stopped reporting without an end is cancelled.
  std::vector<int> gone;
  // Negative ids are exempt, so a scripted pointer using one stays down without a matching touch.
  // Ids are collected first because pointerCancel erases from the vector being read.
  for (const Pointer& p : pointers_.value)
    if (p.id >= 0 && std::find(seen.begin(), seen.end(), p.id) == seen.end()) gone.push_back(p.id);
  for (int id : gone) pointerCancel(id);
}

void EventSystem::pointerDown(int id, Vec2 screen) {
  // Ends the old press first, which keeps ids unique in pointers_.
  if (pointer(id)) pointerCancel(id);
  Ref<EventSystem> self(this);
  UiHit hit = raycast(world(), screen);
  Component* focusTaker = hit.object ? findHandler(hit.object, POINTER_FOCUS) : nullptr;
  // A press anywhere else ends the edit of the focused field.
  if (selected() && selected() != focusTaker) setSelected(nullptr);
  if (!self) return;

  Component* press = hit.object ? findHandler(hit.object, POINTER_PRESS | POINTER_CLICK) : nullptr;
  Component* drag = hit.object ? findHandler(hit.object, POINTER_DRAG) : nullptr;
  Pointer p;
  p.id = id;
  p.pressPosition = p.lastPosition = screen;
  p.press = Ref<Component>(press);
  p.drag = Ref<Component>(drag);
  p.eligibleForClick = press != nullptr;
  // Stored before onPointerDown, so a handler can already see or cancel this pointer.
  pointers_.value.push_back(p);

  PointerEvent ev{id, screen, screen, {}};
  Ref<Component> pressRef(press);
  if (PointerHandler* h = liveHandler(pressRef)) h->onPointerDown(ev);
  if (!self) return;
  // The focus moves only when the taker is also the press target and still exists after
  // onPointerDown.
  if (focusTaker && focusTaker == pressRef.get()) {
    auto* sel = dynamic_cast<Selectable*>(focusTaker);
    if (!sel || sel->isInteractable()) setSelected(focusTaker);
  }
}

void EventSystem::pointerMove(int id, Vec2 screen) {
  Pointer* p = pointer(id);
  if (!p) return;
  Vec2 delta = screen - p->lastPosition;
  if (delta == Vec2{}) return;
  p->lastPosition = screen;
  PointerEvent ev{id, screen, p->pressPosition, delta};
  Ref<EventSystem> self(this);
  if (!p->dragging && p->drag) {
    PointerHandler* dh = liveHandler(p->drag);
    // Measured from the press, so slow moves add up: with threshold 10 and a press at x 100, moves
    // to 104 and 108 start nothing, 110 does.
    if (dh && (!dh->usesDragThreshold() || (screen - p->pressPosition).length() >= dragThreshold)) {
      p->dragging = true;
      // Copies, because p may no longer be valid once a handler has run.
      Ref<Component> press = p->press, drag = p->drag;
      // Once a strip takes the finger, the button under it is no longer being clicked.
      if (!(press == drag)) {
        p->press.reset();
        p->eligibleForClick = false;
      }
      dh->onBeginDrag(ev);
      if (!self) return;
      if (!(press == drag))
        if (PointerHandler* ph = liveHandler(press)) ph->onPointerUp(ev);
      if (!self) return;
      p = pointer(id);
      if (!p) return;
    }
  }
  // The move that starts a drag also delivers its delta here, right after onBeginDrag.
  if (p->dragging)
    if (PointerHandler* dh = liveHandler(p->drag)) dh->onDrag(ev);
  if (!self) return;
  p = pointer(id);
  // A finger that travels past the threshold is dragging (steering a rocket, say), with or
  // without a strip to take it: the button it began on lets go and will not click. An element
  // that is its own drag handler (a slider) keeps its press.
  if (p && p->press && !(p->press == p->drag) &&
      (screen - p->pressPosition).length() >= dragThreshold) {
    Ref<Component> press = p->press;
    p->press.reset();
    p->eligibleForClick = false;
    if (PointerHandler* ph = liveHandler(press)) ph->onPointerUp(ev);
  }
}

void EventSystem::release(int id, Vec2 screen, bool allowClick) {
  Ref<EventSystem> self(this);
  // The final position counts as a move first, so a finger that jumped past the threshold since
  // its last report can still lose its click.
  if (allowClick) pointerMove(id, screen);
  if (!self) return;
  Pointer* p = pointer(id);
  if (!p) return;
  Pointer s = *p;
  // Erased before any callback, so a handler that presses the same id again gets a new entry this
  // release will not touch.
  std::erase_if(pointers_.value, [id](const Pointer& q) { return q.id == id; });
  // A cancel carries no position of its own, so the last known one is reported.
  Vec2 at = allowClick ? screen : s.lastPosition;
  PointerEvent ev{id, at, s.pressPosition, {}};

  Component* clickTarget = nullptr;
  if (allowClick && s.eligibleForClick && s.press) {
    // Looked up before onPointerUp, which may move or hide elements; a click needs the finger to
    // lift over the same handler it pressed.
    UiHit hit = raycast(world(), screen);
    clickTarget = hit.object ? findHandler(hit.object, POINTER_PRESS | POINTER_CLICK) : nullptr;
  }
  if (PointerHandler* h = liveHandler(s.press)) {
    h->onPointerUp(ev);
    if (!self) return;
    if (clickTarget && clickTarget == s.press.get())
      if (PointerHandler* again = liveHandler(s.press)) again->onPointerClick(ev);
    if (!self) return;
  }
  if (s.dragging)
    if (PointerHandler* d = liveHandler(s.drag)) d->onEndDrag(ev);
}

void EventSystem::pointerUp(int id, Vec2 screen) {
  release(id, screen, true);
}

void EventSystem::pointerCancel(int id) {
  release(id, {}, false);
}

}  // namespace eng::ui
