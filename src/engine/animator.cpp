/*
 * Steps a controller's state machine and writes the current state's clip into an object and its
 * children. At the animation stage runStage calls advance, which moves time on, applies the pose,
 * takes at most one transition and shows the new state's first pose. Parameter setters just store
 * a value and clear settled_, so they take effect at the next advance. The running state is built
 * by reset, reached through ensureReady, so parameters can be set before the first frame. Tracks
 * find their objects and channels on first use, and entering a state drops those bindings.
 */
#include "engine/animator.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/anim_stage.h"
#include "engine/log.h"
#include "engine/world.h"

namespace eng {

Animator::Animator(std::shared_ptr<const AnimatorController> controller)
    : controller_(std::move(controller)) {}

// The running state is left out: ready_ starts false, so the copy's first use builds its own
// values and bindings and never writes through the source's.
Animator::Animator(const Animator& o)
    : Component(o),
      updateMode(o.updateMode),
      speed(o.speed),
      keepStateOnDisable(o.keepStateOnDisable),
      controller_(o.controller_) {}

void Animator::setController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  // values_, state_ and bound_ still index the old controller here; ensureReady must run before
  // they are used again.
  ready_ = false;
}

std::string Animator::label() const {
  std::string who = "Animator";
  who += " on '" + object().name + "'";
  if (controller_ && !controller_->name.empty()) who += " (" + controller_->name + ")";
  return who;
}

void Animator::warnOnce(const std::string& key, const std::string& text) const {
  // The keys survive reset, so restarting does not repeat a warning. Setters and getters share the
  // "p:" prefix: an unknown name is logged once whichever of them asks.
  if (std::find(warned_.begin(), warned_.end(), key) != warned_.end()) return;
  warned_.push_back(key);
  logWarning(label() + ": " + text);
}

// ---------------------------------------------------------------- running state

void Animator::ensureReady() const {
  if (!ready_ || needsReset_) reset();
}

// Const because plain reads such as getFloat can be the first use. Without a controller, or with
// one that has no states, state_ stays -1, which advance and the state queries take as nothing to
// run.
void Animator::reset() const {
  ready_ = true;
  settled_ = false;
  needsReset_ = false;
  values_.clear();
  state_ = -1;
  time_ = 0;
  bound_.clear();
  if (!controller_) return;
  // values_ runs parallel to the controller's parameters, so one index serves both.
  for (auto& p : controller_->parameters)
    values_.push_back({p.defaultBool, p.defaultFloat, p.defaultInt});
  conditionParams_.clear();
  conditionStart_.clear();
  // Flattens the conditions of all transitions into one list. Transitions with 2, 0 and 1
  // conditions give starts 0, 2, 2 and three entries.
  for (auto& t : controller_->transitions) {
    conditionStart_.push_back(conditionParams_.size());
    for (auto& c : t.conditions)
      conditionParams_.push_back(controller_->findParameter(c.parameter));
  }
  int n = static_cast<int>(controller_->states.size());
  if (n > 0) {
    state_ = controller_->defaultState >= 0 && controller_->defaultState < n
                 ? controller_->defaultState
                 : 0;
    const auto& clip = controller_->states[static_cast<std::size_t>(state_)].clip;
    bound_.assign(clip ? clip->tracks.size() : 0, Bound{});
  }
}

// The state must be a valid index, as it is not checked here. Entering the current state again
// restarts it and also lets tracks that failed to bind try again.
void Animator::enter(int state, double time) {
  settled_ = false;
  state_ = state;
  time_ = time;
  const auto& clip = controller_->states[static_cast<std::size_t>(state)].clip;
  bound_.assign(clip ? clip->tracks.size() : 0, Bound{});
}

const std::string& Animator::currentStateName() const {
  static const std::string none;
  ensureReady();
  if (state_ < 0) return none;
  return controller_->states[static_cast<std::size_t>(state_)].name;
}

// 1.5 seconds into a 0.6 second clip gives 2.5. The 1 for a state without length lets exit times
// up to 1 pass at once.
float Animator::normalizedTime() const {
  ensureReady();
  if (state_ < 0) return 0;
  const auto& clip = controller_->states[static_cast<std::size_t>(state_)].clip;
  // A state without a clip (or with an empty one) has nothing to wait for.
  if (!clip || clip->duration <= 0) return 1;
  return static_cast<float>(time_ / clip->duration);
}

