/*
 * Builds a DeploymentSettings from TOML text, starting from the struct's defaults and overwriting
 * a field only once its value has passed the checks. Three tables tie dotted keys to fields, and
 * the parser walks one after another; a rejected value goes through problem(), which logs it and
 * records it for the caller. loadDeploymentSettings reads the file, passes its text to the parser
 * and then resolves the CA file against the file's folder. httpOptions turns the finished result
 * into what the engine's HTTP takes.
 */
#include "game/core/deployment_settings.h"

#include <toml++/toml.h>
#include <fstream>
#include <optional>
#include <sstream>

#include "engine/log.h"

namespace {

// Which addresses a key holds: none, a folder that names are appended to, or a web service.
enum class Address { None, Folder, Service };

struct StringKey {
  const char* path;  // dotted TOML path
  std::string DeploymentSettings::*field;
  Address address;
};

// A new text setting needs its field and a row here; the loop in parseDeploymentSettings does the
// rest. The last column decides whether addressProblem looks at the value, so a row marked None is
// stored unchecked, apart from "platform", which the loop tests by name.
const StringKey STRING_KEYS[] = {
    {"server.url", &DeploymentSettings::urlServer, Address::Folder},
    {"server.images_url", &DeploymentSettings::urlServerImages, Address::Folder},
    {"ads.app_id", &DeploymentSettings::adAPPId, Address::None},
    {"ads.banner_id", &DeploymentSettings::adBannerId, Address::None},
    {"ads.interstitial_id", &DeploymentSettings::adFullId, Address::None},
    {"ads.rewarded_id", &DeploymentSettings::adRewardId, Address::None},
    {"google.client_id", &DeploymentSettings::googleClientId, Address::None},
    {"platform", &DeploymentSettings::platform, Address::None},
    {"server.ca_file", &DeploymentSettings::caFile, Address::None},
    {"google.desktop_client_id", &DeploymentSettings::googleDesktopClientId, Address::None},
    {"google.desktop_client_secret", &DeploymentSettings::googleDesktopClientSecret, Address::None},
    {"google.auth_url", &DeploymentSettings::googleAuthUrl, Address::Service},
    {"google.token_url", &DeploymentSettings::googleTokenUrl, Address::Service},
    {"google.userinfo_url", &DeploymentSettings::googleUserinfoUrl, Address::Service},
    {"facebook.app_id", &DeploymentSettings::facebookAppId, Address::None},
    {"facebook.client_secret", &DeploymentSettings::facebookClientSecret, Address::None},
    {"facebook.auth_url", &DeploymentSettings::facebookAuthUrl, Address::Service},
    {"facebook.token_url", &DeploymentSettings::facebookTokenUrl, Address::Service},
    {"facebook.graph_url", &DeploymentSettings::facebookGraphUrl, Address::Service},
    {"signin.local_name", &DeploymentSettings::localName, Address::None},
    {"signin.local_email", &DeploymentSettings::localEmail, Address::None},
    {"store.premium_url", &DeploymentSettings::urlPremium, Address::None},
};

struct SecondsKey {
  const char* path;
  int DeploymentSettings::*field;
};

// The range of 1 to 600 is written in the parsing loop and holds for each row here.
const SecondsKey SECONDS_KEYS[] = {
    {"server.connect_timeout_seconds", &DeploymentSettings::connectTimeoutSeconds},
    {"server.timeout_seconds", &DeploymentSettings::timeoutSeconds},
    {"signin.timeout_seconds", &DeploymentSettings::signInTimeoutSeconds},
};

// Numbers, each with the range a value must lie in.
struct NumberKey {
  // Exactly one of `real` and `whole` is set in a row. The parser takes `real` when it is set and
  // otherwise uses `whole` untested, so a row with neither would go through a null member pointer.
  const char* path;
  double DeploymentSettings::*real;
  int DeploymentSettings::*whole;
  double min, max;
};

const NumberKey NUMBER_KEYS[] = {
    {"ads.house_load_seconds", &DeploymentSettings::houseAdLoadSeconds, nullptr, 0, 30},
    {"ads.house_fill_percent", nullptr, &DeploymentSettings::houseAdFillPercent, 0, 100},
    {"ads.house_interstitial_seconds", &DeploymentSettings::houseAdInterstitialSeconds, nullptr, 1,
     60},
    {"ads.house_rewarded_seconds", &DeploymentSettings::houseAdRewardedSeconds, nullptr, 1, 120},
};

// substr stops at the end of `s`, so a text shorter than the prefix compares unequal instead of
// throwing.
bool startsWith(std::string_view s, std::string_view p) {
  return s.substr(0, p.size()) == p;
}

// `rest` is what follows "http://". A user part ("name@") could hide the real host, so any "@"
// counts as not this machine.
bool isLoopback(std::string_view rest) {
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  if (authority.find('@') != std::string_view::npos) return false;
  // The first colon starts the port, except in a bracketed IPv6 host, which has colons of its own.
  // "[::1]:8443" is therefore cut after the "]", giving host "[::1]" and port ":8443". With no "]"
  // the whole text becomes the host and matches nothing below.
  std::size_t hostEnd = authority.find(':');
  if (startsWith(authority, "[")) {
    const std::size_t close = authority.find(']');
    hostEnd = close == std::string_view::npos ? authority.size() : close + 1;
  }
  const std::string_view host = authority.substr(0, hostEnd);
  const std::string_view port = authority.substr(host.size());
  // Matters after a bracket: "[::1]x" would otherwise pass with host "[::1]" and the rest ignored.
  if (!port.empty() && port[0] != ':') return false;
  // Whole-name comparison, so "localhost.example" is not this machine. The caller has already
  // lower-cased the text.
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

// Player data and sign-in answers cross this connection, so it must be encrypted; plain http is
// only good enough for a server on this machine.
const char* addressProblem(const std::string& url, Address kind) {
  std::string lower;
  // Scheme and host ignore case, so they are compared in a lower-cased copy. `url` itself stays as
  // written, since a path may depend on case.
  for (const char c : url) lower += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  if (startsWith(lower, "https://")) {
    if (lower.size() == 8) return "names no host";
  } else if (startsWith(lower, "http://")) {
    if (!isLoopback(std::string_view(lower).substr(7))) {
      return "must be https:// (plain http:// only for this machine)";
    }
  } else {
    return "must start with https://";
  }
  for (const char c : url) {
    // The casts make bytes of non-ASCII text count as 0x80 and up whether or not char is signed.
    if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7F) {
      return "holds a space, a control character or a non-ASCII character";
    }
  }
  // back() needs a non-empty text; an empty one has already failed the scheme test.
  if (kind == Address::Folder && url.back() != '/')
    return "must end with \"/\" (file names are appended to it)";
  return nullptr;
}

std::string where(std::string_view sourceName, const toml::source_region& region) {
  std::ostringstream out;
  out << sourceName;
  // Line numbers start at 1, so 0 means the position is unknown and only the name is given.
  if (region.begin.line > 0) out << ":" << region.begin.line;
  return out.str();
}

void problem(DeploymentSettingsLoad& load, std::string text) {
  // Log first: the next line moves the text away.
  eng::logError("settings: " + text);
  load.problems.push_back(std::move(text));
}

}  // namespace

