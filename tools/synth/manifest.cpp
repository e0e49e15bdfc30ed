/*
 * Turns the list of generated sounds into JSON text and back. Writing is plain string building,
 * one line per sound; reading runs the text through a small recursive-descent parser into a tree
 * of Json values, from which the entries are picked field by field and type-checked. Errors inside
 * travel as exceptions, and readManifest turns them into a false return and a message. Writer and
 * reader share no table of keys, so a key renamed on one side has to be renamed on the other too.
 */
#include "manifest.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>
#include <stdexcept>

namespace synth {

namespace {

std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char buf[8];
      // The escape takes six characters and a terminator, which fits in buf. c is below 0x20 here,
      // so it is not negative and is not sign-extended into a longer hex number.
      std::snprintf(buf, sizeof buf, "\\u%04x", c);
      out += buf;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Just enough JSON for the manifest: objects, arrays, strings, numbers, booleans, null.
struct Json {
  // The tag says which of the fields below holds the value; the others keep their defaults, so
  // test it before reading one.
  enum class Type { NUL, BOOL, NUMBER, STRING, ARRAY, OBJECT } type = Type::NUL;
  bool boolean = false;
  double number = 0.0;
  std::string string;
  std::vector<Json> array;
  std::map<std::string, Json> object;
};

// pos_ is the one cursor: reading methods move it past what they accept, and a failure throws, so
// nothing is ever rewound.
class Parser {
 public:
  explicit Parser(const std::string& text) : text_(text) {}

  Json document() {
    Json v = value();
    space();
    if (pos_ != text_.size()) fail("unexpected text after the end");
    return v;
  }

 private:
  // A reference, not a copy: the text has to outlive the parser.
  const std::string& text_;
  std::size_t pos_ = 0;

  [[noreturn]] void fail(const std::string& what) {
    throw std::runtime_error(what + " at offset " + std::to_string(pos_));
  }

  void space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }

  bool eat(char c) {
    space();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }

  void expect(char c) {
    if (!eat(c)) fail(std::string("expected '") + c + "'");
  }

  bool word(const char* w) {
    std::size_t n = std::char_traits<char>::length(w);
    // Needs pos_ inside the text or at its end, since compare throws beyond that. A keyword cut
    // short by the end of the text just compares unequal.
    if (text_.compare(pos_, n, w) == 0) {
      pos_ += n;
      return true;
    }
    return false;
  }

  std::string str() {
    expect('"');
    std::string out;
    while (true) {
      if (pos_ >= text_.size()) fail("unterminated string");
      char c = text_[pos_++];
      if (c == '"') return out;
      if (c != '\\') {
        out += c;
        continue;
      }
      if (pos_ >= text_.size()) fail("unterminated escape");
      char e = text_[pos_++];
      // Covers what quoted() writes and a few more; other escapes, such as \r, are refused rather
      // than passed on.
      switch (e) {
        case '"':
        case '\\':
        case '/':
          out += e;
          break;
        case 'n':
          out += '\n';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          if (pos_ + 4 > text_.size()) fail("short \\u escape");
          unsigned code = 0;
          for (int k = 0; k < 4; ++k) {
            char h = text_[pos_++];
            if (!std::isxdigit(static_cast<unsigned char>(h))) fail("bad \\u escape");
            code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h))
                                                         ? h - '0'
                                                         : (std::tolower(h) - 'a' + 10));
          }
          // The code is stored as one char, so only ASCII fits; anything higher would need several
          // UTF-8 bytes.
          if (code > 0x7F) fail("non-ASCII escape in manifest");
          out += static_cast<char>(code);
          break;
        }
        default:
          fail("unknown escape");
      }
    }
  }

  Json value() {
    space();
    if (pos_ >= text_.size()) fail("unexpected end");
    Json v;
    char c = text_[pos_];
    if (c == '{') {
      v.type = Json::Type::OBJECT;
      ++pos_;
      if (eat('}')) return v;
      // A comma commits to another member, so a trailing comma fails in str() when it meets the
      // brace.
      do {
        space();
        std::string key = str();
        expect(':');
        // A key that appears twice keeps its last value.
        v.object[key] = value();
      } while (eat(','));
      expect('}');
    } else if (c == '[') {
      v.type = Json::Type::ARRAY;
      ++pos_;
      if (eat(']')) return v;
      do v.array.push_back(value());
      while (eat(','));
      expect(']');
    } else if (c == '"') {
      v.type = Json::Type::STRING;
      v.string = str();
    } else if (word("true")) {
      v.type = Json::Type::BOOL;
      v.boolean = true;
    } else if (word("false")) {
      v.type = Json::Type::BOOL;
    } else if (word("null")) {
      v.type = Json::Type::NUL;
    } else {
      std::size_t end = pos_;
      while (end < text_.size() && (std::isdigit(static_cast<unsigned char>(text_[end])) ||
                                    std::string("+-.eE").find(text_[end]) != std::string::npos))
        ++end;
      if (end == pos_) fail("unexpected character");
      // pos_ moves only after the conversion succeeds, so the offset in the message points at the
      // start of the number.
      try {
        v.number = std::stod(text_.substr(pos_, end - pos_));
      } catch (const std::exception&) {
        fail("bad number");
      }
      v.type = Json::Type::NUMBER;
      pos_ = end;
    }
    return v;
  }
};

