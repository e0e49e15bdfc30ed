// The 26 letter shapes A to Z of the endless run: thick centre-line strokes drawn around the
// points where the portals and the rocket are put, so those points lie inside by construction.
#pragma once

#include <string_view>
#include <vector>

#include "content/letters/geometry.h"
#include "content/letters/letter_shape.h"

namespace letters {

inline constexpr std::string_view ENDLESS_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The uniform scale every endless shape's object carries, so that the widest, W, stays on
// screen while its container keeps scale 1.
inline constexpr double ENDLESS_SHAPE_SCALE = 0.8;
// Half the width of every stroke in the shape's frame: 1.08 world units across, more than the
// three rocket diameters a level letter's corridor has, since the endless run is faster.
inline constexpr double ENDLESS_HALF_WIDTH = 0.675;
static_assert(2 * ENDLESS_HALF_WIDTH * ENDLESS_SHAPE_SCALE >= MIN_CORRIDOR);

// One place of the portal tables in the shape's frame: a point, or every point of the segment
// from `from` to `to` where the table draws a random coordinate.
struct PortalSpot {
  Point from, to;
};

// The exit points (where the exit portal waits) and the entry points (where the entry portal,
// the rocket's start and the heart pickup go) of a letter. Throws std::invalid_argument for a
// letter outside A to Z.
const std::vector<PortalSpot>& endlessExitSpots(char letter);
const std::vector<PortalSpot>& endlessEntrySpots(char letter);

// The open polylines a letter's shape is stroked from, in the shape's frame.
const Paths& endlessStrokes(char letter);

// The shape of one letter, in its own frame; `scale` is ENDLESS_SHAPE_SCALE and the pictures
// are made at options.pixelsPerUnit world pixels. The shape S is shown turned half a turn (its
// controller turns it), which its point symmetry allows.
LetterShape buildEndlessShape(char letter, const BuildOptions& options = {});

}  // namespace letters
