// HTTP for the game: URL-encoded form posts and picture downloads that never block a frame. The
// transfers run on libcurl's multi interface, pumped once a frame just before the routines, so a
// routine waits for an answer like for anything else:
//
//   auto request = eng::Http::of(world).post(url, {{"id", "7"}, {"nickname", "ana"}});
//   co_await eng::waitHttp(*request);
//   if (request->result().failed()) ...
//
// Whoever started a request holds it; when the last holder lets go (the routine that waited on it
// was stopped, or its object died) the transfer is abandoned at the next pump. Keep the request
// in a local of the routine, as above: a copy inside the wait's own condition would be a
// temporary of the co_await expression, which GCC 12 does not destroy with a stopped routine.
// Completion only ever happens on the main thread, inside World::step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/routine.h"

namespace eng {

class Texture;
class World;

// Text fields in the order they are sent.
using FormFields = std::vector<std::pair<std::string, std::string>>;

// "a=1&b=x+y": each name and value percent-encoded as browsers do for forms (letters, digits and
// "*-._" stay, a space becomes "+", every other byte of the UTF-8 text becomes %XX).
std::string urlEncodeForm(const FormFields& fields);

struct HttpOptions {
  // A PEM file of the certificate authorities to trust instead of the system's (a private or
  // test server); empty: the system's store. Certificates are always verified.
  std::filesystem::path caFile;
  // Limits of every transfer: reaching the server, and the whole exchange.
  long connectTimeoutMs = 10'000;
  long totalTimeoutMs = 30'000;
  // A reply longer than this is cut off and the request fails.
  std::size_t maxReplyBytes = 8u << 20;
};

struct HttpResult {
  // 0 when no HTTP answer came at all.
  long status = 0;
  std::string body;
  // Set when the request failed: the network failed, the answer was an HTTP error status, it was
  // too long, or (for pictures) it was not a picture. Empty on success.
  std::string error;
  // Pictures only: the decoded texture on success.
  std::shared_ptr<Texture> texture;

  bool failed() const { return !error.empty(); }
};

class HttpRequest {
 public:
  enum class Kind { FormPost, Picture, Get };

  HttpRequest(Kind kind, std::string url) : kind_(kind), url_(std::move(url)) {}
  Kind kind() const { return kind_; }
  const std::string& url() const { return url_; }
  bool isDone() const { return done_; }
  // Meaningful once done.
  const HttpResult& result() const { return result_; }

 private:
  friend class Http;
  Kind kind_;
  std::string url_;
  bool done_ = false;
  HttpResult result_;
};

class Http {
 public:
  Http();
  ~Http();
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // The world's HTTP, made (and hooked into its frame) on first use; dropped with the world.
  static Http& of(World& world);

  void setOptions(HttpOptions options) { options_ = std::move(options); }
  const HttpOptions& options() const { return options_; }

  // POST of an application/x-www-form-urlencoded body.
  std::shared_ptr<HttpRequest> post(const std::string& url, const FormFields& fields);
  // GET of a picture (PNG or JPEG), decoded into a texture when it arrives.
  std::shared_ptr<HttpRequest> getPicture(const std::string& url);
  // GET of a text reply (JSON of a web service). `headers` ("Name: value") go with this request
  // only; they may carry a credential, so they are never logged.
  std::shared_ptr<HttpRequest> get(const std::string& url, const std::vector<std::string>& headers);

  // Moves every transfer on without waiting, finishes those that are over and drops those nobody
  // holds any more. The world calls it once a frame.
  void pump();
  std::size_t inFlight() const;

 private:
  struct Transfer;
  std::shared_ptr<HttpRequest> begin(std::shared_ptr<HttpRequest> request, std::string body,
                                     const std::vector<std::string>& headers = {});
  void finish(Transfer& t, int curlCode);

  HttpOptions options_;
  void* multi_ = nullptr;  // CURLM*
  std::vector<std::unique_ptr<Transfer>> transfers_;
};

// A routine's wait until `request` is done; the routine must hold the request meanwhile.
inline detail::WaitAwaiter waitHttp(const HttpRequest& request) {
  const HttpRequest* r = &request;
  return waitUntil([r] { return r->isDone(); });
}

// The engine's temporary cache folder: $XDG_CACHE_HOME/nimbra, else ~/.cache/nimbra, else the
// system's temporary folder + "/nimbra"; made when missing. Empty (with a log line) when none of
// them can be made.
std::filesystem::path temporaryCachePath();

}  // namespace eng