// ---------------------------------------------------------------- parameters

int Animator::param(std::string_view name, const char* what) const {
  // Comes before the lookup so that values_ has an entry for the index returned.
  ensureReady();
  int i = controller_ ? controller_->findParameter(name) : -1;
  if (i < 0)
    warnOnce("p:" + std::string(name),
             std::string(what) + ": no parameter named '" + std::string(name) + "'");
  return i;
}

namespace {
bool typeIs(const AnimatorController& c, int i, AnimParamType t) {
  return c.parameters[static_cast<std::size_t>(i)].type == t;
}
}  // namespace

void Animator::setTrigger(std::string_view name) {
  int i = param(name, "setTrigger");
  if (i < 0) return;
  if (!typeIs(*controller_, i, AnimParamType::Trigger)) {
    warnOnce("t:" + std::string(name), "setTrigger: '" + std::string(name) + "' is not a trigger");
    return;
  }
  values_[static_cast<std::size_t>(i)].b = true;
  // Without this a settled state would never look at its transitions again.
  settled_ = false;
}

void Animator::resetTrigger(std::string_view name) {
  int i = param(name, "resetTrigger");
  if (i < 0) return;
  if (!typeIs(*controller_, i, AnimParamType::Trigger)) {
    warnOnce("t:" + std::string(name),
             "resetTrigger: '" + std::string(name) + "' is not a trigger");
    return;
  }
  values_[static_cast<std::size_t>(i)].b = false;
  // Clearing can open a transition too, through an IfNot condition.
  settled_ = false;
}

void Animator::setBool(std::string_view name, bool value) {
  int i = param(name, "setBool");
  if (i < 0) return;
  if (!typeIs(*controller_, i, AnimParamType::Bool)) {
    warnOnce("b:" + std::string(name), "setBool: '" + std::string(name) + "' is not a bool");
    return;
  }
  values_[static_cast<std::size_t>(i)].b = value;
  settled_ = false;
}

void Animator::setFloat(std::string_view name, float value) {
  int i = param(name, "setFloat");
  if (i < 0) return;
  if (!typeIs(*controller_, i, AnimParamType::Float)) {
    warnOnce("f:" + std::string(name), "setFloat: '" + std::string(name) + "' is not a float");
    return;
  }
  values_[static_cast<std::size_t>(i)].f = value;
  settled_ = false;
}

void Animator::setInteger(std::string_view name, int value) {
  int i = param(name, "setInteger");
  if (i < 0) return;
  if (!typeIs(*controller_, i, AnimParamType::Int)) {
    warnOnce("i:" + std::string(name), "setInteger: '" + std::string(name) + "' is not an integer");
    return;
  }
  values_[static_cast<std::size_t>(i)].i = value;
  settled_ = false;
}

// Reads do not check the type. Asking for another type gives that field's default, since the
// setters write just the field of the parameter's own type.
bool Animator::getBool(std::string_view name) const {
  int i = param(name, "getBool");
  return i >= 0 && values_[static_cast<std::size_t>(i)].b;
}

float Animator::getFloat(std::string_view name) const {
  int i = param(name, "getFloat");
  return i >= 0 ? values_[static_cast<std::size_t>(i)].f : 0.0f;
}

int Animator::getInteger(std::string_view name) const {
  int i = param(name, "getInteger");
  return i >= 0 ? values_[static_cast<std::size_t>(i)].i : 0;
}

// Skips param, so asking neither logs a warning nor builds the running state.
bool Animator::hasParameter(std::string_view name) const {
  return controller_ && controller_->findParameter(name) >= 0;
}

void Animator::play(std::string_view state, float normalizedTime) {
  ensureReady();
  int s = controller_ ? controller_->findState(state) : -1;
  if (s < 0) {
    warnOnce("s:" + std::string(state), "play: no state named '" + std::string(state) + "'");
    return;
  }
  const auto& clip = controller_->states[static_cast<std::size_t>(s)].clip;
  // A normalised time of 0.5 in a 2 second clip starts at 1 second; without a clip the time is 0.
  enter(s, clip ? static_cast<double>(normalizedTime) * clip->duration : 0.0);
}

// ---------------------------------------------------------------- the machine