DeploymentSettingsLoad parseDeploymentSettings(std::string_view text, std::string_view sourceName) {
  DeploymentSettingsLoad load;
  toml::table table;
  try {
    table = toml::parse(text, sourceName);
  } catch (const toml::parse_error& e) {
    std::ostringstream msg;
    msg << where(sourceName, e.source()) << ": not valid TOML (" << e.description()
        << "); using the default settings";
    problem(load, msg.str());
    // One syntax error drops the whole text, including valid keys above it.
    return load;
  }

  for (const StringKey& key : STRING_KEYS) {
    const toml::node_view<toml::node> node = table.at_path(key.path);
    // An absent key is no problem and silently keeps its default; only a present but unusable
    // value is reported.
    if (!node) continue;
    const auto* value = node.as_string();
    if (!value) {
      // The message quotes the value being kept, not the rejected one, so a mistyped secret does
      // not reach the log from here.
      problem(load, where(sourceName, node.node()->source()) + ": \"" + key.path +
                        "\" must be a text; keeping \"" + load.settings.*key.field + "\"");
      continue;
    }
    const std::string& s = value->get();
    if (key.address != Address::None) {
      if (const char* why = addressProblem(s, key.address)) {
        problem(load, where(sourceName, value->source()) + ": \"" + key.path + "\" " + why +
                          "; keeping \"" + load.settings.*key.field + "\"");
        continue;
      }
    }
    // string_view compares the characters; two const char pointers would compare addresses. The
    // value is case-sensitive, so "Android" is refused.
    if (std::string_view(key.path) == "platform" && s != "android" && s != "desktop") {
      problem(load, where(sourceName, value->source()) +
                        ": \"platform\" must be \"android\" or \"desktop\"; keeping \"" +
                        load.settings.platform + "\"");
      continue;
    }
    load.settings.*key.field = s;
  }
  for (const SecondsKey& key : SECONDS_KEYS) {
    const toml::node_view<toml::node> node = table.at_path(key.path);
    if (!node) continue;
    const auto* value = node.as_integer();
    // The range is checked on the 64-bit value, before the cast to int could cut it. A float such
    // as 30.0 is no TOML integer and is refused too.
    if (!value || value->get() < 1 || value->get() > 600) {
      problem(load, where(sourceName, node.node()->source()) + ": \"" + key.path +
                        "\" must be a whole number of seconds from 1 to 600; keeping " +
                        std::to_string(load.settings.*key.field));
      continue;
    }
    load.settings.*key.field = static_cast<int>(value->get());
  }

  for (const NumberKey& key : NUMBER_KEYS) {
    const toml::node_view<toml::node> node = table.at_path(key.path);
    if (!node) continue;
    // A stream prints 0.5 as "0.5", where std::to_string would give "0.500000".
    std::ostringstream keeping;
    if (key.real)
      keeping << load.settings.*key.real;
    else
      keeping << load.settings.*key.whole;
    std::optional<double> value;
    if (const auto* i = node.as_integer()) value = static_cast<double>(i->get());
    // A whole number suits both kinds of key, a float only a `real` one: 5 is fine for
    // "ads.house_rewarded_seconds", but 50.0 for "ads.house_fill_percent" leaves `value` empty and
    // is refused.
    if (const auto* f = node.as_floating_point(); f && key.real) value = f->get();
    // Written as "not inside" because TOML allows nan, for which every comparison is false;
    // testing for "below or above" would let it through.
    if (!value || !(*value >= key.min && *value <= key.max)) {
      std::ostringstream range;
      range << key.min << " to " << key.max;
      problem(load, where(sourceName, node.node()->source()) + ": \"" + key.path + "\" must be " +
                        (key.real ? "a number" : "a whole number") + " from " + range.str() +
                        "; keeping " + keeping.str());
      continue;
    }
    if (key.real)
      load.settings.*key.real = *value;
    else
      load.settings.*key.whole = static_cast<int>(*value);
  }
  return load;
}

