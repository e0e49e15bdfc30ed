// Player pictures are shown round, inside the round frames of the menu, the profile screen and
// the leaderboard rows: a picture is cut to a circle when its texture is made.
#pragma once

#include <memory>

namespace eng {
class Texture;
}

namespace online {

// Largest side of a cut picture: the biggest frame is a few hundred pixels across on the
// reference screen, and a phone camera's picture need not stay in memory at full size.
inline constexpr int MAX_ROUND_PICTURE = 512;

// The picture's middle square (scaled down to at most MAX_ROUND_PICTURE a side) with everything
// outside its inscribed circle clear and a thin dark outline on the edge, as the default picture
// has. Null stays null; a picture without pixels comes back as it is.
std::shared_ptr<eng::Texture> roundPicture(const std::shared_ptr<eng::Texture>& picture);

}  // namespace online
