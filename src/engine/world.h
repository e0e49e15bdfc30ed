// The world: everything one running game has — loaded scenes, the template store, time, input,
// physics, routines — and the fixed order in which a frame runs them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/behaviour.h"
#include "engine/camera.h"
#include "engine/input.h"
#include "engine/object.h"
#include "engine/routine.h"
#include "engine/scene.h"

namespace eng {

class PhysicsWorld;

struct TimeState {
  double deltaTime = 0;          // scaled, this frame
  double unscaledDeltaTime = 0;  // real, this frame
  double time = 0;               // scaled seconds since start
  double unscaledTime = 0;       // real seconds since start
  double timeScale = 1;
  std::uint64_t frameCount = 0;
};

// Stages where other modules plug in: network completions just before the routines (so a routine
// waiting on a reply goes on in the same frame), then animation, particles and drawing after them.
enum class FrameStage { BeforeRoutines, AfterRoutines, Animate, Draw };

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The world the game runs in (the last one made and not yet destroyed).
  static World& current() {
    if (!current_) noCurrentWorld();
    return *current_;
  }
  static bool hasCurrent() { return current_ != nullptr; }

  // --- the frame ---
  // Runs one frame. `realSeconds` is how long the frame took (1/60 headless).
  void step(double realSeconds = 1.0 / 60.0);
  static constexpr double FIXED_STEP = 1.0 / 60.0;
  static constexpr int MAX_PHYSICS_STEPS = 3;

  // --- time ---
  const TimeState& time() const { return time_; }
  void setTimeScale(double s) { time_.timeScale = s < 0 ? 0 : s; }
  double timeScale() const { return time_.timeScale; }

  // --- scenes ---
  void registerScene(int buildIndex, std::string name, SceneBuilder builder);
  bool hasSceneBuilder(int buildIndex) const { return builders_.count(buildIndex) != 0; }
  // Takes a scene out of the build (a build without it, for tests): later loads fail, and so do
  // loads asked for and not yet done.
  void unregisterScene(int buildIndex) { builders_.erase(buildIndex); }
  // Additive and asynchronous: done at the start of a later frame. A build number without a
  // builder fails at once (logged) and changes nothing.
  std::shared_ptr<AsyncOperation> loadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> unloadSceneAsync(int buildIndex);
  std::shared_ptr<AsyncOperation> unloadSceneAsync(Scene& scene);
  int sceneCount() const { return static_cast<int>(scenes_.size()); }
  Scene* sceneAt(int i) const;
  Scene* sceneByBuildIndex(int buildIndex) const;
  std::vector<int> loadedBuildIndices() const;
  // The scene new objects go into when nothing else says (the most recently loaded one unless set).
  Scene* activeScene() const;
  void setActiveScene(Scene* s) { activeScene_ = s; }
  // Moves a root object (with its children) into another loaded scene.
  bool moveObjectToScene(Object& object, Scene& scene);

  // --- objects ---
  // A template: an object tree outside every scene; it runs no hooks and has no physics.
  Object& createTemplate(std::string name);
  Object* findTemplate(std::string_view name) const;
  // Deep copy with every component's values; references into the copied tree point at the copy.
  // The copy goes under `parent`, else into `scene`, else into the original's scene (live
  // original) or the active scene.
  Object& instantiate(const Object& original, Object* parent = nullptr, Scene* scene = nullptr);
  // Deferred to the end of the frame.
  void destroy(Object& object);
  void destroy(Component& component);
  // Immediately, outside the frame (tests, scene teardown).
  void destroyImmediate(Object& object);

  // Clocks for what is worked out from the tree and kept: transforms take their stamps from the
  // first; the second moves whenever a component is added or removed or an object changes parent.
  std::uint64_t nextTransformStamp() { return ++transformClock_; }
  std::uint64_t hierarchyClock() const { return hierarchyClock_; }
  void hierarchyChanged() { ++hierarchyClock_; }

  // First active object with this tag / name in all loaded scenes.
  Object* findWithTag(std::string_view tag) const;
  std::vector<Object*> findAllWithTag(std::string_view tag) const;
  Object* find(std::string_view name) const;
  // First object with this name, hidden ones included, active ones first.
  Object* findIncludingHidden(std::string_view name) const;

  // --- services ---
  Input& input() { return input_; }
  Camera& camera() { return camera_; }
  PhysicsWorld& physics() { return *physics_; }
  // Work other modules run at their stage of every frame, in the order added.
  void addFrameHook(FrameStage stage, std::function<void()> hook);

  // --- routines (behaviours call these through startRoutine / stopRoutine) ---
  RoutineHandle startRoutine(Behaviour& owner, Routine routine);
  void stopRoutine(RoutineHandle handle);
  void stopRoutinesOf(const Behaviour& owner);
  bool isRoutineRunning(RoutineHandle handle) const;
  std::size_t runningRoutineCount() const;
  // The behaviour that runs each of them (one entry a routine; a destroyed owner is null).
  std::vector<const Behaviour*> runningRoutineOwners() const;

