/*
 * Runs an external file chooser as a child process and turns the path it prints into picture
 * bytes. Launching starts the child with its standard output on a pipe; each takePick call then
 * polls that pipe and, once the child has exited with a path, passes it to take, which a dropped
 * file reaches directly. pid_ and out_ are set and cleared together, and a positive pid_ means a
 * chooser is running. A pick or notice stays stored until it is collected or replaced.
 */
#include "platform/gallery/desktop_gallery.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "engine/log.h"
#include "platform/gallery/picture_file.h"

extern char** environ;

namespace gallery {

namespace {

std::vector<std::string> chooserArguments(const std::string& path) {
  const std::string name = std::filesystem::path(path).filename().string();
  if (name == "kdialog")
    return {path, "--title", "Choose a picture", "--getopenfilename", ".", "image/png image/jpeg"};
  if (name == "zenity")
    return {path, "--file-selection", "--title=Choose a picture",
            "--file-filter=Pictures | *.png *.PNG *.jpg *.JPG *.jpeg *.JPEG"};
  // Any other chooser prints the chosen path on its standard output.
  return {path};
}

}  // namespace

std::string findProgram(const std::string& program) {
  if (program.empty()) return {};
  if (program.find('/') != std::string::npos)
    return ::access(program.c_str(), X_OK) == 0 ? program : std::string();
  const char* path = std::getenv("PATH");
  std::string dirs = path ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  // The bound is inclusive and start steps past the end to finish: with "/usr/bin:/bin" (13
  // characters) start goes 0, 9, 14. Empty entries are skipped, not read as the current directory.
  while (start <= dirs.size()) {
    std::size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (!dir.empty()) {
      std::string candidate = dir + "/" + program;
      if (::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    start = end + 1;
  }
  return {};
}

DesktopGallery::DesktopGallery(std::vector<std::string> choosers)
    : choosers_(std::move(choosers)) {}

DesktopGallery::~DesktopGallery() {
  stopChooser();
}

void DesktopGallery::launchGallery() {
  if (pid_ > 0) return;
  std::string program;
  for (const std::string& c : choosers_) {
    program = findProgram(c);
    if (!program.empty()) break;
  }
  if (program.empty()) {
    notice_ = "No file chooser here:\ndrop a picture onto the window";
    return;
  }
  int fds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the chooser; the copy that adddup2 puts
  // on descriptor 1 does not carry the flag, so its standard output stays open.
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    notice_ = "The file chooser could not be opened";
    return;
  }
  const std::vector<std::string> args = chooserArguments(program);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (rc != 0) {
    ::close(fds[0]);
    eng::logError("gallery: could not start \"" + program + "\": " + std::strerror(rc));
    notice_ = "The file chooser could not be opened";
    return;
  }
  ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
  pid_ = pid;
  out_ = fds[0];
  output_.clear();
}

void DesktopGallery::pollChooser() {
  if (pid_ <= 0) return;
  char buf[4096];
  // Reads until the pipe is empty for now (EAGAIN) or closed. Once 65536 bytes are held, more is
  // still read but dropped, so that a talkative chooser does not block on a full pipe.
  for (;;) {
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n > 0) {
      // A path is short; anything longer than this is not one.
      if (output_.size() < 65536) output_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  int status = 0;
  const pid_t r = ::waitpid(pid_, &status, WNOHANG);
  // Zero means the chooser is still running, so the next call tries again. A negative result goes
  // on to the clean-up and counts as nothing chosen.
  if (r == 0) return;
  // Over: whatever is still in the pipe belongs to the answer.
  for (;;) {
    const ssize_t n = ::read(out_, buf, sizeof buf);
    if (n > 0 && output_.size() < 65536) {
      output_.append(buf, static_cast<std::size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(out_);
  out_ = -1;
  pid_ = -1;
  const bool chosen = r > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  while (!output_.empty() && (output_.back() == '\n' || output_.back() == '\r')) output_.pop_back();
  // Cancelled (a non-zero exit) or nothing printed: no pick, no message.
  if (chosen && !output_.empty() && output_.find('\n') == std::string::npos) take(output_);
  output_.clear();
}

void DesktopGallery::stopChooser() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  // Waits without WNOHANG so that the ended child is reaped and leaves no zombie; an interrupting
  // signal just restarts the wait.
  while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  ::close(out_);
  out_ = -1;
  pid_ = -1;
}

void DesktopGallery::take(const std::string& path) {
  PictureFile f = readPictureFile(path);
  // A refused file sets the notice and leaves any earlier picked_ and pick_ as they were.
  if (!f.problem.empty()) {
    eng::logWarning("gallery: \"" + path + "\": " + f.problem);
    notice_ = f.problem;
    return;
  }
  picked_ = std::move(f.bytes);
  pick_ = Pick{path, false};
}

void DesktopGallery::fileDropped(const std::string& path) {
  take(path);
}

std::optional<GalleryPlugin::Pick> DesktopGallery::takePick() {
  pollChooser();
  std::optional<Pick> p = std::move(pick_);
  // A moved-from optional still counts as holding a value, so without the reset the next call
  // would report a pick again.
  pick_.reset();
  return p;
}

std::optional<std::string> DesktopGallery::takeNotice() {
  std::optional<std::string> n = std::move(notice_);
  notice_.reset();
  return n;
}

}  // namespace gallery
