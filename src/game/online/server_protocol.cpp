/*
 * Writes the form fields each web request sends and sorts each answer into one ServerOutcome. The
 * form builders work from their arguments alone, so the caller supplies the time and the premium
 * flag, and numbers and flags go out as text. A reply body passes through readBody, which parses
 * it into a ServerReply, and then readObject, which demands the members its endpoint needs.
 * readServerReply puts the check for a failed request and the log lines in front of that same
 * path. No state is kept between calls.
 */
#include "game/online/server_protocol.h"

#include <chrono>

#include "game/core/base64.h"
#include "game/core/unit_class.h"

namespace online {

namespace {

std::string num(std::int64_t v) {
  return std::to_string(v);
}

// The member's JSON text; strings that are not valid UTF-8 cannot come out of the parser, but the
// replacement handler keeps printing safe whatever the value holds.
std::string jsonText(const nlohmann::ordered_json& value) {
  // An indent of -1 prints on one line without added spaces, so an array of two numbers comes out
  // as [1,2].
  return value.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

ServerOutcome bad(std::string why) {
  ServerOutcome o;
  o.kind = ServerOutcome::Kind::BadReply;
  o.why = std::move(why);
  return o;
}

// A refusal shows "msg" as text (the server's JSON quotes are no part of what it says); a
// refusal without one has nothing to show but the default text.
ServerOutcome refusal(const ServerReply& reply) {
  const std::optional<std::string> msg = reply.memberMessage("msg");
  if (!msg) return bad("a refusal without \"msg\"");
  ServerOutcome o;
  o.kind = ServerOutcome::Kind::Refusal;
  o.msg = *msg;
  return o;
}

// Takes the "user" member as JSON text because UserClass::fromJsonText does its own parsing. A
// Success from here has `user` set, and adoptUser dereferences it without asking again.
ServerOutcome withUser(const ServerReply& reply) {
  const std::optional<std::string> text = reply.memberText("user");
  if (!text) return bad("no \"user\" in the reply");
  std::string why;
  std::optional<UserClass> user = UserClass::fromJsonText(*text, &why);
  if (!user) return bad("the \"user\" record does not read: " + why);
  ServerOutcome o;
  o.kind = ServerOutcome::Kind::Success;
  o.user = std::move(user);
  return o;
}

// The leaderboard list: the array's text wrapped into an object with the one member "users".
std::string wrapUsers(const std::string& arrayText) {
  return "{\"users\":" + arrayText + "}";
}

bool isPictureEndpoint(std::string_view e) {
  return e == UPLOAD_NEW_PROF_IMG || e == ACTIVATE_PROF_IMG || e == REMOVE_PROF_IMG;
}

ServerOutcome readObject(std::string_view endpoint, const ServerReply& reply, int whatToDoAfter,
                         bool log) {
  // The leaderboard is handled before the "success" check because its reply is judged by "users"
  // alone.
  if (endpoint == GET_BEST_USERS) {
    const std::optional<std::string> users = reply.memberText("users");
    if (!users) return bad("no \"users\" in the reply");
    const std::string wrapped = wrapUsers(*users);
    if (log) UnitClass::logMessage("tagTest fixJsonSss: " + wrapped);
    std::string why;
    std::optional<UserClassList> list = UserClassList::fromJsonText(wrapped, &why);
    if (!list) return bad("the \"users\" list does not read: " + why);
    ServerOutcome o;
    o.kind = ServerOutcome::Kind::Success;
    o.users = std::move(list);
    return o;
  }
  // Presence and value are checked apart: a reply without "success" is a BadReply, while one with
  // "success":0 goes on to refusal and can show the server's text.
  if (!reply.memberText("success")) return bad("no \"success\" in the reply");
  if (!reply.isSuccess()) return refusal(reply);
  if (endpoint == REGISTER_USER) return withUser(reply);
  if (endpoint == LOGIN_USER_SET) {
    // Signing in is the one purpose that needs the record back. For the silent update and the
    // sign-out a reply of {"success":1} is enough, and `user` stays empty.
    if (whatToDoAfter == PURPOSE_SIGN_IN) return withUser(reply);
    return ServerOutcome{ServerOutcome::Kind::Success, {}, {}, {}, {}, {}};
  }
  if (isPictureEndpoint(endpoint)) {
    // Both values are JSON text here, so a string keeps its quotes, unlike the `msg` of a refusal,
    // which comes from memberMessage.
    const std::optional<std::string> name = reply.memberText("customImgName");
    const std::optional<std::string> msg = reply.memberText("msg");
    if (!name) return bad("no \"customImgName\" in the reply");
    if (!msg) return bad("no \"msg\" in the reply");
    ServerOutcome o;
    o.kind = ServerOutcome::Kind::Success;
    o.customImgName = *name;
    o.msg = *msg;
    return o;
  }
  // Reached by the nickname update, which needs nothing beyond "success"; an endpoint not named
  // above would end here too.
  return ServerOutcome{ServerOutcome::Kind::Success, {}, {}, {}, {}, {}};
}

const char* completionLine(std::string_view endpoint) {
  if (endpoint == REGISTER_USER) return "tagTesttt signInUserNotSet Form upload complete!";
  if (endpoint == LOGIN_USER_SET) return "tagTesttt signInUserSet Form upload complete!";
  if (endpoint == UPDATE_NICKNAME) return "tagTesttt UpdateNickname Form upload complete!";
  if (isPictureEndpoint(endpoint)) return "tagTesttt UploadNewCustomImg Form upload complete!";
  return "tagTesttt getBestUsers complete!";
}

// `log` matters just for the leaderboard's wrapped list; the other log lines are written by
// readServerReply before it calls this.
ServerOutcome readBody(std::string_view endpoint, std::string_view body, int whatToDoAfter,
                       bool log) {
  std::string why;
  std::optional<ServerReply> reply = ServerReply::parse(body, &why);
  if (!reply) return bad(why);
  return readObject(endpoint, *reply, whatToDoAfter, log);
}

}  // namespace

std::int64_t currentTimeMillis() {
  using namespace std::chrono;
  // This is the wall clock, so the value can jump, even backwards, when the device's time is
  // changed.
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::string boolText(bool value) {
  return value ? "True" : "False";
}

// Splits the query at each '&' and joins the parts that stay, in their old order, leaving the path
// and the fragment as they were. For example "pic?a=1&access_token=T&b=2#f" becomes
// "pic?a=1&b=2#f". The name is compared exactly, upper and lower case included.
std::string withoutAccessToken(const std::string& url) {
  const std::size_t q = url.find('?');
  if (q == std::string::npos) return url;
  const std::size_t hash = url.find('#', q);
  const std::string query =
      url.substr(q + 1, hash == std::string::npos ? std::string::npos : hash - q - 1);
  std::string kept;
  std::size_t start = 0;
  // The last part ends at the query's size, so `start` then becomes size + 1 and the loop stops.
  // With "a=1&" the start reaches 4, equal to the size, and one more empty part is read and
  // dropped.
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    // Without an '=' find gives npos and the whole part is the name, so a bare "access_token" is
    // dropped as well.
    const std::string name = part.substr(0, part.find('='));
    if (!part.empty() && name != "access_token") {
      if (!kept.empty()) kept += '&';
      kept += part;
    }
    start = end + 1;
  }
  std::string out = url.substr(0, q);
  // The '?' returns only with something behind it: "pic?access_token=T" becomes "pic".
  if (!kept.empty()) out += "?" + kept;
  if (hash != std::string::npos) out += url.substr(hash);
  return out;
}

// Strips an old token first, so the address never carries two. The new one goes in before the
// fragment, since text after '#' is no part of the query: with token T, "pic?a=1#f" becomes
// "pic?a=1&access_token=T#f" and "pic" becomes "pic?access_token=T".
std::string withAccessToken(const std::string& url, const std::string& accessToken) {
  if (accessToken.empty()) return url;
  const std::string bare = withoutAccessToken(url);
  const eng::FormFields token{{"access_token", accessToken}};
  const std::size_t hash = bare.find('#');
  const std::string head = bare.substr(0, hash);
  const std::string tail = hash == std::string::npos ? "" : bare.substr(hash);
  return head + (head.find('?') == std::string::npos ? "?" : "&") + eng::urlEncodeForm(token) +
         tail;
}

// The one form here without an id. The picture address is stripped of its sign-in token before it
// leaves the device.
eng::FormFields registerUserForm(const UserClass& u, std::int64_t nowMillis, bool isPremium) {
  return {
      {"loginMethod", num(u.loginMethod)},
      {"mail", u.mail},
      {"nickname", u.nickname},
      {"millisCreated", num(nowMillis)},
      {"rockets", u.rockets},
      {"isPremium", boolText(isPremium)},
      {"profileImg", withoutAccessToken(u.profileImg)},
  };
}

// `whatToDoAfter` goes to the server and also decides how the answer is read, so the caller must
// hand the same value to readServerReply.
eng::FormFields loginUserSetForm(const UserClass& u, int whatToDoAfter, std::int64_t nowMillis,
                                 bool isPremium) {
  return {
      {"id", num(u.id)},
      {"mail", u.mail},
      {"nickname", u.nickname},
      {"millisActive", num(nowMillis)},
      {"rockets", u.rockets},
      {"astroNum", num(u.astroNum)},
      {"highScore", num(u.highScore)},
      {"unlockedLvl", num(u.unlockedLvl)},
      {"wheelStatus", num(u.wheelStatus)},
      {"spinnedWheelSeconds", num(u.spinnedWheelSeconds)},
      {"loginMethod", num(u.loginMethod)},
      {"chosenRocket", num(u.chosenRocket)},
      {"whatToDoAfter", num(whatToDoAfter)},
      {"isPremium", boolText(isPremium)},
      {"profileImg", withoutAccessToken(u.profileImg)},
  };
}

eng::FormFields updateNicknameForm(std::int32_t id, const std::string& nickname) {
  return {{"id", num(id)}, {"nickname", nickname}};
}

// Remove leaves the switch and shares the last return, which also gives the function a result for
// a value outside the enumeration.
std::string pictureImageBytes(PictureAction action, const std::vector<std::uint8_t>& pictureBytes) {
  switch (action) {
    case PictureAction::Upload:
      return base64::encode(pictureBytes);
    case PictureAction::Activate:
      return "activate";
    case PictureAction::Remove:
      break;
  }
  return "none";
}

eng::FormFields pictureForm(std::int32_t id, std::string imageBytes) {
  return {{"id", num(id)}, {"imageBytes", std::move(imageBytes)}};
}

eng::FormFields getBestUsersForm(std::int32_t idMain) {
  return {{"idMain", num(idMain)}};
}

// Whatever is neither Upload nor Activate ends at the remove endpoint, so a new PictureAction
// needs its own case here and in pictureImageBytes.
const char* pictureEndpoint(PictureAction action) {
  switch (action) {
    case PictureAction::Upload:
      return UPLOAD_NEW_PROF_IMG;
    case PictureAction::Activate:
      return ACTIVATE_PROF_IMG;
    case PictureAction::Remove:
      break;
  }
  return REMOVE_PROF_IMG;
}

// With exceptions off, malformed text yields a discarded value instead of a throw, so that is
// tested first. Valid JSON of another shape, such as [1], fails the second test. A returned reply
// therefore holds an object, though it may be the empty one.
std::optional<ServerReply> ServerReply::parse(std::string_view body, std::string* why) {
  nlohmann::ordered_json json =
      nlohmann::ordered_json::parse(body, nullptr, /*allow_exceptions=*/false);
  if (json.is_discarded()) {
    if (why) *why = "the reply is not JSON";
    return std::nullopt;
  }
  if (!json.is_object()) {
    if (why) *why = "the reply is not a JSON object";
    return std::nullopt;
  }
  ServerReply reply;
  reply.object_ = std::move(json);
  return reply;
}

// A member holding null counts as present and gives the text null; none means the name is absent.
std::optional<std::string> ServerReply::memberText(std::string_view name) const {
  const auto it = object_.find(name);
  if (it == object_.end()) return std::nullopt;
  return jsonText(*it);
}

std::optional<std::string> ServerReply::memberMessage(std::string_view name) const {
  const auto it = object_.find(name);
  if (it == object_.end()) return std::nullopt;
  if (it->is_string()) return it->get<std::string>();
  return jsonText(*it);
}

bool ServerReply::isSuccess() const {
  // Compares printed text, so the number 1 passes while "1" in quotes, true and 1.0 do not. A
  // missing member is an empty optional, which equals no string.
  return memberText("success") == "1";
}

ServerOutcome readServerReplyBody(std::string_view endpoint, std::string_view body,
                                  int whatToDoAfter) {
  return readBody(endpoint, body, whatToDoAfter, false);
}

ServerOutcome readServerReply(std::string_view endpoint, const eng::HttpResult& result,
                              int whatToDoAfter) {
  // On a failed request the body is not looked at; the outcome carries just the error text.
  if (result.failed()) {
    UnitClass::logMessage("tagTesttt: " + result.error);
    ServerOutcome o;
    o.kind = ServerOutcome::Kind::Failure;
    o.why = result.error;
    return o;
  }
  // Logged before the body is parsed, so this line tells that an answer came, not that the server
  // accepted the request.
  UnitClass::logMessage(completionLine(endpoint));
  UnitClass::logMessage("tagTesttt: " + result.body);
  return readBody(endpoint, result.body, whatToDoAfter, true);
}

}  // namespace online
