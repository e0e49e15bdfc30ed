/*
 * Runs HTTP requests alongside the frame loop. The caller gets a shared request, while a Transfer
 * that owns the libcurl easy handle stays in transfers_ and refers to the request only weakly.
 * begin() sets up the handle and queues it; pump(), run by the world's frame hook, drops abandoned
 * transfers, moves the others on and hands those that are over to finish(), which fills in the
 * result. An easy handle has to leave the multi handle before its Transfer is destroyed.
 */
#include "engine/http.h"

#include <curl/curl.h>

#include <cstdlib>
#include <system_error>

#include "engine/log.h"
#include "engine/render/image.h"
#include "engine/render/texture.h"
#include "engine/world.h"

namespace eng {

namespace {

// Once per process: libcurl's global set-up is not thread-safe, so it happens before the first
// multi handle, and is never undone (other code in the process may use libcurl too).
void curlGlobalInit() {
  static const bool done = [] {
    curl_global_init(CURL_GLOBAL_DEFAULT);
    return true;
  }();
  (void)done;
}

void appendEncoded(std::string& out, std::string_view text) {
  static const char HEX[] = "0123456789ABCDEF";
  for (const char ch : text) {
    // Plain char may be signed; without the cast a byte such as 0xC3 would be negative and index
    // outside HEX. As unsigned it splits into 12 and 3, giving "%C3".
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '*' ||
        c == '-' || c == '.' || c == '_') {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    }
  }
}

}  // namespace

std::string urlEncodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    // Even a field with an empty name and value has written "=", so a non-empty string reliably
    // means that a field came before.
    if (!out.empty()) out += '&';
    appendEncoded(out, name);
    out += '=';
    appendEncoded(out, value);
  }
  return out;
}

// Lives on the heap behind a unique_ptr because libcurl keeps raw pointers to it and to its error
// buffer; those stay valid when transfers_ grows or shifts.
struct Http::Transfer {
  std::weak_ptr<HttpRequest> request;
  HttpRequest::Kind kind;
  CURL* easy = nullptr;
  std::string reply;
  std::size_t maxBytes = 0;
  bool tooLong = false;
  char errorText[CURL_ERROR_SIZE] = {};
  curl_slist* headers = nullptr;

  ~Transfer() {
    // The easy handle goes first, since it still points at the header list.
    if (easy) curl_easy_cleanup(easy);
    if (headers) curl_slist_free_all(headers);
  }

  static std::size_t write(char* data, std::size_t size, std::size_t count, void* self) {
    auto* t = static_cast<Transfer*>(self);
    const std::size_t n = size * count;
    // Tested before appending, so the stored reply never exceeds maxBytes: with a limit of 100 and
    // 90 bytes held, a block of 11 is refused whole.
    if (t->reply.size() + n > t->maxBytes) {
      t->tooLong = true;
      return 0;  // makes libcurl stop with a write error
    }
    t->reply.append(data, n);
    return n;
  }
};

Http::Http() {
  curlGlobalInit();
  multi_ = curl_multi_init();
  if (!multi_) logError("http: libcurl could not start; every request will fail");
}

Http::~Http() {
  auto* multi = static_cast<CURLM*>(multi_);
  for (auto& t : transfers_)
    if (multi && t->easy) curl_multi_remove_handle(multi, t->easy);
  transfers_.clear();
  if (multi) curl_multi_cleanup(multi);
}

Http& Http::of(World& world) {
  // Looks for an existing instance first so that the frame hook is added only once per world.
  if (Http* http = world.findAttachment<Http>()) return *http;
  Http& http = world.attachment<Http>();
  world.addFrameHook(FrameStage::BeforeRoutines, [&http] { http.pump(); });
  return http;
}

std::shared_ptr<HttpRequest> Http::post(const std::string& url, const FormFields& fields) {
  return begin(std::make_shared<HttpRequest>(HttpRequest::Kind::FormPost, url),
               urlEncodeForm(fields));
}

std::shared_ptr<HttpRequest> Http::getPicture(const std::string& url) {
  return begin(std::make_shared<HttpRequest>(HttpRequest::Kind::Picture, url), {});
}

std::shared_ptr<HttpRequest> Http::get(const std::string& url,
                                       const std::vector<std::string>& headers) {
  return begin(std::make_shared<HttpRequest>(HttpRequest::Kind::Get, url), {}, headers);
}