// An entry of -1 means the top level and leaves the "sound N" prefix out of the message. The
// result refers into the object passed in, which must stay alive while it is used.
const Json& member(const Json& object, const std::string& key, Json::Type type, int entry) {
  auto it = object.object.find(key);
  std::string where = entry >= 0 ? "sound " + std::to_string(entry) + ": " : "";
  if (it == object.object.end()) throw std::runtime_error(where + "missing \"" + key + "\"");
  if (it->second.type != type)
    throw std::runtime_error(where + "\"" + key + "\" has the wrong type");
  return it->second;
}

// Accepts 3 or 3.0 but not 2.5 or -1. The upper limit keeps the value within a 32-bit int, so the
// cast is well defined.
int wholeNumber(const Json& v, const std::string& key, int entry) {
  double n = v.number;
  if (n != std::floor(n) || n < 0 || n > 1e9)
    throw std::runtime_error("sound " + std::to_string(entry) + ": \"" + key + "\" is not a count");
  return static_cast<int>(n);
}

}  // namespace

std::string writeManifest(const std::vector<ManifestEntry>& entries, int sampleRate) {
  std::string out = "{\n  \"sampleRate\": " + std::to_string(sampleRate) + ",\n  \"sounds\": [\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const ManifestEntry& e = entries[i];
    char seconds[32];
    // Three decimals are for reading by eye: 1.23456 comes back as 1.235, while "frames" keeps the
    // exact length.
    std::snprintf(seconds, sizeof seconds, "%.3f", e.seconds);
    out += "    {\"file\": " + quoted(e.file) + ", \"identifier\": " +
           (e.identifier.empty() ? std::string("null") : quoted(e.identifier)) +
           ", \"kind\": " + quoted(e.kind) + ", \"index\": " + std::to_string(e.index) +
           ", \"seconds\": " + seconds + ", \"frames\": " + std::to_string(e.frames) +
           ", \"channels\": " + std::to_string(e.channels) +
           ", \"loop\": " + (e.loop ? "true" : "false") + ", \"fnv1a64\": " + quoted(e.fnv1a64) +
           ", \"description\": " + quoted(e.description) + "}";
    // JSON allows no comma after the last element.
    out += i + 1 < entries.size() ? ",\n" : "\n";
  }
  return out + "  ]\n}\n";
}

bool readManifest(const std::string& text, std::vector<ManifestEntry>& entries, int& sampleRate,
                  std::string& error) {
  try {
    Json doc = Parser(text).document();
    if (doc.type != Json::Type::OBJECT) throw std::runtime_error("not a JSON object");
    sampleRate = static_cast<int>(member(doc, "sampleRate", Json::Type::NUMBER, -1).number);
    const Json& sounds = member(doc, "sounds", Json::Type::ARRAY, -1);
    // Cleared only once the header has been accepted. A bad sound further on leaves the ones
    // before it in the list, so callers should ignore entries when the result is false.
    entries.clear();
    int n = 0;
    for (const Json& s : sounds.array) {
      if (s.type != Json::Type::OBJECT)
        throw std::runtime_error("sound " + std::to_string(n) + " is not an object");
      ManifestEntry e;
      e.file = member(s, "file", Json::Type::STRING, n).string;
      // Looked up by hand because member() accepts a single type, and here both a string and null
      // are valid. Null leaves the identifier empty, mirroring writeManifest; leaving the key out
      // is still an error.
      auto id = s.object.find("identifier");
      if (id == s.object.end())
        throw std::runtime_error("sound " + std::to_string(n) + ": missing \"identifier\"");
      if (id->second.type == Json::Type::STRING) {
        e.identifier = id->second.string;
      } else if (id->second.type != Json::Type::NUL) {
        throw std::runtime_error("sound " + std::to_string(n) +
                                 ": \"identifier\" has the wrong type");
      }
      e.kind = member(s, "kind", Json::Type::STRING, n).string;
      e.index = wholeNumber(member(s, "index", Json::Type::NUMBER, n), "index", n);
      e.seconds = member(s, "seconds", Json::Type::NUMBER, n).number;
      e.frames = static_cast<std::size_t>(
          wholeNumber(member(s, "frames", Json::Type::NUMBER, n), "frames", n));
      e.channels = wholeNumber(member(s, "channels", Json::Type::NUMBER, n), "channels", n);
      e.loop = member(s, "loop", Json::Type::BOOL, n).boolean;
      e.fnv1a64 = member(s, "fnv1a64", Json::Type::STRING, n).string;
      entries.push_back(std::move(e));
      ++n;
    }
    return true;
  } catch (const std::exception& ex) {
    error = ex.what();
    return false;
  }
}

}  // namespace synth
