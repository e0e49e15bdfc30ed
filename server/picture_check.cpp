/*
 * Decides whether uploaded bytes are a picture the server takes, by decoding them with libpng or
 * libjpeg and throwing the pixels away. checkPicture picks the decoder from the leading bytes;
 * both decoders check the size in the header before they decode, and report errors by a long jump
 * back into the checking function. PictureCheckers runs these checks on its own threads: check()
 * queues a job and waits, work() takes it and decodes with the mutex released. The queue, the stop
 * flag and each job's done flag are guarded by that one mutex, and one condition variable
 * announces every change.
 */
#include "picture_check.h"

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace nimbra::server {
namespace {

bool sizeOk(long width, long height) {
  // The sides are tested first, which keeps the product small: at most 4096 * 4096 = 16777216. A
  // picture of 4096 x 1024 has exactly the 4194304 pixels allowed, 4096 x 1025 is refused.
  return width > 0 && height > 0 && width <= MAX_PICTURE_SIDE && height <= MAX_PICTURE_SIDE &&
         width * height <= MAX_PICTURE_PIXELS;
}

void tooLarge(PictureProblem* problem) {
  problem->tooLarge = true;
  problem->why = "picture too large";
}

// What libpng reads from and what its error jump may leave behind: on the heap, reached through
// a pointer set before setjmp, so nothing the jump skips needs a destructor or a volatile.
struct PngSource {
  const std::string* bytes = nullptr;
  size_t at = 0;
  std::string message;
  std::vector<png_byte> row;
};

void pngRead(png_structp png, png_bytep out, size_t length) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  // `at` never passes the end, so the subtraction cannot wrap. png_error does not return, so the
  // copy below runs only when all `length` bytes are there.
  if (source->bytes->size() - source->at < length) png_error(png, "data missing");
  std::memcpy(out, source->bytes->data() + source->at, length);
  source->at += length;
}

void pngFail(png_structp png, png_const_charp message) {
  // The text is copied before the jump, because it may lie in a stack frame that the jump leaves.
  // libpng requires this handler not to return.
  static_cast<PngSource*>(png_get_error_ptr(png))->message = message;
  png_longjmp(png, 1);
}

// Warnings alone do not refuse a PNG. Without a handler libpng would print them to stderr.
void pngQuiet(png_structp, png_const_charp) {}

// Row by row into one row's buffer: a picture of any allowed size needs a few dozen KiB.
std::optional<CheckedPicture> checkPng(const std::string& bytes, PictureProblem* problem) {
  const auto source = std::make_unique<PngSource>();
  source->bytes = &bytes;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, source.get(), pngFail, pngQuiet);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    problem->why = "no memory for a PNG decoder";
    return std::nullopt;
  }
  // Errors in the libpng calls below come back here. `png` and `info` are not changed between
  // setjmp and such a jump, so they still hold what has to be freed.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    problem->why = "broken PNG: " + source->message;
    return std::nullopt;
  }
  png_set_read_fn(png, source.get(), pngRead);
  // Compressed text and colour profiles are of no use here; none may unpack to more than this.
  png_set_chunk_malloc_max(png, 1 << 20);
  png_read_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  if (!sizeOk(width, height)) {
    png_destroy_read_struct(&png, &info, nullptr);
    tooLarge(problem);
    return std::nullopt;
  }
  // 7 passes for an interlaced PNG, else 1; each pass goes over all rows. It must be asked for
  // before png_read_update_info, which settles the row size used for the buffer.
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  source->row.resize(png_get_rowbytes(png, info));
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, source->row.data(), nullptr);
  }
  // Reads on to the end chunk, so a file cut off after its last row fails too.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return CheckedPicture{"image/png", "png", static_cast<int>(width), static_cast<int>(height)};
}

struct JpegError {
  // Must stay the first member: libjpeg hands back a pointer to it, and jpegFail casts that to the
  // whole JpegError.
  jpeg_error_mgr base;
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

// Replaces libjpeg's own handler, which would exit the process. The message is formatted before
// the jump, while the decoder's state is still intact.
void jpegFail(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  std::longjmp(error->jump, 1);
}

void jpegQuiet(j_common_ptr, int) {}

std::optional<CheckedPicture> checkJpeg(const std::string& bytes, PictureProblem* problem) {
  jpeg_decompress_struct info;
  JpegError error;
  // The error manager has to be in place before jpeg_create_decompress, which can already report
  // errors.
  info.err = jpeg_std_error(&error.base);
  error.base.error_exit = jpegFail;
  error.base.emit_message = jpegQuiet;
  error.message[0] = '\0';
  // Nothing with a destructor lives across setjmp: the row buffer belongs to the decoder.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    // A file whose decoding needs more than the decoder may hold (a progressive one of many
    // components) is too large as well.
    if (error.base.msg_code == JERR_NO_BACKING_STORE || error.base.msg_code == JERR_OUT_OF_MEMORY) {
      tooLarge(problem);
    } else {
      problem->why = std::string("broken JPEG: ") + error.message;
    }
    return std::nullopt;
  }
  jpeg_create_decompress(&info);
  // Possible only once the decoder is created, and needed before it allocates for the image. A
  // full-size progressive picture of three components takes 2048 * 2048 * 3 * 2 = 25165824 bytes,
  // below the limit of 33554432.
  info.mem->max_memory_to_use = MAX_JPEG_WORKING_BYTES;
  // The decoder reads straight from `bytes`, without a copy.
  jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(bytes.data()),
               static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&info, TRUE);
  if (!sizeOk(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    tooLarge(problem);
    return std::nullopt;
  }
  jpeg_start_decompress(&info);
  JSAMPARRAY rows = (*info.mem->alloc_sarray)(
      reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
      info.output_width * static_cast<JDIMENSION>(info.output_components), 1);
  while (info.output_scanline < info.output_height) jpeg_read_scanlines(&info, rows, 1);
  // A file cut short decodes with grey rows and a warning; that is a broken upload too.
  const bool truncated = error.base.num_warnings > 0;
  jpeg_finish_decompress(&info);
  // Built only after jpeg_finish_decompress, the last call here that can jump: a jump past these
  // strings would skip their destructors.
  CheckedPicture checked{"image/jpeg", "jpg", static_cast<int>(info.image_width),
                         static_cast<int>(info.image_height)};
  jpeg_destroy_decompress(&info);
  if (truncated) {
    problem->why = "broken JPEG: data missing";
    return std::nullopt;
  }
  return checked;
}

