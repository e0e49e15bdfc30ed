/*
 * Turns request forms into the game's JSON replies and enforces what a request may contain.
 * parseForm splits a body into fields, Protocol::handle chooses a method by endpoint name, and
 * that method reads its fields through helpers that throw BadRequest at the first bad one. Fields
 * are checked before storage_ is called, so a malformed request changes nothing there. It is
 * answered with HTTP 400, while a well-formed request that cannot be carried out gets status 200
 * with "success" 0. Uploads also pass pictureCheckers_ before they are stored, and picture()
 * serves them by name.
 */
#include "protocol.h"

#include <openssl/rand.h>

#include <charconv>
#include <chrono>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>

#include "picture_check.h"

namespace nimbra::server {
namespace {

using nlohmann::ordered_json;

// A request the game would never send: HTTP 400, so the player sees the default error text.
struct BadRequest {
  // Goes to the client, in the reply's "msg" after "Bad request: ".
  std::string why;
};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "+" becomes a space and "%41" becomes 4 * 16 + 1 = 65, "A". A "%" without two hex digits after
// it stays as it is, so "5%" survives. The result may hold any byte; checking it is left to the
// field helpers.
std::string decodeComponent(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '+') {
      out += ' ';
    } else if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
               hexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The reference points into `form` and is valid only as long as the form is. A repeated field is
// refused, so that no choice between two values has to be made.
const std::string& field(const Form& form, const char* name) {
  const auto it = form.find(name);
  if (it == form.end()) throw BadRequest{std::string("missing field ") + name};
  if (form.count(name) > 1) throw BadRequest{std::string("repeated field ") + name};
  return it->second;
}

template <typename T>
T number(const Form& form, const char* name, T low = std::numeric_limits<T>::min(),
         T high = std::numeric_limits<T>::max()) {
  const std::string& text = field(form, name);
  T value{};
  const char* end = text.data() + text.size();
  // from_chars takes no leading space or "+" and reports overflow in `ec`; `ptr != end` refuses
  // trailing text such as "12a". The whole field must be one decimal number within low..high, both
  // included.
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || value < low || value > high) {
    throw BadRequest{std::string("bad number in ") + name};
  }
  return value;
}

int32_t edition(const Form& form) {
  // Only these two spellings count; "true" or "1" is a bad request.
  const std::string& text = field(form, "isPremium");
  if (text == "True") return 1;
  if (text == "False") return 0;
  throw BadRequest{"isPremium must be True or False"};
}

// Well-formed UTF-8: no stray or missing continuation bytes, no overlong forms, no surrogates,
// nothing past U+10FFFF. Every reply is JSON, which can only carry such text.
bool validUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    size_t extra = 0;
    char32_t code = 0;
    // The smallest code point that needs this many bytes. Anything below it is an overlong form:
    // C0 80 decodes to 0, less than 0x80.
    char32_t lowest = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, lowest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, lowest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, lowest = 0x10000;
    } else {
      return false;
    }
    // The sequence takes extra + 1 bytes, so this keeps the loop below from reading past the end
    // when the text stops in mid-character.
    if (text.size() - i <= extra) return false;
    for (size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      // Each continuation byte adds six bits: C3 A9 starts as 3 and becomes 3 * 64 + 41 = 233,
      // U+00E9.
      code = code << 6 | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

// Text fields the server stores: bounded, well-formed UTF-8, and no control characters.
std::string text(const Form& form, const char* name, size_t maxLength, bool required) {
  const std::string& value = field(form, name);
  // The limit counts bytes, not characters.
  if (value.size() > maxLength) throw BadRequest{std::string("field too long: ") + name};
  if (required && value.empty()) throw BadRequest{std::string("empty field ") + name};
  if (!validUtf8(value)) throw BadRequest{std::string("not UTF-8 text in ") + name};
  for (const char c : value) {
    // The cast keeps bytes from 0x80 up, negative where char is signed, from passing for control
    // characters.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
      throw BadRequest{std::string("control character in ") + name};
    }
  }
  return value;
}

std::string rocketFlags(const Form& form) {
  // One to twenty flags joined by "_", such as "1_0_0"; progressOf limits chosenRocket to 0..19 to
  // match.
  static const std::regex FLAGS("^[01](_[01]){0,19}$");
  const std::string& value = field(form, "rockets");
  if (!std::regex_match(value, FLAGS)) throw BadRequest{"bad rocket flags"};
  return value;
}

// The field must be present but may be empty.
std::string profilePicture(const Form& form) {
  return text(form, "profileImg", 2048, false);
}

