// What both storage engines share: the columns of a user row in reading order and the logic
// that does not depend on the database.
#pragma once

#include <string>

#include "storage.h"

namespace nimbra::server {

inline constexpr const char* USER_COLUMNS =
    "id, astro_num, high_score, unlocked_lvl, chosen_rocket, wheel_status, login_method, "
    "millis_created, millis_active, spinned_wheel_seconds, mail, nickname, profile_img, "
    "custom_img, is_premium, rockets, uploaded_img";

// A record for a mail never seen before; the nickname is filled in by the engine.
UserRecord recordFor(const NewUser& user);
UserRecord recordFor(const ProgressUpdate& update);

}  // namespace nimbra::server
