// Animator controllers: the content's small state machines — parameters, states that play clips,
// and transitions on triggers, booleans, floats and integers (from a state or from any state,
// optionally after an exit time). One controller is shared by every Animator that uses it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim_clip.h"

namespace eng {

enum class AnimParamType { Trigger, Bool, Float, Int };

struct AnimatorParameter {
  std::string name;
  AnimParamType type = AnimParamType::Trigger;
  bool defaultBool = false;
  float defaultFloat = 0;
  int defaultInt = 0;
};

// If / IfNot: a trigger is set, a bool is true / false. Greater / Less: floats and ints.
// Equals / NotEqual: ints.
enum class AnimConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorCondition {
  std::string parameter;
  AnimConditionMode mode = AnimConditionMode::If;
  float threshold = 0;
};

struct AnimatorState {
  std::string name;
  std::shared_ptr<const AnimationClip> clip;  // none: the state only waits for a transition
  float speed = 1;
};

struct AnimatorTransition {
  static constexpr int ANY_STATE = -1;
  int from = ANY_STATE;
  int to = 0;
  std::vector<AnimatorCondition> conditions;
  // Normalised time of the source state (1 = the end of its clip) before the transition may go.
  bool hasExitTime = false;
  float exitTime = 1;
  // For transitions from any state: whether they may restart the state they lead to.
  bool canTransitionToSelf = true;
};

class AnimatorController {
 public:
  class Builder;

  std::string name;
  std::vector<AnimatorParameter> parameters;
  std::vector<AnimatorState> states;
  std::vector<AnimatorTransition> transitions;
  int defaultState = 0;

  int findState(std::string_view state) const;
  int findParameter(std::string_view parameter) const;
  // Everything wrong with the controller, one problem a line; empty when it is sound.
  std::string validate() const;
};

// Builds a controller in a few lines. The first state is the default one; parameters named by a
// condition are declared on the way (with the kind the condition implies). For example, a panel
// that fades out on "fadeOutTr" and comes back on "FadeIn":
//   auto c = AnimatorController::Builder("Panel")
//                .state("Shown", shownClip)
//                .state("Hidden", fadeOutClip)
//                .fromAny("Hidden").onTrigger("fadeOutTr").noSelf()
//                .transition("Hidden", "Shown").onTrigger("FadeIn")
//                .build();
// build() throws std::invalid_argument listing every problem (unknown state, a parameter used
// as two kinds, a condition that does not fit its parameter, a transition that could never wait).
class AnimatorController::Builder {
 public:
  explicit Builder(std::string name = "");

  Builder& trigger(std::string name);
  Builder& boolean(std::string name, bool value = false);
  Builder& number(std::string name, float value = 0);
  Builder& integer(std::string name, int value = 0);

  Builder& state(std::string name, std::shared_ptr<const AnimationClip> clip = nullptr,
                 float speed = 1);
  Builder& defaultState(std::string name);

  // A new transition; the calls after it add to this transition.
  Builder& transition(std::string from, std::string to);
  Builder& fromAny(std::string to);
  Builder& onTrigger(std::string trigger);
  Builder& whenBool(std::string parameter, bool value);
  Builder& whenGreater(std::string parameter, float value);
  Builder& whenLess(std::string parameter, float value);
  Builder& whenInt(std::string parameter, int value);
  Builder& whenIntNot(std::string parameter, int value);
  Builder& exitTime(float normalized = 1);
  Builder& noSelf();

  std::shared_ptr<const AnimatorController> build() const;

 private:
  struct PendingTransition {
    std::string from;  // empty: any state
    std::string to;
    AnimatorTransition t;
  };
  Builder& param(std::string name, AnimParamType type, bool implied, bool b, float f, int i);
  Builder& condition(std::string parameter, AnimParamType type, AnimConditionMode mode,
                     float threshold);
  AnimatorController c_;
  std::string defaultName_;
  std::vector<PendingTransition> pending_;
  std::vector<std::string> errors_;
};

std::string_view animParamTypeName(AnimParamType t);

}  // namespace eng