// A provider's display name made into nicknames the game accepts: the name's own letters first,
// then numbered forms, then random ones.
std::vector<std::string> nicknameCandidates(const std::string& displayName) {
  std::string base;
  for (const char c : displayName) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '_';
    // Keeps four characters free for the longest suffix, so no candidate exceeds
    // MAX_NICKNAME_LENGTH. Other characters are dropped byte by byte: "Zo K!" becomes "ZoK",
    // followed by "ZoK2" to "ZoK9".
    if (ok && base.size() < MAX_NICKNAME_LENGTH - 4) base += c;
  }
  if (base.empty()) base = "player";
  std::vector<std::string> names{base};
  for (int i = 2; i < 10; ++i) names.push_back(base + std::to_string(i));
  for (int i = 0; i < 8; ++i) {
    unsigned char bytes[2];
    // Without random bytes the list just ends earlier; the plain and numbered names are in it
    // already.
    if (RAND_bytes(bytes, sizeof bytes) != 1) break;
    // The suffix lies in 1000..9999: the bytes 0x12 0x34 make 4660, which gives 5660.
    names.push_back(base + std::to_string(1000 + (bytes[0] << 8 | bytes[1]) % 9000));
  }
  return names;
}

// ordered_json keeps the members as written here, where the library's plain json type would sort
// them by name.
ordered_json userJson(const UserRecord& u) {
  // Every member of the game's record, in its order. The record is signed in by definition; the
  // sign-in prompt counts as handled, and death counters are the device's own business.
  return ordered_json{{"id", u.id},
                      {"astroNum", u.astroNum},
                      {"highScore", u.highScore},
                      {"unlockedLvl", u.unlockedLvl},
                      {"chosenRocket", u.chosenRocket},
                      {"wheelStatus", u.wheelStatus},
                      {"loginMethod", u.loginMethod},
                      {"askToLogin", 2},
                      {"millisCreated", u.millisCreated},
                      {"millisActive", u.millisActive},
                      {"spinnedWheelSeconds", u.spinnedWheelSeconds},
                      {"mail", u.mail},
                      {"nickname", u.nickname},
                      {"profileImg", u.profileImg},
                      {"customImg", u.customImg},
                      {"isLoggedIn", 1},
                      {"isPremium", u.isPremium},
                      {"rockets", u.rockets},
                      {"diedOnWhatLvl", 0},
                      {"numOfDeathOnLvl", 0}};
}

// What other players may see of a player: no mail, no progress beyond the score.
ordered_json publicJson(const UserRecord& u) {
  return ordered_json{{"id", u.id},
                      {"highScore", u.highScore},
                      {"nickname", u.nickname},
                      {"profileImg", u.profileImg},
                      {"customImg", u.customImg}};
}

Reply json(const ordered_json& body, const char* outcome, int status = 200) {
  Reply reply;
  reply.status = status;
  // dump() throws on text that is not UTF-8, which is why text() refuses such input before it can
  // be stored.
  reply.body = body.dump();
  reply.outcome = outcome;
  return reply;
}

// The status stays 200: the request was understood, and "msg" tells the player why it was not
// done.
Reply refused(const std::string& msg) {
  return json(ordered_json{{"success", 0}, {"msg", msg}}, "refused");
}

ProgressUpdate progressOf(const Form& form) {
  ProgressUpdate u;
  // 0 is let through here, because a sign-in may come without a known id; loginUserSet refuses it
  // for a plain update.
  u.id = number<int32_t>(form, "id", 0);
  u.mail = text(form, "mail", 254, true);
  u.millisActive = number<int64_t>(form, "millisActive", 0);
  u.rockets = rocketFlags(form);
  u.astroNum = number<int32_t>(form, "astroNum", 0);
  u.highScore = number<int32_t>(form, "highScore", 0);
  u.unlockedLvl = number<int32_t>(form, "unlockedLvl", 4, 1000);
  u.wheelStatus = number<int32_t>(form, "wheelStatus", 0, 2);
  u.spinnedWheelSeconds = number<int64_t>(form, "spinnedWheelSeconds", 0);
  u.loginMethod = number<int32_t>(form, "loginMethod", -1, 2);
  u.chosenRocket = number<int32_t>(form, "chosenRocket", 0, 19);
  u.isPremium = edition(form);
  u.profileImg = profilePicture(form);
  return u;
}