bool Animator::holds(std::size_t transition) const {
  const AnimatorTransition& t = controller_->transitions[transition];
  // The exit time is compared with counted passes: 1.5 waits for the middle of the second pass and
  // stays met from then on. The small margin absorbs rounding in the division.
  if (t.hasExitTime && normalizedTime() + 1e-6f < t.exitTime) return false;
  const int* param = conditionParams_.data() + conditionStart_[transition];
  for (auto& c : t.conditions) {
    int i = *param++;
    // A condition on an unknown parameter blocks its transition for good, IfNot included.
    if (i < 0) return false;
    const Value& v = values_[static_cast<std::size_t>(i)];
    AnimParamType type = controller_->parameters[static_cast<std::size_t>(i)].type;
    bool ok = false;
    switch (c.mode) {
      case AnimConditionMode::If:
        ok = v.b;
        break;
      case AnimConditionMode::IfNot:
        ok = !v.b;
        break;
      case AnimConditionMode::Greater:
        ok = type == AnimParamType::Int ? v.i > c.threshold : v.f > c.threshold;
        break;
      case AnimConditionMode::Less:
        ok = type == AnimParamType::Int ? v.i < c.threshold : v.f < c.threshold;
        break;
      case AnimConditionMode::Equals:
        // The threshold is rounded to the nearest whole number, so 2.6 tests for 3.
        ok = v.i == static_cast<int>(std::lround(c.threshold));
        break;
      case AnimConditionMode::NotEqual:
        ok = v.i != static_cast<int>(std::lround(c.threshold));
        break;
    }
    if (!ok) return false;
  }
  return true;
}

// The first transition that holds wins, so list order is priority. Triggers are left alone here;
// advance uses them up once the transition is really taken.
int Animator::pickTransition() const {
  const auto& ts = controller_->transitions;
  // Transitions from any state come first, then the current state's, each in the order given.
  for (std::size_t i = 0; i < ts.size(); ++i) {
    const auto& t = ts[i];
    if (t.from != AnimatorTransition::ANY_STATE) continue;
    // Otherwise a condition that stays true would restart the state at each update.
    if (!t.canTransitionToSelf && t.to == state_) continue;
    if (holds(i)) return static_cast<int>(i);
  }
  for (std::size_t i = 0; i < ts.size(); ++i)
    if (ts[i].from == state_ && holds(i)) return static_cast<int>(i);
  return -1;
}

bool Animator::resolve(std::size_t track) {
  Bound& b = bound_[track];
  if (b.failed) return false;
  const auto& t = controller_->states[static_cast<std::size_t>(state_)].clip->tracks[track];
  bool needObject = !b.target;
  bool needChannel = t.kind != AnimationTrack::Kind::Active && !b.binding.valid();
  // A target that has gone away, or a binding no longer valid, sends the track through the lookup
  // again.
  if (b.resolved && !needObject && !needChannel) return true;
  Object* target = t.path.empty() ? &object() : object().findPath(t.path);
  const std::string& stateName = controller_->states[static_cast<std::size_t>(state_)].name;
  if (!target) {
    // Stops the search from being repeated each frame. A child added later is found once the state
    // is entered again or the animator resets.
    b.failed = true;
    warnOnce("c:" + stateName + ":" + t.path,
             "state '" + stateName + "': no child at '" + t.path + "' to animate");
    return false;
  }
  b.target = Ref<Object>(target);
  if (t.kind != AnimationTrack::Kind::Active) {
    ChannelKind kind =
        t.kind == AnimationTrack::Kind::Color ? ChannelKind::Color : ChannelKind::Float;
    b.binding = AnimChannels::bind(*target, t.channel, kind);
    if (!b.binding.valid()) {
      b.failed = true;
      warnOnce("k:" + stateName + ":" + t.path + ":" + t.channel,
               "state '" + stateName + "': nothing on '" + target->name + "' has a '" + t.channel +
                   "' channel");
      return false;
    }
  }
  b.resolved = true;
  return true;
}

