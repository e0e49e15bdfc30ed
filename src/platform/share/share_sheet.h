// The phone's share sheet: hands one file to the apps that take it (no text, no subject, no type
// given).
#pragma once

#include <filesystem>
#include <vector>

namespace share {

class ShareSheet {
 public:
  virtual ~ShareSheet() = default;
  virtual void shareFile(const std::filesystem::path& file) = 0;
};

// On a desktop: the file stays where it was written and its folder opens in the file manager.
class DesktopShare final : public ShareSheet {
 public:
  // Without `openFolder` (headless runs) the file is only written and named in the log.
  explicit DesktopShare(bool openFolder = true) : openFolder_(openFolder) {}
  void shareFile(const std::filesystem::path& file) override;

 private:
  bool openFolder_;
};

// The tests' share sheet: remembers every file it was given.
class FakeShare final : public ShareSheet {
 public:
  void shareFile(const std::filesystem::path& file) override { shared.push_back(file); }
  std::vector<std::filesystem::path> shared;
};

}  // namespace share