// A picture's name is fifteen decimal digits. The game appends the reply's "customImgName" to the
// pictures' address as its JSON text, so the name travels as a JSON number: a string would keep its
// quotes. Fifteen digits stay exact in every JSON reader and are longer than the ten characters the
// game takes for "no picture".
std::string newPictureName() {
  unsigned char raw[8];
  // handle() catches only BadRequest, so this error passes through it to the caller.
  if (RAND_bytes(raw, sizeof raw) != 1) throw StorageError("no random bytes for a picture name");
  std::uint64_t r = 0;
  for (const unsigned char b : raw) r = r << 8 | b;
  constexpr std::uint64_t LOW = 100000000000000ULL;  // 10^14
  // The remainder is at most 9 * 10^14 - 1, so the sum runs from 10^14 to 10^15 - 1: always
  // fifteen digits, the first of them not 0, as isPictureName demands.
  return std::to_string(LOW + r % (9 * LOW));
}

bool isPictureName(const std::string& name) {
  static const std::regex NAME("^[1-9][0-9]{14}$");
  return std::regex_match(name, NAME);
}

Reply pictureReply(const std::string& name, const std::string& msg) {
  ordered_json value = name;
  // Fifteen digits fit easily, so stoull cannot overflow. Any other name, such as "none" from
  // removePicture, stays a JSON string.
  if (isPictureName(name)) value = std::stoull(name);
  return json(ordered_json{{"success", 1}, {"customImgName", value}, {"msg", msg}}, "ok");
}

}  // namespace

// The body is split at "&" and "=" before decoding, so an escaped "%26" or "%3D" stays part of its
// value. Empty pairs are skipped, and a key without "=" gets an empty value: "a=1&&b" yields a =
// "1" and b = "".
Form parseForm(const std::string& body) {
  Form form;
  size_t start = 0;
  while (start <= body.size()) {
    size_t end = body.find('&', start);
    if (end == std::string::npos) end = body.size();
    const std::string pair = body.substr(start, end - start);
    if (!pair.empty()) {
      const size_t eq = pair.find('=');
      const std::string key = decodeComponent(pair.substr(0, eq));
      const std::string value = eq == std::string::npos ? "" : decodeComponent(pair.substr(eq + 1));
      form.emplace(key, value);
    }
    // At the last pair `end` is body.size(), so `start` goes one past it and the loop ends.
    start = end + 1;
  }
  return form;
}

bool validNickname(const std::string& nickname) {
  static const std::regex PATTERN("^[a-zA-Z0-9._]*$");
  // The pattern alone would match an empty name, hence the separate test. It admits the same
  // characters that nicknameCandidates keeps.
  return !nickname.empty() && nickname.size() <= MAX_NICKNAME_LENGTH &&
         std::regex_match(nickname, PATTERN);
}

Reply Protocol::handle(const std::string& endpoint, const Form& form) {
  try {
    if (endpoint == "registerUser.php") return registerUser(form);
    if (endpoint == "loginUserSet.php") return loginUserSet(form);
    if (endpoint == "updateNickname.php") return updateNickname(form);
    if (endpoint == "uploadNewProfImg.php") return uploadPicture(form);
    if (endpoint == "activateProfImg.php") return activatePicture(form);
    if (endpoint == "removeProfImg.php") return removePicture(form);
    if (endpoint == "getBestUsers.php") return bestUsers(form);
    // Here 404 concerns the endpoint; a user who is not found is answered by refused() with status
    // 200.
    return json(ordered_json{{"success", 0}, {"msg", "Unknown request"}}, "not-found", 404);
  } catch (const BadRequest& bad) {
    return json(ordered_json{{"success", 0}, {"msg", "Bad request: " + bad.why}}, "bad-request",
                400);
  }
}

Reply Protocol::registerUser(const Form& form) {
  NewUser user;
  user.loginMethod = number<int32_t>(form, "loginMethod", -1, 2);
  user.mail = text(form, "mail", 254, true);
  // An empty display name is fine: the candidates are then built on "player".
  user.nicknameCandidates = nicknameCandidates(text(form, "nickname", 256, false));
  user.millisCreated = number<int64_t>(form, "millisCreated", 0);
  user.rockets = rocketFlags(form);
  user.isPremium = edition(form);
  user.profileImg = profilePicture(form);
  const std::optional<UserRecord> record = storage_.registerUser(user);
  if (!record) return refused("Name taken");
  return json(ordered_json{{"success", 1}, {"user", userJson(*record)}}, "ok");
}

Reply Protocol::loginUserSet(const Form& form) {
  const ProgressUpdate update = progressOf(form);
  const int purpose = number<int32_t>(form, "whatToDoAfter", -1, 1);
  // 1 asks for a sign-in, answered with the whole user record; -1 and 0 only save progress and get
  // a bare success.
  if (purpose == 1) {
    NewUser ifNew;
    // "nickname" is read only on this path, so a plain update may leave it out. `ifNew` carries
    // just the candidates; the other values travel in `update`.
    ifNew.nicknameCandidates = nicknameCandidates(text(form, "nickname", 256, false));
    const std::optional<UserRecord> record = storage_.signIn(update, ifNew);
    if (!record) return refused("User not found");
    return json(ordered_json{{"success", 1}, {"user", userJson(*record)}}, "ok");
  }
  // Id 0 is refused without asking the storage.
  if (update.id == 0 || !storage_.updateProgress(update)) return refused("User not found");
  return json(ordered_json{{"success", 1}}, "ok");
}

