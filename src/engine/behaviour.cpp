/*
 * Ties a behaviour's hooks to its world: creation, going live, hiding and destruction arrive here
 * and become awake(), onEnable(), onDisable() and onDestroy(), while starting and stopping
 * routines and copying objects are passed on to the world.
 */
#include "engine/behaviour.h"

#include "engine/log.h"
#include "engine/world.h"

namespace eng {

Behaviour::~Behaviour() = default;

void Behaviour::onCreateInWorld() {
  awoken_ = true;
  awake();
}

void Behaviour::onLiveChanged(bool live) {
  if (live) {
    world().registerLive(*this);
    onEnable();
  } else {
    world().unregisterLive(*this);
    onDisable();
  }
}

void Behaviour::onObjectActiveChanged(bool active) {
  // Routines belong to the object's life in the hierarchy, not to the enabled flag.
  if (!active) world().stopRoutinesOf(*this);
}

void Behaviour::onDestroyInWorld() {
  world().stopRoutinesOf(*this);
  if (awoken_) onDestroy();
}

RoutineHandle Behaviour::startRoutine(Routine routine) {
  if (!object().scene() || !object().scene()->isLoaded() || !object().activeInHierarchy()) {
    logWarning("startRoutine: '" + object().name + "' is not active; the routine does not run");
    return {};
  }
  return world().startRoutine(*this, std::move(routine));
}

void Behaviour::stopRoutine(RoutineHandle& handle) {
  if (handle) world().stopRoutine(handle);
  // Empties the caller's own handle as well, so it cannot be used again for the stopped routine;
  // the const overload leaves the handle as it was.
  handle = {};
}

void Behaviour::stopRoutine(const RoutineHandle& handle) {
  if (handle) world().stopRoutine(handle);
}

void Behaviour::stopAllRoutines() {
  world().stopRoutinesOf(*this);
}

bool Behaviour::isRunning(RoutineHandle handle) const {
  return world().isRoutineRunning(handle);
}

Object& Behaviour::instantiate(const Object& original, Object* parent) {
  // The scene is passed only when there is no parent; with a parent, null goes in its place.
  return world().instantiate(original, parent, parent ? nullptr : object().scene());
}

}  // namespace eng
