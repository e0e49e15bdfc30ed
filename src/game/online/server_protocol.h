// What crosses the wire to the game's web server: the endpoints, the form each one sends (fields
// in sending order, values in the server's forms) and how a reply is read and sorted into
// success, refusal or failure. Plain functions of their inputs, so the routines that send them
// (server_requests.h) and the tests share one reading of every reply.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/http.h"
#include "game/core/user_class.h"

namespace online {

inline constexpr const char* REGISTER_USER = "registerUser.php";
inline constexpr const char* LOGIN_USER_SET = "loginUserSet.php";
inline constexpr const char* UPDATE_NICKNAME = "updateNickname.php";
inline constexpr const char* UPLOAD_NEW_PROF_IMG = "uploadNewProfImg.php";
inline constexpr const char* ACTIVATE_PROF_IMG = "activateProfImg.php";
inline constexpr const char* REMOVE_PROF_IMG = "removeProfImg.php";
inline constexpr const char* GET_BEST_USERS = "getBestUsers.php";

// Purposes of "loginUserSet.php" ("whatToDoAfter").
inline constexpr int PURPOSE_SIGN_IN = 1;
inline constexpr int PURPOSE_SILENT_UPDATE = 0;
inline constexpr int PURPOSE_SIGN_OUT = -1;

enum class PictureAction { Upload, Activate, Remove };

// The current UTC time as Unix milliseconds.
std::int64_t currentTimeMillis();
// "True" / "False".
std::string boolText(bool value);

// A picture address without any "access_token" query parameter: the sign-in token is never
// stored, logged or sent to the game's server; it is added only when the picture is downloaded.
std::string withoutAccessToken(const std::string& url);
// The address to download: `url` with the current token appended (none: `url` as it is).
std::string withAccessToken(const std::string& url, const std::string& accessToken);

// ----- the forms, fields in sending order -----
eng::FormFields registerUserForm(const UserClass& user, std::int64_t nowMillis, bool isPremium);
eng::FormFields loginUserSetForm(const UserClass& user, int whatToDoAfter, std::int64_t nowMillis,
                                 bool isPremium);
eng::FormFields updateNicknameForm(std::int32_t id, const std::string& nickname);
// The "imageBytes" value of a picture request: the standard Base64 text of the picture file for an
// upload (`pictureBytes` is read only then), "activate" or "none" for the other two.
std::string pictureImageBytes(PictureAction action, const std::vector<std::uint8_t>& pictureBytes);
// `imageBytes` goes out as it is: it was encoded once, by pictureImageBytes.
eng::FormFields pictureForm(std::int32_t id, std::string imageBytes);
eng::FormFields getBestUsersForm(std::int32_t idMain);
const char* pictureEndpoint(PictureAction action);

// ----- replies -----

// A reply body that is one JSON object; its members are read as their JSON text, in the order
// and form the server gave them.
class ServerReply {
 public:
  // None (with the reason) when the body is not JSON or not an object.
  static std::optional<ServerReply> parse(std::string_view body, std::string* why = nullptr);
  // The member's value printed back as compact JSON ("Name taken" keeps its quotes); none when
  // the member is missing.
  std::optional<std::string> memberText(std::string_view name) const;
  // The member as a player reads it in a message: a string's own characters (Name taken, no
  // quotes), any other value its JSON text; none when the member is missing.
  std::optional<std::string> memberMessage(std::string_view name) const;
  // "success" printed back is exactly 1.
  bool isSuccess() const;
  const nlohmann::ordered_json& object() const { return object_; }

 private:
  nlohmann::ordered_json object_;
};

// How one request ended, sorted for the screen that sent it.
struct ServerOutcome {
  enum class Kind {
    Success,
    // The server said no: `msg` holds its "msg" text to show.
    Refusal,
    // The network failed or the answer was an HTTP error status: `why` holds the error text.
    Failure,
    // An answer came but cannot be used (not a JSON object, a member missing, a record that does
    // not read): `why` says what was wrong. Treated like a failure, with the default dialog.
    BadReply,
  };
  Kind kind = Kind::Failure;
  std::string msg;
  std::string why;
  std::optional<UserClass> user;       // register / sign-in success
  std::optional<UserClassList> users;  // leaderboard
  std::string customImgName;           // picture success
};

// Sorts a finished request of `endpoint` (for "loginUserSet.php", with its purpose) and writes
// the log lines of a reply: the completion line, "tagTesttt: " + body and, for the leaderboard,
// the wrapped list; or "tagTesttt: " + error for a failure.
ServerOutcome readServerReply(std::string_view endpoint, const eng::HttpResult& result,
                              int whatToDoAfter = PURPOSE_SIGN_IN);
// The same on a body alone (the reply parser the fuzzer drives; no logging).
ServerOutcome readServerReplyBody(std::string_view endpoint, std::string_view body,
                                  int whatToDoAfter = PURPOSE_SIGN_IN);

}  // namespace online