Reply Protocol::updateNickname(const Form& form) {
  const int32_t id = number<int32_t>(form, "id", 1);
  const std::string& nickname = field(form, "nickname");
  // A nickname the player mistyped is a refusal with a message rather than a bad request, so it is
  // read with field() and not with the stricter text().
  if (!validNickname(nickname)) return refused("Invalid nickname");
  switch (storage_.setNickname(id, nickname)) {
    case NicknameResult::Changed:
      return json(ordered_json{{"success", 1}, {"msg", "Nickname changed"}}, "ok");
    case NicknameResult::Taken:
      return refused("Name taken");
    case NicknameResult::NoSuchUser:
      break;
  }
  return refused("User not found");
}

Reply Protocol::uploadPicture(const Form& form) {
  const int32_t id = number<int32_t>(form, "id", 1);
  const std::string& encoded = field(form, "imageBytes");
  // Checked before decoding, so an oversized field costs no further work. The limit is rounded up
  // to whole groups of four characters: for 10 bytes it would be 12 / 3 * 4 = 16.
  if (encoded.size() > (MAX_PICTURE_BYTES + 2) / 3 * 4) return refused("Picture too large");
  const std::optional<std::string> bytes = decodeBase64(encoded);
  if (!bytes) throw BadRequest{"imageBytes is not Base64"};
  PictureProblem problem;
  const auto checked = pictureCheckers_.check(*bytes, &problem, std::chrono::seconds(10));
  // The outer optional is empty when no checker took the picture within ten seconds, the inner one
  // when the picture was refused. The outer has to be tested first, since the next line
  // dereferences it.
  if (!checked) return refused("Server busy, try again later");
  if (!*checked) return refused(problem.tooLarge ? "Picture too large" : "Not a picture");
  const std::string name = newPictureName();
  // The content type comes from what the decoder found, not from the client, and picture() later
  // sends it with the bytes.
  if (!storage_.storePicture(id, name, StoredPicture{(*checked)->contentType, *bytes})) {
    return refused("User not found");
  }
  return pictureReply(name, "Picture saved");
}

Reply Protocol::activatePicture(const Form& form) {
  const int32_t id = number<int32_t>(form, "id", 1);
  // Activation and removal use the upload's field "imageBytes" with a fixed word in place of
  // picture data; any other value is a bad request.
  if (field(form, "imageBytes") != "activate") throw BadRequest{"imageBytes must be activate"};
  const std::optional<std::string> name = storage_.activatePicture(id);
  if (!name) return refused("User not found");
  // Two kinds of nothing: no value means there is no such user, an empty name a user without an
  // uploaded picture.
  if (name->empty()) return refused("No picture uploaded");
  return pictureReply(*name, "Picture activated");
}

Reply Protocol::removePicture(const Form& form) {
  const int32_t id = number<int32_t>(form, "id", 1);
  if (field(form, "imageBytes") != "none") throw BadRequest{"imageBytes must be none"};
  if (!storage_.removePicture(id)) return refused("User not found");
  return pictureReply("none", "Picture removed");
}

Reply Protocol::bestUsers(const Form& form) {
  // Called for its check alone: a missing or negative idMain is a bad request, but the list is the
  // same for every caller.
  number<int32_t>(form, "idMain", 0);
  ordered_json users = ordered_json::array();
  for (const UserRecord& u : storage_.bestUsers(LEADERBOARD_SIZE)) users.push_back(publicJson(u));
  return json(ordered_json{{"success", 1}, {"users", users}}, "ok");
}

Reply Protocol::picture(const std::string& name) {
  Reply reply;
  // Only names of the form newPictureName makes reach the storage; all others get the same 404 as
  // an unknown picture.
  if (isPictureName(name)) {
    if (std::optional<StoredPicture> stored = storage_.picture(name)) {
      reply.contentType = stored->contentType;
      // The bytes are moved out of the local copy, so a large picture is not duplicated for the
      // reply.
      reply.body = std::move(stored->bytes);
      reply.outcome = "ok";
      return reply;
    }
  }
  reply.status = 404;
  reply.contentType = "text/plain";
  reply.body = "Not found\n";
  reply.outcome = "not-found";
  return reply;
}

}  // namespace nimbra::server
