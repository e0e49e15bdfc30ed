// The Animator: runs an AnimatorController on its object at the animation stage of every frame
// (after routines, before drawing) and writes the current state's clip into the object and its
// children.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim_channels.h"
#include "engine/anim_controller.h"
#include "engine/object.h"

namespace eng {

class World;

enum class AnimatorUpdateMode {
  Normal,        // game time: stands still while the time scale is 0
  UnscaledTime,  // real time: menus that animate while the game is paused
};

// A disabled animator does nothing (it keeps its state and parameters and carries on when
// enabled again). When its object is hidden the animator starts over from the default state and
// default parameters next time it is shown, unless keepStateOnDisable. Unknown parameter or state
// names are logged once per animator and ignored.
class Animator final : public Component {
  NIMBRA_COMPONENT(Animator)
 public:
  Animator() = default;
  explicit Animator(std::shared_ptr<const AnimatorController> controller);
  // A copy has the same set-up and starts afresh.
  Animator(const Animator& o);

  const std::shared_ptr<const AnimatorController>& controller() const { return controller_; }
  void setController(std::shared_ptr<const AnimatorController> controller);

  AnimatorUpdateMode updateMode = AnimatorUpdateMode::Normal;
  float speed = 1;
  bool keepStateOnDisable = false;

  // --- parameters ---
  // A trigger stays set until a transition that tests it is taken (or resetTrigger).
  void setTrigger(std::string_view name);
  void resetTrigger(std::string_view name);
  void setBool(std::string_view name, bool value);
  void setFloat(std::string_view name, float value);
  void setInteger(std::string_view name, int value);
  // getBool also tells whether a trigger is set.
  bool getBool(std::string_view name) const;
  float getFloat(std::string_view name) const;
  int getInteger(std::string_view name) const;
  bool hasParameter(std::string_view name) const;

  // --- states ---
  // Jumps to a state (at a normalised time of its clip); the pose follows at the next update.
  void play(std::string_view state, float normalizedTime = 0);
  // Empty without a controller.
  const std::string& currentStateName() const;
  bool isInState(std::string_view state) const { return currentStateName() == state; }
  // Seconds in the current state (scaled by the speeds), and the same over the clip's length
  // counting passes (2.5 = halfway through the third pass of a looping clip).
  double stateTime() const { return time_; }
  float normalizedTime() const;

  // Moves the machine on by dt seconds: the current pose, then at most one transition (whose
  // new state shows its first pose at once). The frame calls this; tests and tools may too.
  void advance(double dt);

  static void runStage(World& world, const std::vector<Ref<Animator>>& live);

 protected:
  void onLiveChanged(bool live) override;
  void onObjectActiveChanged(bool active) override;
  void onDestroyInWorld() override;

 private:
  struct Value {
    bool b = false;
    float f = 0;
    int i = 0;
  };
  struct Bound {
    Ref<Object> target;
    ChannelBinding binding;
    bool resolved = false;
    bool failed = false;
  };

  void ensureReady() const;
  void reset() const;
  void enter(int state, double time);
  int pickTransition() const;
  bool holds(std::size_t transition) const;
  // False when showing or hiding something took this animator away.
  bool applyPose();
  bool resolve(std::size_t track);
  int param(std::string_view name, const char* what) const;
  void warnOnce(const std::string& key, const std::string& text) const;
  std::string label() const;

  std::shared_ptr<const AnimatorController> controller_;
  // The running state is rebuilt lazily (const reads may trigger it), hence mutable.
  mutable std::vector<Value> values_;
  mutable int state_ = -1;
  mutable double time_ = 0;
  mutable bool ready_ = false;
  mutable bool needsReset_ = false;
  // Nothing to do until a parameter changes or the state does (see advance).
  mutable bool settled_ = false;
  mutable std::vector<Bound> bound_;
  mutable std::vector<std::string> warned_;
  // The parameter each transition condition tests (-1: none of that name), looked up once:
  // conditions of transition i start at conditionStart_[i].
  mutable std::vector<int> conditionParams_;
  mutable std::vector<std::size_t> conditionStart_;
};

}  // namespace eng
