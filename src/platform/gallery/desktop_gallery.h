// The gallery on a desktop: the desktop's own file chooser (zenity or kdialog, whichever is
// installed, started with an argument vector and never through a shell, read without blocking the
// frame loop), or a picture file dropped onto the window. There is no camera on a desktop: the
// camera opens the file chooser too.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/gallery/gallery_plugin.h"

namespace gallery {

class DesktopGallery final : public GalleryPlugin {
 public:
  // `choosers` are tried in order, each looked up on PATH (tests give their own program).
  explicit DesktopGallery(std::vector<std::string> choosers = {"zenity", "kdialog"});
  ~DesktopGallery() override;
  DesktopGallery(const DesktopGallery&) = delete;
  DesktopGallery& operator=(const DesktopGallery&) = delete;

  void launchGallery() override;
  void launchCamera() override { launchGallery(); }
  std::vector<std::uint8_t> getPluginData() override { return picked_; }
  void cleanUp() override { picked_.clear(); }
  std::optional<Pick> takePick() override;
  std::optional<std::string> takeNotice() override;
  void fileDropped(const std::string& path) override;

  bool chooserRunning() const { return pid_ > 0; }

 private:
  void take(const std::string& path);
  void pollChooser();
  void stopChooser();

  std::vector<std::string> choosers_;
  pid_t pid_ = -1;
  int out_ = -1;
  std::string output_;
  std::vector<std::uint8_t> picked_;
  std::optional<Pick> pick_;
  std::optional<std::string> notice_;
};

// The full path of `program` on PATH (or itself when it holds a "/" and can be run); empty when
// it is not there.
std::string findProgram(const std::string& program);

}  // namespace gallery
