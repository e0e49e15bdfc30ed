/*
 * Owns the scenes, templates and routines and moves them forward one frame at a time. A step
 * advances the clock, finishes scene requests from earlier frames, then runs starts, physics,
 * updates, routines and stage hooks, and ends with the queued destroys. Running code mostly marks
 * or queues a change, and fixed points of the frame carry it out, so lists and coroutines in use
 * are not pulled away. Behaviours enter and leave the update list through registerLive and
 * unregisterLive, and destroyImmediate is the way around the destroy queue.
 */
#include "engine/world.h"

#include <algorithm>
#include <atomic>
#include <exception>

#include "engine/log.h"
#include "engine/physics.h"

namespace eng {

World* World::current_ = nullptr;

World::World() : physics_(std::make_unique<PhysicsWorld>(*this)) {
  current_ = this;
}

World::~World() {
  // Scenes go last-loaded first; then the templates, which ran no hooks.
  while (!scenes_.empty()) unloadNow(*scenes_.back());
  // A coroutine handle does not free its frame by itself. Destroying the frames here runs the
  // destructors of their locals while the templates and physics still exist.
  for (auto& r : routines_)
    if (r->coro) r->coro.destroy();
  routines_.clear();
  routineById_.clear();
  templates_.clear();
  physics_.reset();
  // While this is still the current world, so that their destructors may look at it.
  attachments_.clear();
  // Another world may have become current since; that one is left in place.
  if (current_ == this) current_ = nullptr;
}

std::size_t World::newAttachmentId() {
  // Numbers kinds of attachment, never worlds: the same for every world of the process.
  static std::atomic<std::size_t> next{0};
  return next++;
}

void World::noCurrentWorld() {
  logError("World::current() used with no world");
  std::terminate();
}

// ---------------------------------------------------------------- the frame

void World::step(double realSeconds) {
  // Each step makes its own world current, so several worlds can be stepped in turn.
  current_ = this;
  time_.frameCount++;
  time_.unscaledDeltaTime = realSeconds;
  // A time scale of 0 stops game time and physics, while the unscaled clock keeps going.
  time_.deltaTime = realSeconds * time_.timeScale;
  time_.time += time_.deltaTime;
  time_.unscaledTime += realSeconds;

  input_.poll();
  // Scenes are finished before the starts, so behaviours they bring in start within this same
  // frame.
  finishSceneOps();
  runStarts();

  physicsAccumulator_ += time_.deltaTime;
  int steps = 0;
  // The small tolerance keeps rounding from delaying a step that is due. A frame of 2.5 fixed
  // steps runs two and carries half a step over, if the step limit allows.
  while (physicsAccumulator_ >= FIXED_STEP - 1e-9 && steps < MAX_PHYSICS_STEPS) {
    physics_->fixedStep(FIXED_STEP);
    physicsAccumulator_ -= FIXED_STEP;
    ++steps;
  }
  // A long stall must not make physics race afterwards: drop what is left over.
  if (steps == MAX_PHYSICS_STEPS && physicsAccumulator_ > FIXED_STEP) physicsAccumulator_ = 0;
  collectDead();

  runUpdates();
  for (auto& h : hooks_[FrameStage::BeforeRoutines]) h();
  runRoutines(false);
  for (auto stage : {FrameStage::AfterRoutines, FrameStage::Animate, FrameStage::Draw})
    for (auto& h : hooks_[stage]) h();
  // This second pass resumes only the routines waiting for the end of the frame, after the Draw
  // hooks.
  runRoutines(true);
  runDestroyQueue();
  collectDead();
}

void World::addFrameHook(FrameStage stage, std::function<void()> hook) {
  hooks_[stage].push_back(std::move(hook));
}

void World::runStarts() {
  // The list is taken away first: a behaviour that goes live inside a start() joins the new list
  // and starts at the next call.
  auto pending = std::move(pendingStart_);
  pendingStart_.clear();
  for (auto& ref : pending) {
    Behaviour* b = ref.get();
    // One that is no longer live is dropped here; registerLive queues it again when it comes back,
    // as it has not started yet.
    if (!b || !b->isLive() || b->started_) continue;
    // Set before the call, so a frame stepped from inside start() cannot start it again.
    b->started_ = true;
    b->start();
  }
}

void World::runUpdates() {
  // The behaviours live as the frame steps begin, each stepped while it is still live. What goes
  // live or stops meanwhile edits a copy of the list (liveToEdit), so the list walked here stays
  // as it was without being copied every frame.
  auto step = [](const std::vector<Ref<Behaviour>>& list) {
    for (auto& ref : list) {
      Behaviour* b = ref.get();
      // A behaviour that went live after runStarts waits here until it has been started.
      if (b && b->isLive() && b->started_) b->update();
    }
  };
  if (updating_ > 0) {
    // A frame run from inside a frame step: the list as edited so far, on its own copy.
    const std::vector<Ref<Behaviour>> now = liveEdited_ ? liveEdits_ : live_;
    ++updating_;
    step(now);
    --updating_;
    return;
  }
  // A guard object restores the state even when an update throws; otherwise every later edit would
  // go to the copy.
  struct Done {
    World& w;
    ~Done() {
      w.updating_ = 0;
      if (!w.liveEdited_) return;
      // Swapping keeps the storage of both vectors for later frames.
      w.live_.swap(w.liveEdits_);
      w.liveEdits_.clear();
      w.liveEdited_ = false;
    }
  } done{*this};
  updating_ = 1;
  step(live_);
}

std::vector<Ref<Behaviour>>& World::liveToEdit() {
  if (updating_ == 0) return live_;
  // Only the first edit during an update pays for the copy; later ones in the same pass reuse it.
  if (!liveEdited_) {
    liveEdits_.assign(live_.begin(), live_.end());
    liveEdited_ = true;
  }
  return liveEdits_;
}

void World::registerLive(Behaviour& b) {
  liveToEdit().emplace_back(&b);
  if (!b.started_) pendingStart_.emplace_back(&b);
}

void World::unregisterLive(Behaviour& b) {
  auto& live = liveToEdit();
  auto it = std::find_if(live.begin(), live.end(),
                         [&](const Ref<Behaviour>& r) { return r.get() == &b; });
  if (it != live.end()) live.erase(it);
}

// ---------------------------------------------------------------- routines

RoutineHandle World::startRoutine(Behaviour& owner, Routine routine) {
  if (!routine.valid()) return {};
  // Each entry is its own allocation, so references to it hold while routines_ grows.
  auto e = std::make_unique<RoutineEntry>();
  e->handle = RoutineHandle{nextRoutineId_++};
  e->owner = Ref<Behaviour>(&owner);
  e->coro = routine.release();
  RoutineEntry& ref = *e;
  // Entered before the first resume, so the routine can be found and stopped while it runs.
  routineById_[ref.handle.id] = &ref;
  routines_.push_back(std::move(e));
  // The body runs up to its first wait inside this call, so the routine may already be over when
  // the handle is returned.
  resume(ref);
  return ref.handle;
}

void World::resume(RoutineEntry& e) {
  // The flag makes a nested pass skip this routine, and turns a stop into a request, since a
  // running coroutine must be neither resumed nor destroyed.
  e.running = true;
  // While the depth is above zero collectDead does nothing, so no frame on the call stack is
  // freed.
  ++routineDepth_;
  e.coro.resume();
  --routineDepth_;
  e.running = false;
  if (e.coro.done()) {
    if (auto err = e.coro.promise().error) {
      try {
        std::rethrow_exception(err);
      } catch (const std::exception& ex) {
        logError(std::string("a routine ended with an error: ") + ex.what());
      } catch (...) {
        logError("a routine ended with an unknown error");
      }
    }
    e.done = true;
  } else if (e.stopRequested) {
    // The stop takes effect at the suspension just reached; the wait it asked for is never armed.
    e.done = true;
  } else {
    armWait(e);
  }
}

void World::armWait(RoutineEntry& e) {
  RoutineWait& w = e.coro.promise().wait;
  switch (w.kind) {
    case RoutineWait::Kind::GameSeconds:
      w.until = time_.time + w.seconds;
      break;
    case RoutineWait::Kind::RealSeconds:
      w.until = time_.unscaledTime + w.seconds;
      break;
    default:
      break;
  }
  // The pass number keeps a routine from running twice in one pass.
  w.frame = passCounter_;
  // The frame number serves NextFrame, which must see a later frame and not merely a later pass.
  w.armedFrame = time_.frameCount;
}

bool World::waitOver(const RoutineEntry& e, bool endOfFrame) const {
  const RoutineWait& w = e.coro.promise().wait;
  // Armed in pass 5, a wait holds 5 and is refused for the rest of it; runRoutines counts again at
  // its end, so the next pass is 7 and may resume it.
  if (w.frame >= passCounter_) return false;  // armed during this very pass
  switch (w.kind) {
    case RoutineWait::Kind::EndOfFrame:
      return endOfFrame;
    case RoutineWait::Kind::None:
      return !endOfFrame;
    case RoutineWait::Kind::NextFrame:
      return !endOfFrame && w.armedFrame < time_.frameCount;
    case RoutineWait::Kind::GameSeconds:
      return !endOfFrame && time_.time + 1e-9 >= w.until;
    case RoutineWait::Kind::RealSeconds:
      return !endOfFrame && time_.unscaledTime + 1e-9 >= w.until;
    case RoutineWait::Kind::Until:
      // An empty condition counts as met, so it cannot hold the routine forever.
      return !endOfFrame && (!w.condition || w.condition());
    case RoutineWait::Kind::Routine:
      // A handle that is unknown or already collected counts as finished too.
      return !endOfFrame && !isRoutineRunning(w.other);
  }
  return false;
}

void World::runRoutines(bool endOfFrame) {
  ++passCounter_;
  // Only routines that exist now; ones started during the pass wait for the next.
  std::size_t n = routines_.size();
  // Access by index survives routines_ growing when a routine starts another.
  for (std::size_t i = 0; i < n; ++i) {
    RoutineEntry& e = *routines_[i];
    if (e.done || e.running) continue;
    // A destroyed owner ends its routines here, without resuming them; an owner that is merely
    // disabled does not.
    if (!e.owner) {
      e.done = true;
      continue;
    }
    if (waitOver(e, endOfFrame)) resume(e);
  }
  ++passCounter_;
}

// Only marks the entry; collectDead later destroys the coroutine. A handle no longer in the map is
// ignored.
void World::stopRoutine(RoutineHandle handle) {
  auto it = routineById_.find(handle.id);
  if (it == routineById_.end()) return;
  RoutineEntry& e = *it->second;
  if (e.running)
    e.stopRequested = true;  // it ends at its next wait
  else
    e.done = true;
}

void World::stopRoutinesOf(const Behaviour& owner) {
  // By the owner's handle: a routine whose owner is gone never matches a behaviour made later at
  // the same address (it ends at its next pass anyway).
  for (auto& e : routines_)
    if (!e->done && e->owner == &owner) {
      if (e->running)
        e->stopRequested = true;
      else
        e->done = true;
    }
}

bool World::isRoutineRunning(RoutineHandle handle) const {
  auto it = routineById_.find(handle.id);
  // A requested stop already counts as not running, so routines waiting for this one can go on.
  return it != routineById_.end() && !it->second->done && !it->second->stopRequested;
}

std::size_t World::runningRoutineCount() const {
  return static_cast<std::size_t>(std::count_if(
      routines_.begin(), routines_.end(), [](auto& e) { return !e->done && !e->stopRequested; }));
}

std::vector<const Behaviour*> World::runningRoutineOwners() const {
  // An entry can be null: the owner may be destroyed before the next pass marks its routine done.
  std::vector<const Behaviour*> owners;
  for (const auto& e : routines_)
    if (!e->done && !e->stopRequested) owners.push_back(e->owner.get());
  return owners;
}

void World::collectDead() {
  if (routineDepth_ > 0) return;
  auto it =
      std::remove_if(routines_.begin(), routines_.end(), [&](std::unique_ptr<RoutineEntry>& e) {
        if (!e->done || e->running) return false;
        // The map holds plain pointers, so its entry must go before the routine is freed.
        routineById_.erase(e->handle.id);
        e->coro.destroy();
        e->coro = {};
        return true;
      });
  routines_.erase(it, routines_.end());
}

// ---------------------------------------------------------------- scenes

void World::registerScene(int buildIndex, std::string name, SceneBuilder builder) {
  // Registering a number again replaces its builder, also for loads still waiting, because they
  // look it up when they run.
  builders_[buildIndex] = SceneEntry{std::move(name), std::move(builder)};
}

std::shared_ptr<AsyncOperation> World::loadSceneAsync(int buildIndex) {
  auto op = std::make_shared<AsyncOperation>();
  op->buildIndex = buildIndex;
  if (!hasSceneBuilder(buildIndex)) {
    op->isDone = true;
    op->failed = true;
    op->error = "no scene is built for build number " + std::to_string(buildIndex);
    logError("loadScene: " + op->error);
    return op;
  }
  pendingOps_.push_back({true, buildIndex, nullptr, op, time_.frameCount});
  return op;
}

std::shared_ptr<AsyncOperation> World::unloadSceneAsync(int buildIndex) {
  Scene* s = sceneByBuildIndex(buildIndex);
  if (!s) {
    auto op = std::make_shared<AsyncOperation>();
    op->buildIndex = buildIndex;
    op->isDone = true;
    op->failed = true;
    op->error = "scene " + std::to_string(buildIndex) + " is not loaded";
    logWarning("unloadScene: " + op->error);
    return op;
  }
  return unloadSceneAsync(*s);
}

std::shared_ptr<AsyncOperation> World::unloadSceneAsync(Scene& scene) {
  auto op = std::make_shared<AsyncOperation>();
  op->buildIndex = scene.buildIndex();
  // A second request for the same scene shares the first one's operation, so both callers see it
  // finish.
  for (auto& p : pendingOps_)
    if (!p.load && p.scene == &scene) return p.op;  // already on its way out
  pendingOps_.push_back({false, scene.buildIndex(), &scene, op, time_.frameCount});
  return op;
}

void World::finishSceneOps() {
  std::vector<PendingOp> due, later;
  // A request made in frame 10 is carried out in frame 11 at the earliest.
  for (auto& p : pendingOps_) (p.requestedFrame < time_.frameCount ? due : later).push_back(p);
  // Put back before the work starts, so requests made by builders or hooks are kept for a later
  // frame.
  pendingOps_ = std::move(later);
  for (auto& p : due) {
    if (p.load) {
      auto it = builders_.find(p.buildIndex);
      if (it == builders_.end()) {
        p.op->isDone = true;
        p.op->failed = true;
        p.op->error = "scene " + std::to_string(p.buildIndex) + " was taken out of the build";
        logError("loadScene: " + p.op->error);
        continue;
      }
      auto scene = std::make_unique<Scene>(*this, p.buildIndex, it->second.name);
      Scene& s = *scene;
      // The scene is listed before its builder runs, so lookups made by the builder can find it.
      scenes_.push_back(std::move(scene));
      buildScene(s, it->second.builder);
      p.op->scene = &s;
      p.op->isDone = true;
    } else {
      // The scene may have gone by another way; the pointer is only compared, and the operation
      // still completes.
      auto it =
          std::find_if(scenes_.begin(), scenes_.end(), [&](auto& s) { return s.get() == p.scene; });
      if (it != scenes_.end()) unloadNow(**it);
      p.op->isDone = true;
    }
  }
}

void World::buildScene(Scene& s, const SceneBuilder& builder) {
  s.building_ = true;
  // A builder that throws a standard exception is logged, and the scene is loaded with whatever it
  // had placed.
  try {
    builder(s);
  } catch (const std::exception& ex) {
    logError("building scene " + std::to_string(s.buildIndex()) + " failed: " + ex.what());
  }
  s.building_ = false;
  s.loaded_ = true;
  // Creation and activation hooks of everything the builder placed.
  for (std::size_t i = 0; i < s.roots_.size(); ++i) {
    Ref<Object> r(s.roots_[i].get());
    if (r->activeSelf()) r->propagateActive(true);
  }
}

void World::unloadNow(Scene& s) {
  s.loaded_ = false;
  // Deactivate first so every behaviour sees onDisable, then destroy.
  for (auto& r : s.roots_) teardownObject(*r);
  // The objects are freed only after every root was torn down, so a hook in one root can still
  // reach the others.
  s.roots_.clear();
  if (activeScene_ == &s) activeScene_ = nullptr;
  // Pending unloads must not keep a pointer to a scene about to be freed.
  for (auto& p : pendingOps_)
    if (p.scene == &s) p.scene = nullptr;
  auto it = std::find_if(scenes_.begin(), scenes_.end(), [&](auto& x) { return x.get() == &s; });
  // This frees the scene, so s must not be used after it.
  if (it != scenes_.end()) scenes_.erase(it);
  collectDead();
}

Scene* World::sceneAt(int i) const {
  return i >= 0 && i < sceneCount() ? scenes_[static_cast<std::size_t>(i)].get() : nullptr;
}

Scene* World::sceneByBuildIndex(int buildIndex) const {
  for (auto& s : scenes_)
    if (s->buildIndex() == buildIndex) return s.get();
  return nullptr;
}

std::vector<int> World::loadedBuildIndices() const {
  std::vector<int> out;
  for (auto& s : scenes_) out.push_back(s->buildIndex());
  return out;
}

Scene* World::activeScene() const {
  // With no scene chosen, the one loaded last stands in.
  if (activeScene_) return activeScene_;
  return scenes_.empty() ? nullptr : scenes_.back().get();
}

bool World::moveObjectToScene(Object& object, Scene& scene) {
  if (object.parent() || object.isTemplate()) {
    logError("moveObjectToScene: only root objects of a scene can move ('" + object.name + "')");
    return false;
  }
  if (object.scene() == &scene) return true;
  Scene* from = object.scene();
  auto it = std::find_if(from->roots_.begin(), from->roots_.end(),
                         [&](auto& r) { return r.get() == &object; });
  if (it == from->roots_.end()) return false;
  // Ownership is taken out before the erase, which would otherwise delete the object.
  std::unique_ptr<Object> me = std::move(*it);
  from->roots_.erase(it);
  // The whole subtree changes scene, since every object holds its own scene pointer. No activation
  // hooks run.
  me->visitMutable([&](Object& o) {
    o.scene_ = &scene;
    return true;
  });
  scene.roots_.push_back(std::move(me));
  return true;
}

// ---------------------------------------------------------------- objects

Object& World::newObject(std::string name, Scene* scene, Object* parent) {
  std::unique_ptr<Object> o(new Object(*this, std::move(name)));
  Object& ref = *o;
  // A parent decides the scene, whatever scene was passed.
  ref.scene_ = parent ? parent->scene_ : scene;
  ref.parent_ = parent;
  // Exactly one list owns the object: its parent's children, its scene's roots, or the templates
  // when it has neither.
  auto& to = parent ? parent->children_ : (ref.scene_ ? ref.scene_->roots_ : templates_);
  to.push_back(std::move(o));
  // A new object has only its transform: nothing to wake yet.
  return ref;
}

Object& World::createTemplate(std::string name) {
  return newObject(std::move(name), nullptr, nullptr);
}

Object* World::findTemplate(std::string_view name) const {
  for (auto& t : templates_)
    if (t->name == name) return t.get();
  return nullptr;
}

void World::destroy(Object& object) {
  if (object.destroyRequested_) return;
  // Marking the subtree makes a later destroy of a child return early. The objects stay usable
  // until the queue runs.
  object.visitMutable([](Object& o) {
    o.destroyRequested_ = true;
    return true;
  });
  destroyQueue_.emplace_back(&object);
}

void World::destroy(Component& component) {
  if (dynamic_cast<Transform*>(&component)) {
    logError("destroy: a transform cannot be removed from '" + component.object().name + "'");
    return;
  }
  destroyComponentQueue_.emplace_back(&component);
}

void World::destroyImmediate(Object& object) {
  teardownObject(object);
  freeObject(object);
}

void World::teardownObject(Object& o) {
  // The disable hooks may free this very object; the reference shows whether it is still there.
  Ref<Object> self(&o);
  // onDisable for what is live, then onDestroy, children first.
  if (o.scene_ && o.activeInHierarchy()) {
    bool wasSelf = o.activeSelf_;
    // The flag is off only while the change is passed down, then restored so the destroy hooks see
    // the object's own setting.
    o.activeSelf_ = false;
    o.propagateActive(false);
    if (!self) return;
    o.activeSelf_ = wasSelf;
  }
  for (std::size_t i = 0; i < o.children_.size(); ++i) teardownObject(*o.children_[i]);
  for (auto& c : o.components_) {
    if (c->created_) {
      // Cleared before the hook, so a teardown reached again from inside it does not call it
      // twice.
      c->created_ = false;
      c->live_ = false;
      c->onDestroyInWorld();
    }
  }
}

void World::freeObject(Object& o) {
  hierarchyChanged();
  auto& from = o.parent_ ? o.parent_->children_ : (o.scene_ ? o.scene_->roots_ : templates_);
  auto it = std::find_if(from.begin(), from.end(), [&](auto& x) { return x.get() == &o; });
  if (it != from.end()) from.erase(it);
}

void World::runDestroyQueue() {
  // Hooks may queue more components, so the loop repeats until none are left.
  while (!destroyComponentQueue_.empty()) {
    auto q = std::move(destroyComponentQueue_);
    destroyComponentQueue_.clear();
    for (auto& ref : q) {
      Component* c = ref.get();
      // A component queued twice is already gone at its second turn.
      if (!c) continue;
      Object& o = c->object();
      if (c->live_) {
        c->live_ = false;
        c->onLiveChanged(false);
      }
      if (c->created_) {
        c->created_ = false;
        c->onDestroyInWorld();
      }
      // Searched for after the hooks, which may have changed the object's component list.
      auto it = std::find_if(o.components_.begin(), o.components_.end(),
                             [&](auto& x) { return x.get() == c; });
      if (it != o.components_.end()) o.components_.erase(it);
      hierarchyChanged();
    }
  }
  while (!destroyQueue_.empty()) {
    auto q = std::move(destroyQueue_);
    destroyQueue_.clear();
    for (auto& ref : q)
      if (Object* o = ref.get()) destroyImmediate(*o);
  }
}

Object* World::find(std::string_view name) const {
  for (auto& s : scenes_)
    if (Object* o = s->findActive(name)) return o;
  return nullptr;
}

Object* World::findWithTag(std::string_view tag) const {
  for (auto& s : scenes_)
    if (Object* o = s->findWithTag(tag)) return o;
  return nullptr;
}

std::vector<Object*> World::findAllWithTag(std::string_view tag) const {
  std::vector<Object*> out;
  for (auto& s : scenes_) {
    auto some = s->findAllWithTag(tag);
    out.insert(out.end(), some.begin(), some.end());
  }
  return out;
}

Object* World::findIncludingHidden(std::string_view name) const {
  for (auto& s : scenes_)
    if (Object* o = s->findActive(name)) return o;
  // Hidden objects are tried only after every scene was searched for an active one, so a hidden
  // match in an earlier scene does not win.
  for (auto& s : scenes_)
    if (Object* o = s->find(name)) return o;
  return nullptr;
}

}  // namespace eng
