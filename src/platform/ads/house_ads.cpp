/*
 * Draws advertisements as interface objects in the world's first scene and drives them from
 * tick(). A load is a due time in loadsDue_ that tick() turns into finishLoad(). A show builds a
 * card, pauses the world and holds its input; later ticks count the card down and route raw
 * touches to it. card_ is set while a card is up, and endCard() and slotGone() both lift the pause
 * and leave it to a later tick to give the input back. The banner is separate: bannerChanged()
 * compares the slots with banner_ and builds or destroys the strip.
 */
#include "platform/ads/house_ads.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine/audio_mixer.h"
#include "engine/log.h"
#include "engine/ui/ui.h"
#include "engine/world.h"

namespace ads {
namespace {

using eng::Color;
using eng::Object;
using eng::Vec2;
using namespace eng::ui;

// Above every canvas of the game (its own overlays stay below a few hundred).
constexpr int CARD_ORDER = 30000;
// Below CARD_ORDER, so a card covers the banner as well.
constexpr int BANNER_ORDER = 29000;
// Pointer ids of the touches a card routes to its own controls: clear of real fingers (0 up) and
// of the driver's scripted clicks (-1), and negative so the event system never cancels them.
constexpr int CARD_POINTER_BASE = -1000;

const Color NIGHT{0.035f, 0.04f, 0.12f, 0.97f};
const Color CARD{0.11f, 0.13f, 0.3f, 1};
const Color GOLD{1.0f, 0.8f, 0.2f, 1};
const Color INK{0.06f, 0.06f, 0.16f, 1};
const Color PALE{0.86f, 0.9f, 1.0f, 1};

// Both anchors are the same point of the parent, so `size` is the plain size and `position` an
// offset from that point: {0.5, 0} with {0, 80} lies 80 above the middle of the bottom edge.
Object& node(eng::Scene& scene, Object* parent, std::string name, Vec2 anchor, Vec2 position,
             Vec2 size) {
  Object& o = scene.createObject(std::move(name), parent);
  auto& r = o.addComponent<RectTransform>();
  r.setAnchors(anchor, anchor);
  r.anchoredPosition = position;
  r.sizeDelta = size;
  return o;
}

Image& fill(Object& o, Color color, bool touchable) {
  auto& i = o.addComponent<Image>();
  i.color = color;
  i.raycastTarget = touchable;
  return i;
}

// Text never takes touches, so a tap on the close button's "X" reaches the button's own image
// under it.
Text& words(Object& o, std::string value, int size, Color color,
            TextAnchor align = TextAnchor::MiddleCenter) {
  auto& t = o.addComponent<Text>();
  t.text = std::move(value);
  t.fontSize = size;
  t.color = color;
  t.alignment = align;
  t.raycastTarget = false;
  return t;
}

Object& rootCanvas(eng::Scene& scene, const char* name, int order, bool modal) {
  Object& c = scene.createObject(name);
  c.addComponent<RectTransform>();
  auto& canvas = c.addComponent<Canvas>();
  canvas.sortingOrder = order;
  canvas.blocksAllTouches = modal;
  return c;
}

// The picture of the game that is always there: the bottom-most loaded scene.
eng::Scene* hostScene(eng::World& world) {
  return world.sceneCount() > 0 ? world.sceneAt(0) : nullptr;
}

// Rounds up, so the count shows 1 until the time has run out: 4.2 becomes 5 and 0.3 becomes 1. The
// small subtraction keeps a value a hair above a whole number, such as 4.0000000001, at 4.
int wholeSeconds(double s) {
  return static_cast<int>(std::ceil(s - 1e-9));
}

}  // namespace

HouseAds::HouseAds(eng::World& world, HouseAdSettings settings,
                   std::vector<HouseAdCreative> creatives, HouseAdLook look)
    : world_(world), settings_(settings), creatives_(std::move(creatives)), look_(std::move(look)) {
  // nextCreative() divides by the number of cards, so the list must not be empty.
  if (creatives_.empty())
    creatives_.push_back({"Nimbra", "Steer the rocket through the letters.", ""});
  attachTo(world);
}

HouseAds::~HouseAds() {
  // A world that went first took the card and the banner with it.
  if (!eng::World::hasCurrent() || &eng::World::current() != &world_) return;
  if (card_) {
    if (card_->root) world_.destroy(*card_->root);
    pauseGame(false);
    world_.input().setHeld(false);
  }
  if (banner_) world_.destroy(*banner_);
}

const HouseAdCreative& HouseAds::nextCreative(AdFormat format) {
  // The cards take turns; interstitials begin one card further on than the rewarded ones, so
  // that a player does not meet the same card twice in a row at the start.
  const std::size_t offset = format == AdFormat::Interstitial ? 1 : 0;
  const HouseAdCreative& c = creatives_[(nextCreative_ + offset) % creatives_.size()];
  ++nextCreative_;
  return c;
}

void HouseAds::loadRequested(const AdSlot& slot) {
  // Unscaled time, because the game's time scale may be 0. A second load of the same advertisement
  // overwrites the due time, so its wait starts again.
  loadsDue_[slot.id] = world_.time().unscaledTime + std::max(0.0, settings_.loadSeconds);
}

void HouseAds::tick() {
  const double now = world_.time().unscaledTime;
  for (auto it = loadsDue_.begin(); it != loadsDue_.end();) {
    if (it->second > now + 1e-9) {
      ++it;
      continue;
    }
    // The entry is erased first, with the iterator already on the next one. finishLoad() only
    // queues its events, so no handler of the game runs inside this loop.
    const int id = it->first;
    it = loadsDue_.erase(it);
    const bool filled = fillRng_.next(100) < settings_.fillPercent;
    finishLoad(id, filled, "No fill: there is no house advertisement to show right now.");
  }

  // Done before the card is looked at: a card closed further down keeps the input held until a
  // later tick, so the game does not read the back key that closed it.
  if (releaseInput_ && world_.input().raw().touches.empty()) {
    // The finger that closed the card has lifted: the game reads the input again.
    world_.input().setHeld(false);
    releaseInput_ = false;
  }
  if (!card_) return;
  if (!card_->root) {
    // Its scene went away under it: the card is over, unpaid.
    endCard(false);
    return;
  }
  if (world_.input().raw().backPressed) {
    closeCard();
    return;
  }
  // The card itself set the time scale to 0, so only unscaled time runs. The clamp lets the last
  // step land on 0: 0.01 s left less a frame of 0.016 s ends the countdown in this tick.
  card_->secondsLeft = std::max(0.0, card_->secondsLeft - world_.time().unscaledDeltaTime);
  updateCountdown(*card_);
  routeTouches();
}

void HouseAds::routeTouches() {
  EventSystem* events = EventSystem::current(world_);
  if (!events || world_.input().raw().touches.empty()) return;
  // updateCountdown() may have switched the close button on just now, so the layout is brought up
  // to date before touches are matched with it.
  layout(world_);
  for (const eng::Touch& t : world_.input().raw().touches) {
    // Finger 0 becomes -1000 and finger 2 becomes -1002, so several fingers stay apart.
    const int id = CARD_POINTER_BASE - t.fingerId;
    switch (t.phase) {
      case eng::TouchPhase::Began:
        events->pointerDown(id, t.position);
        break;
      case eng::TouchPhase::Moved:
      case eng::TouchPhase::Stationary:
        events->pointerMove(id, t.position);
        break;
      case eng::TouchPhase::Ended:
        events->pointerUp(id, t.position);
        break;
      case eng::TouchPhase::Canceled:
        events->pointerCancel(id);
        break;
    }
    if (!card_) return;  // the touch closed the card
  }
}

void HouseAds::showRequested(const AdSlot& slot) {
  eng::Scene* scene = hostScene(world_);
  // One card at a time: pausing on top of another card would save time scale 0 and volume 0 as the
  // values to put back.
  if (card_ || !scene) {
    failShow(slot.id,
             card_ ? "Another advertisement is on screen." : "There is nothing to draw on.");
    return;
  }
  Card card;
  card.id = slot.id;
  card.format = slot.format;
  card.secondsLeft =
      slot.format == AdFormat::Rewarded ? settings_.rewardedSeconds : settings_.interstitialSeconds;
  buildCard(card, nextCreative(slot.format));
  card_ = std::move(card);
  updateCountdown(*card_);
  pauseGame(true);
  world_.input().setHeld(true);
  releaseInput_ = false;
  opened(slot.id);
}

void HouseAds::buildCard(Card& card, const HouseAdCreative& creative) {
  eng::Scene& scene = *hostScene(world_);
  const bool rewarded = card.format == AdFormat::Rewarded;
  Object& root = rootCanvas(scene, AD_CANVAS, CARD_ORDER, true);
  card.root = &root;

  Object& backdrop = scene.createObject("HouseAdBackdrop", &root);
  backdrop.addComponent<RectTransform>().stretch();
  fill(backdrop, NIGHT, true);

  Object& panel = node(scene, &root, "HouseAdCard", {0.5f, 0.5f}, {0, -20}, {940, 1460});
  fill(panel, CARD, false);
  Object& stripe = node(scene, &panel, "HouseAdStripe", {0.5f, 1}, {0, -8}, {940, 16});
  fill(stripe, GOLD, false);

  const Vec2 badgeSize{rewarded ? 230.0f : 130.0f, 64};
  // Half the width is added so that the left edge lies 40 in from the panel's for both sizes: 40 +
  // 115 = 155 for "REWARD", 40 + 65 = 105 for "AD".
  Object& badge =
      node(scene, &panel, "HouseAdBadge", {0, 1}, {40 + badgeSize.x / 2, -80}, badgeSize);
  fill(badge, GOLD, false);
  Object& badgeText = node(scene, &badge, "HouseAdBadgeText", {0.5f, 0.5f}, {0, 0}, badgeSize);
  words(badgeText, rewarded ? "REWARD" : "AD", 34, INK);

  Object& headline = node(scene, &panel, "HouseAdHeadline", {0.5f, 1}, {0, -230}, {820, 180});
  words(headline, creative.headline, 76, Color::white());

  if (!creative.picture.empty()) {
    Object& picture = node(scene, &panel, "HouseAdPicture", {0.5f, 0.5f}, {0, 90}, {560, 560});
    auto& img = picture.addComponent<Image>();
    img.sprite = creative.picture;
    img.preserveAspect = true;
    img.raycastTarget = false;
  }

  Object& body = node(scene, &panel, "HouseAdBody", {0.5f, 0}, {0, 400}, {820, 220});
  words(body, creative.body, 50, PALE);

  Object& countdown = node(scene, &panel, AD_COUNTDOWN, {0.5f, 0}, {0, 150}, {820, 110});
  card.countdown = &words(countdown, "", 54, GOLD);
  if (rewarded && !look_.rewardIcon.empty()) {
    Object& icon = node(scene, &panel, "HouseAdRewardIcon", {0.5f, 0}, {0, 260}, {110, 110});
    auto& img = icon.addComponent<Image>();
    img.sprite = look_.rewardIcon;
    img.preserveAspect = true;
    img.raycastTarget = false;
  }

  // A child of the root and not of the panel, so it sits in the corner of the whole canvas.
  Object& close = node(scene, &root, AD_CLOSE_BUTTON, {1, 1}, {-110, -110}, {130, 130});
  if (look_.closeButton.empty()) {
    fill(close, Color{0.95f, 0.95f, 1, 1}, true);
    Object& cross = node(scene, &close, "AdCloseBtnText", {0.5f, 0.5f}, {0, 0}, {130, 130});
    words(cross, "X", 72, INK);
  } else {
    auto& img = fill(close, Color::white(), true);
    img.sprite = look_.closeButton;
    img.preserveAspect = true;
  }
  close.addComponent<Button>().onClick.addListener([this] { closeCard(); });
  close.setActive(false);
  card.closeButton = &close;
}

void HouseAds::updateCountdown(Card& card) {
  const bool rewarded = card.format == AdFormat::Rewarded;
  // countdownOver lets this through once per card, though later ticks also arrive with 0 seconds
  // left. The reward is given here, while the advertisement still counts as showing.
  if (card.secondsLeft <= 0 && !card.countdownOver) {
    card.countdownOver = true;
    if (card.closeButton) card.closeButton->setActive(true);
    if (rewarded) earnReward(card.id, {"reward", 1});
  }
  if (!card.countdown) return;
  const int s = wholeSeconds(card.secondsLeft);
  if (card.countdownOver)
    card.countdown->text = rewarded ? "Reward earned! Tap X" : "Tap X to close";
  else
    card.countdown->text = rewarded ? "Reward in " + std::to_string(s) + " s"
                                    : "You can close this in " + std::to_string(s) + " s";
}

bool HouseAds::closeCard() {
  if (!card_) return false;
  endCard(card_->countdownOver);
  return true;
}

void HouseAds::endCard(bool /*paid*/) {
  // The reward went out when the countdown ended; a card closed earlier pays nothing.
  Card card = std::move(*card_);
  card_.reset();
  if (card.root) world_.destroy(*card.root);
  pauseGame(false);
  releaseInput_ = true;
  // The pause is already lifted, and the closed event is only queued, so the game's handler runs
  // after this method is through.
  close(card.id);
}

void HouseAds::slotGone(int id) {
  loadsDue_.erase(id);
  // The handle was released with its card up: the clean-up is that of endCard(), but without
  // close(), since a forgotten advertisement sends no event.
  if (card_ && card_->id == id) {
    Card card = std::move(*card_);
    card_.reset();
    if (card.root) world_.destroy(*card.root);
    pauseGame(false);
    releaseInput_ = true;
  }
}

void HouseAds::pauseGame(bool pause) {
  // The game's sound falls silent under the card as well, and comes back as it was.
  std::shared_ptr<eng::AudioMixer> mixer = eng::AudioMixer::currentShared();
  if (pause) {
    // Saved once per card and put back when it goes: a scale of 0.5 becomes 0 and then 0.5 again.
    timeScaleBefore_ = world_.timeScale();
    world_.setTimeScale(0);
    if (mixer) {
      volumeBefore_ = mixer->masterVolume();
      mixer->setMasterVolume(0);
    }
  } else {
    world_.setTimeScale(timeScaleBefore_);
    // volumeBefore_ is empty when there was no mixer at the pause; one that appeared since keeps
    // its own volume.
    if (mixer && volumeBefore_) mixer->setMasterVolume(*volumeBefore_);
    volumeBefore_.reset();
  }
}

void HouseAds::bannerChanged() {
  bool wanted = false;
  // One strip serves all banner advertisements and stays while at least one of them is loaded and
  // shown.
  for (const auto& [id, s] : slots())
    if (s.format == AdFormat::Banner && s.state == AdState::Loaded && s.bannerShown) wanted = true;
  if (!wanted) {
    if (banner_) world_.destroy(*banner_);
    banner_.reset();
    return;
  }
  eng::Scene* scene = hostScene(world_);
  // A strip that is up is kept with its card, so a repeated show or a finished reload does not
  // move on to the next card.
  if (banner_ || !scene) return;
  const HouseAdCreative& creative = nextCreative(AdFormat::Banner);
  Object& root = rootCanvas(*scene, AD_BANNER_CANVAS, BANNER_ORDER, false);
  // The centre lies half the height, 80 of 160, above the bottom edge, so the strip touches it.
  // Across the width of 1080 the picture takes 25 to 155 and the text 180 to 1040.
  Object& strip = node(*scene, &root, "HouseAdBanner", {0.5f, 0}, {0, 80}, {1080, 160});
  fill(strip, CARD, true);
  if (!creative.picture.empty()) {
    Object& picture = node(*scene, &strip, "HouseAdBannerPicture", {0, 0.5f}, {90, 0}, {130, 130});
    auto& img = picture.addComponent<Image>();
    img.sprite = creative.picture;
    img.preserveAspect = true;
    img.raycastTarget = false;
  }
  Object& line = node(*scene, &strip, "HouseAdBannerText", {0.5f, 0.5f}, {70, 0}, {860, 140});
  words(line, creative.headline, 48, Color::white(), TextAnchor::MiddleLeft);
  banner_ = &root;
}

std::optional<OnScreen> HouseAds::onScreen() const {
  if (card_) return OnScreen{card_->format, card_->secondsLeft};
  if (banner_) return OnScreen{AdFormat::Banner, 0};
  return std::nullopt;
}

}  // namespace ads
