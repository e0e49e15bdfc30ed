// Uploaded pictures: only PNG and JPEG files that decode completely and are of a sane size.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace nimbra::server {

// The game shows a player's picture at most about 300 pixels across, and a file the server takes
// is at most 1 MiB, which holds about 4 megapixels of an ordinary photo: larger pictures are
// refused from their header, before anything is decoded.
inline constexpr int MAX_PICTURE_SIDE = 4096;
inline constexpr long MAX_PICTURE_PIXELS = 2048L * 2048L;
// What the JPEG decoder may hold at once; only a progressive file of the largest size needs this
// much (its coefficients: 2 bytes a sample), a PNG needs a row.
inline constexpr long MAX_JPEG_WORKING_BYTES = 32L << 20;

struct CheckedPicture {
  std::string contentType;  // "image/png" or "image/jpeg"
  std::string extension;    // "png" or "jpg"
  int width = 0;
  int height = 0;
};

struct PictureProblem {
  bool tooLarge = false;  // else it is not a picture, or a broken one
  std::string why;
};

// Decodes the whole file row by row; nullopt (with `problem` filled) for anything else, a broken
// file or one larger than the limits above.
std::optional<CheckedPicture> checkPicture(const std::string& bytes, PictureProblem* problem);

// Checks pictures on a few threads of its own, one picture each at a time. A check may take about
// 25 MiB (a progressive JPEG of the largest size), and the allocator keeps what a thread freed
// for that thread: checked on the request threads, a burst of uploads would leave that much
// behind on each of them; here it is at most one check's worth per checker thread.
class PictureCheckers {
 public:
  explicit PictureCheckers(int threads);
  ~PictureCheckers();
  PictureCheckers(const PictureCheckers&) = delete;
  PictureCheckers& operator=(const PictureCheckers&) = delete;

  // checkPicture on a checker thread; nullopt when none was free to start it within `wait`.
  std::optional<std::optional<CheckedPicture>> check(const std::string& bytes,
                                                     PictureProblem* problem,
                                                     std::chrono::milliseconds wait);

 private:
  struct Job {
    std::string bytes;
    PictureProblem problem;
    std::optional<CheckedPicture> result;
    bool done = false;
  };
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::shared_ptr<Job>> queue_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

// Standard Base64 with padding, strictly: nullopt on any other character or a bad length.
std::optional<std::string> decodeBase64(const std::string& text);

}  // namespace nimbra::server
