/*
 * Builds animator state machines and checks that they are consistent. The builder records states
 * and parameters directly, but keeps transitions with their state names, so a transition may name
 * a state that is added later. build() turns the names into indices, runs validate() on the result
 * and throws one exception that carries all the problems collected on the way. The condition
 * calls, exitTime() and noSelf() change the transition added last, so they must follow
 * transition() or fromAny().
 */
#include "engine/anim_controller.h"

#include <cmath>
#include <stdexcept>

namespace eng {

std::string_view animParamTypeName(AnimParamType t) {
  switch (t) {
    case AnimParamType::Trigger:
      return "trigger";
    case AnimParamType::Bool:
      return "bool";
    case AnimParamType::Float:
      return "float";
    case AnimParamType::Int:
      return "int";
  }
  return "?";
}

// Gives the first match, or -1. That is also the value of ANY_STATE, so a failed search must be
// told apart before the result is stored as a transition's source.
int AnimatorController::findState(std::string_view state) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == state) return static_cast<int>(i);
  return -1;
}

int AnimatorController::findParameter(std::string_view parameter) const {
  for (std::size_t i = 0; i < parameters.size(); ++i)
    if (parameters[i].name == parameter) return static_cast<int>(i);
  return -1;
}

namespace {

// Which tests make sense for a parameter type: triggers and bools take If and IfNot, floats
// Greater and Less, ints those two plus Equals and NotEqual.
bool modeFits(AnimParamType type, AnimConditionMode mode) {
  switch (type) {
    case AnimParamType::Trigger:
    case AnimParamType::Bool:
      return mode == AnimConditionMode::If || mode == AnimConditionMode::IfNot;
    case AnimParamType::Float:
      return mode == AnimConditionMode::Greater || mode == AnimConditionMode::Less;
    case AnimParamType::Int:
      return mode != AnimConditionMode::If && mode != AnimConditionMode::IfNot;
  }
  return false;
}

}  // namespace

