// The profile screen's gifts tab: the wheel of fortune in the world (the wheel with its prizes,
// the tap hint, the arrow on its hinge, the astronaut shower) and the tab's controls on the
// canvas (the tap area over the wheel, the astronaut counter, the status line, the spin-again and
// premium offers). The wheel sits a little above the centre of the screen and is drawn under the
// canvas, so whatever holds the tab leaves the screen clear down to a tab bar at the bottom.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/object.h"
#include "engine/scene.h"
#include "game/online/profile_wheel.h"

namespace content {

// The wheel's picture has this many sectors, clockwise from the top.
inline constexpr int WHEEL_SECTORS = 8;

// Astronauts of each sector, in sector order.
const std::vector<std::int32_t>& wheelPrizes();
// What is wrong with a prize list for the wheel's picture (empty when nothing): one prize per
// sector, each a positive number of astronauts (the count-up spends 1.5 s / prize a step).
std::vector<std::string> checkWheelPrizes(const std::vector<std::int32_t>& prizes);
// Throws std::runtime_error naming every fault of the list, if it has any.
void requireWheelPrizes(const std::vector<std::int32_t>& prizes);

// What the tab's controls do; unset ones do nothing.
struct GiftsTabActions {
  std::function<void()> spinIt;      // the wheel, and the spin-again offer
  std::function<void()> getPremium;  // the premium offer
};

// Fills `giftsContent` (a rectangle of the profile canvas, best stretched over it) with "wheelBtn",
// "astroImg", "astroNum" (a text), "statusDesc" (a text), "spinAgain" and "getPremiumObject", and
// `giftsObject` (a world object at the world's origin) with "wheelHolder" / "wheelFortune" (and
// its "prize0".. labels), "pointer", "arrow" and "particleSystemAstro". Gives the wheel's parts
// it made (the panel, the shower, the prizes, the easing curves and the tab's own objects); the
// controller adds "menuProfileBtn" and the three tab contents. Throws std::runtime_error naming
// the faults when `prizes` does not fit the wheel.
ProfileWheelParts buildGiftsTab(eng::Scene& scene, eng::Object& giftsContent,
                                eng::Object& giftsObject, GiftsTabActions actions,
                                const std::vector<std::int32_t>& prizes = wheelPrizes());

}  // namespace content