bool Animator::applyPose() {
  const auto& clip = controller_->states[static_cast<std::size_t>(state_)].clip;
  if (!clip) return true;
  float t = clip->clipTime(time_);
  // Only showing or hiding runs hooks that could take this animator away; the watch on it is
  // made before the first of them.
  std::optional<Ref<Animator>> self;
  int state = state_;
  for (std::size_t i = 0; i < clip->tracks.size(); ++i) {
    // A track that cannot be bound is skipped and the others still play.
    if (!resolve(i)) continue;
    const AnimationTrack& track = clip->tracks[i];
    Bound& b = bound_[i];
    switch (track.kind) {
      case AnimationTrack::Kind::Float:
        AnimChannels::setFloat(b.binding, evaluateKeys(track.floatKeys, t));
        break;
      case AnimationTrack::Kind::Color:
        AnimChannels::setColor(b.binding, evaluateKeys(track.colorKeys, t, Color::white()));
        break;
      case AnimationTrack::Kind::Active:
        if (!self) self.emplace(this);
        b.target->setActive(evaluateKeys(track.activeKeys, t, true));
        // Showing or hiding runs hooks, which may hide this very object or switch states.
        if (!*self) return false;
        // After a switch bound_ belongs to another clip, so going on with this clip's index could
        // run past it. The animator still exists, hence true.
        if (needsReset_ || state_ != state) return true;
        break;
    }
  }
  return true;
}

void Animator::advance(double dt) {
  if (!enabled()) return;
  ensureReady();
  if (state_ < 0) return;
  const AnimatorState& current = controller_->states[static_cast<std::size_t>(state_)];
  // Both speeds multiply: dt 0.1 at speed 2 in a state of speed 0.5 adds 0.1 seconds.
  time_ += dt * speed * current.speed;
  // Settled: a state with nothing to show, waiting for a parameter that has not changed since
  // no transition could go. Only its time moves on.
  if (settled_) return;
  // The pose reached first, so keys at the very end of a clip land before it is left.
  if (!applyPose() || needsReset_) return;
  int t = pickTransition();
  if (t < 0) {
    // Without a clip that has length, nothing that a transition waits for changes with time.
    const auto& clip = current.clip;
    // A clip with length but no tracks does not settle, because exit times still depend on its
    // time. One with tracks must go on writing its pose.
    settled_ = !clip || (clip->tracks.empty() && clip->duration <= 0);
    return;
  }
  const AnimatorTransition& tr = controller_->transitions[static_cast<std::size_t>(t)];
  const int* param = conditionParams_.data() + conditionStart_[static_cast<std::size_t>(t)];
  // Uses up the triggers this transition tests; others stay set for a later one. It comes before
  // enter, so the new state cannot react to the same trigger.
  for (std::size_t k = 0; k < tr.conditions.size(); ++k) {
    int i = param[k];
    if (i >= 0 && typeIs(*controller_, i, AnimParamType::Trigger))
      values_[static_cast<std::size_t>(i)].b = false;
  }
  // Time past the exit point is dropped: the new state starts at 0 even when the old one overran
  // by 0.02 seconds.
  enter(tr.to, 0);
  // The result can be ignored because nothing of this animator is read afterwards, even if a hook
  // has removed it.
  applyPose();
}

// ---------------------------------------------------------------- the frame

void Animator::runStage(World& world, const std::vector<Ref<Animator>>& live) {
  const TimeState& t = world.time();
  // An earlier animator's hooks may destroy or hide a later one, so liveness is tested just before
  // each runs. The list itself stays still, as AnimateStageList sends edits to a copy.
  for (auto& r : live) {
    Animator* a = r.get();
    if (!a || !a->isLive()) continue;
    a->advance(a->updateMode == AnimatorUpdateMode::UnscaledTime ? t.unscaledDeltaTime
                                                                 : t.deltaTime);
  }
}

void Animator::onLiveChanged(bool live) {
  if (live) {
    // A restart put off while the object was hidden happens here, before the first frame it is
    // shown.
    ensureReady();
    AnimateStageList<Animator>::add(*this);
  } else {
    AnimateStageList<Animator>::remove(*this);
  }
}

void Animator::onObjectActiveChanged(bool active) {
  // Just noted, because this can run inside applyPose: resetting at once would replace bound_
  // under its loop. applyPose and advance look at the flag and stop.
  if (!active && !keepStateOnDisable) needsReset_ = true;
}

void Animator::onDestroyInWorld() {
  AnimateStageList<Animator>::remove(*this);
}

}  // namespace eng
