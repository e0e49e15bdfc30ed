// The tests' gallery: the next pick is scripted (a picture, a cancel, or a notice), and what the
// game asked for is counted.
#pragma once

#include "platform/gallery/gallery_plugin.h"

namespace gallery {

class FakeGallery final : public GalleryPlugin {
 public:
  // What the next launch ends with: picked bytes (with the callback's text), or nothing (the
  // player backed out).
  void scriptPick(std::vector<std::uint8_t> bytes, std::string param = "picked") {
    scripted_ = Scripted{std::move(bytes), std::move(param)};
  }
  void scriptCancel() { scripted_.reset(); }
  void scriptNotice(std::string notice) { notice_ = std::move(notice); }

  void launchGallery() override { launch(false); }
  void launchCamera() override { launch(true); }
  std::vector<std::uint8_t> getPluginData() override { return picked_; }
  void cleanUp() override {
    ++cleanUps;
    picked_.clear();
  }
  std::optional<Pick> takePick() override {
    std::optional<Pick> p = std::move(pick_);
    pick_.reset();
    return p;
  }
  std::optional<std::string> takeNotice() override {
    std::optional<std::string> n = std::move(notice_);
    notice_.reset();
    return n;
  }

  int galleryLaunches = 0;
  int cameraLaunches = 0;
  int cleanUps = 0;

 private:
  struct Scripted {
    std::vector<std::uint8_t> bytes;
    std::string param;
  };
  void launch(bool camera) {
    ++(camera ? cameraLaunches : galleryLaunches);
    if (!scripted_) return;
    picked_ = scripted_->bytes;
    pick_ = Pick{scripted_->param, camera};
  }
  std::optional<Scripted> scripted_;
  std::vector<std::uint8_t> picked_;
  std::optional<Pick> pick_;
  std::optional<std::string> notice_;
};

}  // namespace gallery
