// Behaviours: the game's code attached to objects, with the engine's hooks and timed routines.
#pragma once

#include "engine/object.h"
#include "engine/routine.h"

namespace eng {

class Collider2D;
struct Collision2D;
class Scene;

class Behaviour : public Component {
 public:
  Behaviour() = default;
  Behaviour(const Behaviour& o) : Component(o) {}
  ~Behaviour() override;

  bool isActiveAndEnabled() const { return isLive(); }

  // --- hooks ---
  // Once, when the object is first active in a loaded scene (even if this behaviour is disabled).
  virtual void awake() {}
  // Every time the behaviour goes live / stops being live, after awake.
  virtual void onEnable() {}
  virtual void onDisable() {}
  // Once, before the first frame step.
  virtual void start() {}
  // Every frame while live.
  virtual void update() {}
  // Once, before the object is freed (only when awake ran).
  virtual void onDestroy() {}
  // Contacts: trigger (sensor) begin/end and solid begin/end.
  virtual void onTriggerEnter2D(Collider2D& /*other*/) {}
  virtual void onTriggerExit2D(Collider2D& /*other*/) {}
  virtual void onCollisionEnter2D(const Collision2D& /*collision*/) {}
  virtual void onCollisionExit2D(const Collision2D& /*collision*/) {}

  // --- timed routines ---
  // Runs the routine at once up to its first wait. On an inactive object it does nothing, logs,
  // and returns an empty handle.
  RoutineHandle startRoutine(Routine routine);
  // Ends the routine (a handle of a finished or foreign routine is ignored).
  void stopRoutine(RoutineHandle& handle);
  void stopRoutine(const RoutineHandle& handle);
  void stopAllRoutines();
  bool isRunning(RoutineHandle handle) const;

  // Copies a template or a live object into this behaviour's scene (under `parent` if given).
  Object& instantiate(const Object& original, Object* parent = nullptr);

  bool started() const { return started_; }

 protected:
  void onCreateInWorld() override;
  void onLiveChanged(bool live) override;
  void onObjectActiveChanged(bool active) override;
  void onDestroyInWorld() override;

 private:
  friend class World;
  bool started_ = false;
  bool awoken_ = false;
};

}  // namespace eng