std::shared_ptr<HttpRequest> Http::begin(std::shared_ptr<HttpRequest> request, std::string body,
                                         const std::vector<std::string>& headers) {
  // The limits are taken from options_ here, so a later setOptions() does not change the limits of
  // transfers already begun.
  auto t = std::make_unique<Transfer>();
  t->request = request;
  t->kind = request->kind();
  t->maxBytes = options_.maxReplyBytes;
  t->easy = curl_easy_init();
  auto* multi = static_cast<CURLM*>(multi_);
  if (!t->easy || !multi) {
    // A failed start still returns a request, already done and with an error, so callers wait and
    // check the result the same way in every case.
    request->done_ = true;
    request->result_.error = "the HTTP client could not start";
    return request;
  }
  CURL* e = t->easy;
  curl_easy_setopt(e, CURLOPT_URL, request->url().c_str());
  curl_easy_setopt(e, CURLOPT_PRIVATE, t.get());
  curl_easy_setopt(e, CURLOPT_ERRORBUFFER, t->errorText);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Transfer::write);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, t.get());
  // Keeps libcurl from using signals for its timeouts, which would disturb a process with other
  // threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!options_.caFile.empty()) curl_easy_setopt(e, CURLOPT_CAINFO, options_.caFile.c_str());
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, options_.connectTimeoutMs);
  curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, options_.totalTimeoutMs);
  // Stops early when the server announces too long a reply; Transfer::write catches replies whose
  // length was not announced.
  curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(options_.maxReplyBytes));
  // libcurl does not copy this list, so the Transfer keeps it until the handle is cleaned up.
  for (const std::string& h : headers) t->headers = curl_slist_append(t->headers, h.c_str());
  if (t->headers) curl_easy_setopt(e, CURLOPT_HTTPHEADER, t->headers);
  if (t->kind == HttpRequest::Kind::FormPost) {
    // The size must be set before the body: COPYPOSTFIELDS then copies exactly that many bytes,
    // zero bytes included. A copy is needed because `body` is gone when this function returns,
    // before the transfer runs.
    curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(e, CURLOPT_COPYPOSTFIELDS, body.c_str());
  } else if (t->kind == HttpRequest::Kind::Get) {
    // A web service's answer comes from where it was asked; no redirect may carry the headers on.
    curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
  } else {
    // Picture addresses of sign-in providers answer with a redirect to where the file is; a
    // redirect may only go on over https.
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  }
  if (curl_multi_add_handle(multi, e) != CURLM_OK) {
    request->done_ = true;
    request->result_.error = "the HTTP client could not start the request";
    return request;
  }
  transfers_.push_back(std::move(t));
  return request;
}

void Http::pump() {
  auto* multi = static_cast<CURLM*>(multi_);
  if (!multi || transfers_.empty()) return;
  // Nobody waits for these any more: stop them before spending anything on them.
  for (auto it = transfers_.begin(); it != transfers_.end();) {
    if ((*it)->request.expired()) {
      // Detached first, because erasing the entry destroys its easy handle.
      curl_multi_remove_handle(multi, (*it)->easy);
      it = transfers_.erase(it);
    } else {
      ++it;
    }
  }
  int running = 0;
  curl_multi_perform(multi, &running);
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    // Read before the handle is removed, since removal may invalidate the message.
    const int code = msg->data.result;
    curl_multi_remove_handle(multi, msg->easy_handle);
    for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
      if (it->get() != t) continue;
      // Taken out of the list before finish() runs; the Transfer and its handle are freed at the
      // end of this block. The erase invalidates the iterator, hence the break.
      std::unique_ptr<Transfer> owned = std::move(*it);
      transfers_.erase(it);
      finish(*owned, code);
      break;
    }
  }
}

void Http::finish(Transfer& t, int curlCode) {
  // The lock keeps the request alive while its result is filled in; if the last holder has let go,
  // the reply is discarded.
  std::shared_ptr<HttpRequest> request = t.request.lock();
  if (!request) return;
  HttpResult& r = request->result_;
  long status = 0;
  curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &status);
  r.status = status;
  const auto code = static_cast<CURLcode>(curlCode);
  // Comes before the general error case, because a reply cut off by Transfer::write otherwise
  // shows up as a mere write error.
  if (t.tooLong || code == CURLE_FILESIZE_EXCEEDED) {
    r.error = "the reply is longer than " + std::to_string(options_.maxReplyBytes) + " bytes";
  } else if (code != CURLE_OK) {
    // The handle's own message has more detail; the generic text for the code is used when libcurl
    // wrote none.
    r.error = t.errorText[0] ? std::string(t.errorText) : std::string(curl_easy_strerror(code));
  } else if (status >= 400) {
    // An HTTP error keeps its body, so a 404 gives the error "HTTP/1.1 404" along with whatever
    // the server sent.
    r.error = "HTTP/1.1 " + std::to_string(status);
    r.body = std::move(t.reply);
  } else {
    r.body = std::move(t.reply);
  }
  if (!r.failed() && request->kind() == HttpRequest::Kind::Picture) {
    std::string why;
    Image image = decodeImage(std::vector<std::uint8_t>(r.body.begin(), r.body.end()), &why);
    if (image.empty()) {
      r.error = why.empty() ? "not a picture" : why;
    } else {
      // Not named after its address: a picture address may carry an access token.
      r.texture = Texture::fromImage(std::move(image), "downloaded picture");
    }
  }
  // Set last, after any decoding, so that whoever sees isDone() finds a complete result.
  request->done_ = true;
}

std::size_t Http::inFlight() const {
  return transfers_.size();
}

std::filesystem::path temporaryCachePath() {
  std::vector<std::filesystem::path> candidates;
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // A relative XDG value is to be ignored, as the base-directory rules say.
  if (xdg && xdg[0] == '/') candidates.emplace_back(std::filesystem::path(xdg) / "nimbra");
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/')
    candidates.emplace_back(std::filesystem::path(home) / ".cache" / "nimbra");
  std::error_code ec;
  const std::filesystem::path tmp = std::filesystem::temp_directory_path(ec);
  if (!ec) candidates.emplace_back(tmp / "nimbra");
  // Tries the folders in order of preference and takes the first that exists or can be made; a
  // failure only moves on to the next.
  for (const auto& dir : candidates) {
    std::filesystem::create_directories(dir, ec);
    if (!ec && std::filesystem::is_directory(dir, ec)) return dir;
  }
  logError("cache: no temporary cache folder could be made");
  return {};
}

}  // namespace eng
