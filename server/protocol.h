// The game's seven endpoints: a request's form fields in, a JSON reply out. Knows nothing of HTTP
// transport, so every rule here is the same for plain and TLS listeners.
#pragma once

#include <cstddef>
#include <map>
#include <string>

#include "picture_check.h"
#include "storage.h"

namespace nimbra::server {

inline constexpr size_t MAX_PICTURE_BYTES = 1024 * 1024;
inline constexpr size_t MAX_NICKNAME_LENGTH = 24;
inline constexpr int LEADERBOARD_SIZE = 50;
// Uploaded pictures decoded at once (more wait their turn, up to 10 s): checking one
// takes at most about 25 MiB, so a burst of uploads cannot take hundreds.
inline constexpr int PICTURE_CHECKERS = 2;

using Form = std::multimap<std::string, std::string>;

struct Reply {
  int status = 200;
  std::string contentType = "application/json";
  std::string body;
  const char* outcome = "-";  // for the access log: "ok", "refused", "bad-request" ...
};

// Parses an application/x-www-form-urlencoded body; nullopt-free: malformed escapes stay as text.
Form parseForm(const std::string& body);
// The pattern the game's nickname input accepts, not empty and not too long.
bool validNickname(const std::string& nickname);

class Protocol {
 public:
  explicit Protocol(Storage& storage) : storage_(storage) {}

  // `endpoint` is the file name after the base path, e.g. "registerUser.php".
  Reply handle(const std::string& endpoint, const Form& form);
  // A stored picture by the name the server gave it.
  Reply picture(const std::string& name);

 private:
  Reply registerUser(const Form& form);
  Reply loginUserSet(const Form& form);
  Reply updateNickname(const Form& form);
  Reply uploadPicture(const Form& form);
  Reply activatePicture(const Form& form);
  Reply removePicture(const Form& form);
  Reply bestUsers(const Form& form);

  Storage& storage_;
  PictureCheckers pictureCheckers_{PICTURE_CHECKERS};
};

}  // namespace nimbra::server