// Collects problems instead of stopping at the first, each ending in a newline that build() relies
// on. A controller without states passes the default state check.
std::string AnimatorController::validate() const {
  std::string out;
  auto problem = [&](const std::string& s) { out += "controller '" + name + "': " + s + "\n"; };
  int n = static_cast<int>(states.size());
  if (n > 0 && (defaultState < 0 || defaultState >= n)) problem("the default state is not one");
  // Each pair is compared once, so three states sharing a name give three messages.
  for (std::size_t i = 0; i < states.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (states[i].name == states[j].name)
        problem("two states are named '" + states[i].name + "'");
  for (std::size_t i = 0; i < parameters.size(); ++i)
    for (std::size_t j = 0; j < i; ++j)
      if (parameters[i].name == parameters[j].name)
        problem("two parameters are named '" + parameters[i].name + "'");
  for (auto& t : transitions) {
    // The label is built before the indices are checked, so it tests the ranges itself and writes
    // "?" where a lookup in states would be out of bounds.
    std::string label =
        "transition " +
        (t.from == AnimatorTransition::ANY_STATE
             ? std::string("from any state")
             : (t.from >= 0 && t.from < n ? "from '" + states[t.from].name + "'" : "from ?")) +
        (t.to >= 0 && t.to < n ? " to '" + states[t.to].name + "'" : " to ?");
    if (t.from != AnimatorTransition::ANY_STATE && (t.from < 0 || t.from >= n))
      problem(label + ": no such source state");
    if (t.to < 0 || t.to >= n) problem(label + ": no such target state");
    if (t.conditions.empty() && !t.hasExitTime)
      problem(label + ": needs a condition or an exit time, or it would fire every frame");
    if (t.hasExitTime && !(std::isfinite(t.exitTime) && t.exitTime >= 0))
      problem(label + ": the exit time must be a number >= 0");
    for (auto& c : t.conditions) {
      int p = findParameter(c.parameter);
      if (p < 0) {
        problem(label + ": no parameter named '" + c.parameter + "'");
        // Without a parameter there is no type to hold the mode against.
        continue;
      }
      if (!modeFits(parameters[static_cast<std::size_t>(p)].type, c.mode))
        problem(label + ": that condition does not fit the " +
                std::string(animParamTypeName(parameters[static_cast<std::size_t>(p)].type)) +
                " '" + c.parameter + "'");
    }
  }
  return out;
}

// ---------------------------------------------------------------- builder

using Builder = AnimatorController::Builder;

Builder::Builder(std::string name) {
  c_.name = std::move(name);
}

// Declares a parameter or meets an existing one. Explicit calls set the defaults, while implied
// ones, from conditions, leave them alone: whenGreater("speed", 2) followed by number("speed", 5)
// leaves one float with default 5. On a type clash the first type stays and the error is kept for
// build().
Builder& Builder::param(std::string name, AnimParamType type, bool implied, bool b, float f,
                        int i) {
  int at = c_.findParameter(name);
  if (at >= 0) {
    auto& p = c_.parameters[static_cast<std::size_t>(at)];
    if (p.type != type)
      errors_.push_back("'" + name + "' is used as a " + std::string(animParamTypeName(type)) +
                        " but is a " + std::string(animParamTypeName(p.type)));
    else if (!implied) {
      p.defaultBool = b;
      p.defaultFloat = f;
      p.defaultInt = i;
    }
    return *this;
  }
  c_.parameters.push_back({std::move(name), type, b, f, i});
  return *this;
}

Builder& Builder::trigger(std::string name) {
  return param(std::move(name), AnimParamType::Trigger, false, false, 0, 0);
}
Builder& Builder::boolean(std::string name, bool value) {
  return param(std::move(name), AnimParamType::Bool, false, value, 0, 0);
}
Builder& Builder::number(std::string name, float value) {
  return param(std::move(name), AnimParamType::Float, false, false, value, 0);
}
Builder& Builder::integer(std::string name, int value) {
  return param(std::move(name), AnimParamType::Int, false, false, 0, value);
}

Builder& Builder::state(std::string name, std::shared_ptr<const AnimationClip> clip, float speed) {
  c_.states.push_back({std::move(name), std::move(clip), speed});
  return *this;
}

// Only the name is stored, so the state may be added afterwards. Without this call the index stays
// 0, the first state.
Builder& Builder::defaultState(std::string name) {
  defaultName_ = std::move(name);
  return *this;
}

Builder& Builder::transition(std::string from, std::string to) {
  // An empty source means "any state" in pending_, so it has to be reported here, where it can
  // still be told from fromAny(). The transition is added all the same, so the calls that follow
  // have something to attach to.
  if (from.empty()) errors_.push_back("a transition needs a source state (or use fromAny)");
  pending_.push_back({std::move(from), std::move(to), {}});
  return *this;
}

Builder& Builder::fromAny(std::string to) {
  pending_.push_back({"", std::move(to), {}});
  return *this;
}

Builder& Builder::condition(std::string parameter, AnimParamType type, AnimConditionMode mode,
                            float threshold) {
  if (pending_.empty()) {
    errors_.push_back("condition on '" + parameter + "' comes before any transition");
    return *this;
  }
  // Declares the parameter first, from a copy of the name, because the next line moves the name
  // away.
  param(parameter, type, true, false, 0, 0);
  pending_.back().t.conditions.push_back({std::move(parameter), mode, threshold});
  return *this;
}

Builder& Builder::onTrigger(std::string trigger) {
  return condition(std::move(trigger), AnimParamType::Trigger, AnimConditionMode::If, 0);
}
Builder& Builder::whenBool(std::string parameter, bool value) {
  return condition(std::move(parameter), AnimParamType::Bool,
                   value ? AnimConditionMode::If : AnimConditionMode::IfNot, 0);
}
Builder& Builder::whenGreater(std::string parameter, float value) {
  return condition(std::move(parameter), AnimParamType::Float, AnimConditionMode::Greater, value);
}
Builder& Builder::whenLess(std::string parameter, float value) {
  return condition(std::move(parameter), AnimParamType::Float, AnimConditionMode::Less, value);
}
// The threshold is a float for all parameter types; whole numbers up to 16777216 in size keep
// their exact value in it.
Builder& Builder::whenInt(std::string parameter, int value) {
  return condition(std::move(parameter), AnimParamType::Int, AnimConditionMode::Equals,
                   static_cast<float>(value));
}
Builder& Builder::whenIntNot(std::string parameter, int value) {
  return condition(std::move(parameter), AnimParamType::Int, AnimConditionMode::NotEqual,
                   static_cast<float>(value));
}

Builder& Builder::exitTime(float normalized) {
  if (pending_.empty()) {
    errors_.push_back("exitTime comes before any transition");
    return *this;
  }
  pending_.back().t.hasExitTime = true;
  pending_.back().t.exitTime = normalized;
  return *this;
}

Builder& Builder::noSelf() {
  if (pending_.empty()) {
    errors_.push_back("noSelf comes before any transition");
    return *this;
  }
  pending_.back().t.canTransitionToSelf = false;
  return *this;
}

// Resolves and checks a copy, so the builder itself is not changed and a failed build leaves it as
// it was.
std::shared_ptr<const AnimatorController> Builder::build() const {
  auto c = std::make_shared<AnimatorController>(c_);
  std::string problems;
  for (auto& e : errors_) problems += "controller '" + c->name + "': " + e + "\n";
  if (!defaultName_.empty()) {
    c->defaultState = c->findState(defaultName_);
    if (c->defaultState < 0)
      problems += "controller '" + c->name + "': no state '" + defaultName_ + "' to start in\n";
  }
  for (auto& p : pending_) {
    AnimatorTransition t = p.t;
    // The empty name is tested first, since an unknown name also yields -1 and would otherwise
    // pass for "any state".
    t.from = p.from.empty() ? AnimatorTransition::ANY_STATE : c->findState(p.from);
    t.to = c->findState(p.to);
    if (!p.from.empty() && t.from < 0)
      problems +=
          "controller '" + c->name + "': a transition leaves the unknown state '" + p.from + "'\n";
    if (t.to < 0)
      problems +=
          "controller '" + c->name + "': a transition goes to the unknown state '" + p.to + "'\n";
    // Transitions with an unknown end are left out: they are already reported above, and
    // validate() would report them again.
    if ((p.from.empty() || t.from >= 0) && t.to >= 0) c->transitions.push_back(std::move(t));
  }
  // Comes after the default state and transitions are filled in, as it checks both.
  problems += c->validate();
  if (!problems.empty()) {
    // Drops the final newline, so the exception text ends with its last problem.
    problems.pop_back();
    throw std::invalid_argument(problems);
  }
  return c;
}

}  // namespace eng