  // --- what the layers above keep per world ---
  // One value of type T for this world (the game keeps its class-wide state so): made on first
  // use, dropped with the world after its scenes and routines, so a new world starts afresh.
  template <class T>
  T& attachment() {
    const std::size_t id = attachmentId<T>();
    if (id >= attachments_.size()) attachments_.resize(id + 1);
    std::shared_ptr<void>& slot = attachments_[id];
    if (!slot) slot = std::make_shared<T>();
    return *static_cast<T*>(slot.get());
  }
  // The same, or null while none has been made.
  template <class T>
  T* findAttachment() const {
    const std::size_t id = attachmentId<T>();
    return id < attachments_.size() ? static_cast<T*>(attachments_[id].get()) : nullptr;
  }

 private:
  static std::size_t newAttachmentId();
  template <class T>
  static std::size_t attachmentId() {
    static const std::size_t id = newAttachmentId();
    return id;
  }

  friend class Object;
  friend class Scene;
  friend class Component;
  friend class Behaviour;

  struct RoutineEntry {
    RoutineHandle handle;
    Ref<Behaviour> owner;
    Routine::Handle coro;
    bool running = false;
    bool stopRequested = false;
    bool done = false;
  };

  Object& newObject(std::string name, Scene* scene, Object* parent);
  std::unique_ptr<Object> cloneTree(const Object& src, Object* parent, Scene* scene,
                                    std::unordered_map<Trackable*, Trackable*>& map);
  void finishSceneOps();
  void runStarts();
  void runUpdates();
  // Resumes routines whose waits are over; endOfFrame selects the end-of-frame ones.
  void runRoutines(bool endOfFrame);
  void resume(RoutineEntry& e);
  bool waitOver(const RoutineEntry& e, bool endOfFrame) const;
  void armWait(RoutineEntry& e);
  void collectDead();
  void runDestroyQueue();
  void teardownObject(Object& o);
  void freeObject(Object& o);
  void buildScene(Scene& s, const SceneBuilder& builder);
  void unloadNow(Scene& s);
  void registerLive(Behaviour& b);
  void unregisterLive(Behaviour& b);
  // The list of live behaviours to change: while the frame steps run, a copy that takes its place
  // once they are over.
  std::vector<Ref<Behaviour>>& liveToEdit();
  [[noreturn]] static void noCurrentWorld();

  static World* current_;

  // First, so that they outlive every object torn down with the world.
  std::uint64_t transformClock_ = 0;
  std::uint64_t hierarchyClock_ = 0;
  TimeState time_;
  double physicsAccumulator_ = 0;
  Input input_;
  Camera camera_;
  std::unique_ptr<PhysicsWorld> physics_;

  struct SceneEntry {
    std::string name;
    SceneBuilder builder;
  };
  std::map<int, SceneEntry> builders_;
  std::vector<std::unique_ptr<Scene>> scenes_;
  Scene* activeScene_ = nullptr;
  struct PendingOp {
    bool load;
    int buildIndex;
    Scene* scene;
    std::shared_ptr<AsyncOperation> op;
    std::uint64_t requestedFrame;
  };
  std::vector<PendingOp> pendingOps_;

  std::vector<std::unique_ptr<Object>> templates_;

  std::vector<Ref<Behaviour>> live_;
  int updating_ = 0;  // frame steps running (more than one when a step runs a frame itself)
  bool liveEdited_ = false;
  std::vector<Ref<Behaviour>> liveEdits_;  // live_ as edited while the frame steps run

  std::vector<Ref<Behaviour>> pendingStart_;
  std::vector<Ref<Object>> destroyQueue_;
  std::vector<Ref<Component>> destroyComponentQueue_;

  std::uint64_t nextRoutineId_ = 1;
  std::vector<std::unique_ptr<RoutineEntry>> routines_;
  std::unordered_map<std::uint64_t, RoutineEntry*> routineById_;
  int routineDepth_ = 0;
  std::uint64_t passCounter_ = 1;

  std::map<FrameStage, std::vector<std::function<void()>>> hooks_;

  std::vector<std::shared_ptr<void>> attachments_;
};

// Short reads of the current world's clock, as the game uses them everywhere.
namespace Time {
inline float deltaTime() {
  return static_cast<float>(World::current().time().deltaTime);
}
inline float unscaledDeltaTime() {
  return static_cast<float>(World::current().time().unscaledDeltaTime);
}
inline double time() {
  return World::current().time().time;
}
inline double unscaledTime() {
  return World::current().time().unscaledTime;
}
inline float timeScale() {
  return static_cast<float>(World::current().timeScale());
}
inline void setTimeScale(float s) {
  World::current().setTimeScale(s);
}
inline std::uint64_t frameCount() {
  return World::current().time().frameCount;
}
}  // namespace Time

}  // namespace eng