int base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // "=" ends here as well, so padding in a wrong place is refused like any foreign character.
  return -1;
}

}  // namespace

std::optional<CheckedPicture> checkPicture(const std::string& bytes, PictureProblem* problem) {
  static constexpr unsigned char PNG_MAGIC[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  if (bytes.size() >= sizeof PNG_MAGIC && std::memcmp(bytes.data(), PNG_MAGIC, 8) == 0) {
    return checkPng(bytes, problem);
  }
  // The casts matter where char is signed: there the byte 0xFF would compare as -1.
  if (bytes.size() >= 3 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xD8 &&
      static_cast<unsigned char>(bytes[2]) == 0xFF) {
    return checkJpeg(bytes, problem);
  }
  problem->why = "not a PNG or JPEG file";
  return std::nullopt;
}

PictureCheckers::PictureCheckers(int threads) {
  // At least one thread, or no job would ever start. threads_ is the last member of the class, so
  // the mutex, the condition and the queue exist before a thread uses them.
  for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { work(); });
}

PictureCheckers::~PictureCheckers() {
  {
    // Set under the mutex, so a worker cannot miss it between testing its condition and falling
    // asleep. Jobs still queued are not run; no check() may be in progress when the object is
    // destroyed.
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : threads_) t.join();
}

void PictureCheckers::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    // Taking the job off the queue is what tells check() that it has started. Both steps happen
    // under the lock, so nobody sees the emptied pointer.
    const std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    std::optional<CheckedPicture> result;
    try {
      result = checkPicture(job->bytes, &job->problem);
    } catch (const std::exception& e) {
      job->problem.why = e.what();
    }
    lock.lock();
    job->result = std::move(result);
    job->done = true;
    // Idle workers and waiting callers share the condition variable, so notify_one could wake the
    // wrong one.
    changed_.notify_all();
  }
}

// `wait` limits the time until a worker takes the job, not the decoding: with 10 s, a job taken
// after 9 s that needs 3 s is answered after 12 s. An empty outer optional means never started, an
// empty inner one means refused.
std::optional<std::optional<CheckedPicture>> PictureCheckers::check(
    const std::string& bytes, PictureProblem* problem, std::chrono::milliseconds wait) {
  auto job = std::make_shared<Job>();
  job->bytes = bytes;
  std::unique_lock lock(mutex_);
  queue_.push_back(job);
  changed_.notify_all();
  const auto started = [&] {
    return job->done || std::find(queue_.begin(), queue_.end(), job) == queue_.end();
  };
  if (!changed_.wait_for(lock, wait, started)) {
    // The lock has been held since `started` was found false, so the job is still queued and find
    // cannot return end().
    queue_.erase(std::find(queue_.begin(), queue_.end(), job));
    return std::nullopt;
  }
  changed_.wait(lock, [&] { return job->done; });
  *problem = std::move(job->problem);
  return std::move(job->result);
}

std::optional<std::string> decodeBase64(const std::string& text) {
  if (text.empty() || text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  // Four characters of 6 bits make three bytes: "TWE=" has the values 19, 22, 4 and a padding 0,
  // which give 0x4D6100; with one "=" the last byte is dropped, leaving "Ma".
  for (size_t i = 0; i < text.size(); i += 4) {
    int v[4];
    int pad = 0;
    for (int k = 0; k < 4; ++k) {
      const char c = text[i + k];
      // Padding counts only in the last two places of the last group, so "a===" fails.
      if (c == '=' && i + 4 == text.size() && k >= 2) {
        v[k] = 0;
        ++pad;
        continue;
      }
      if (pad > 0) return std::nullopt;  // data after "="
      v[k] = base64Value(c);
      if (v[k] < 0) return std::nullopt;
    }
    const unsigned triple =
        (unsigned(v[0]) << 18) | (unsigned(v[1]) << 12) | (unsigned(v[2]) << 6) | unsigned(v[3]);
    out += static_cast<char>((triple >> 16) & 0xFF);
    if (pad < 2) out += static_cast<char>((triple >> 8) & 0xFF);
    if (pad < 1) out += static_cast<char>(triple & 0xFF);
  }
  return out;
}

}  // namespace nimbra::server