DeploymentSettingsLoad loadDeploymentSettings(const std::filesystem::path& file) {
  std::error_code ec;
  // With `ec` a failed lookup returns false instead of throwing, so it is treated like a missing
  // file.
  if (!std::filesystem::exists(file, ec)) {
    eng::logInfo("settings: no file " + file.string() + "; using the default settings");
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  // The regular-file test is needed because on some systems a folder can be opened as a stream
  // too. An empty file gives empty text, which is valid TOML and yields the defaults without a
  // problem.
  if (in.is_open() && std::filesystem::is_regular_file(file, ec)) text << in.rdbuf();
  if (!in.is_open() || !std::filesystem::is_regular_file(file, ec) || in.bad()) {
    DeploymentSettingsLoad load;
    problem(load, file.string() + ": could not be read; using the default settings");
    return load;
  }
  DeploymentSettingsLoad load = parseDeploymentSettings(text.str(), file.string());
  std::string& ca = load.settings.caFile;
  // An empty path counts as relative, so without the first test "use the system's authorities"
  // would turn into the folder's path. With the file "conf/a.toml", "../ca.pem" becomes "ca.pem";
  // the disk is not consulted. Text given straight to parseDeploymentSettings keeps the path as
  // written.
  if (!ca.empty() && std::filesystem::path(ca).is_relative())
    ca = (file.parent_path() / ca).lexically_normal().string();
  return load;
}

eng::HttpOptions httpOptions(const DeploymentSettings& settings) {
  eng::HttpOptions options;
  options.caFile = settings.caFile;
  // Seconds to milliseconds: the default 10 gives 10000, and the parser's limit of 600 gives
  // 600000.
  options.connectTimeoutMs = settings.connectTimeoutSeconds * 1000L;
  options.totalTimeoutMs = settings.timeoutSeconds * 1000L;
  return options;
}
