// The desktop's gallery: a chooser program's answer read without blocking, a cancel, no chooser
// at all, and files dropped on the window (only PNG or JPEG, size-capped).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/gallery/desktop_gallery.h"
#include "platform/gallery/picture_file.h"

namespace {

namespace fs = std::filesystem;

class DesktopGalleryTest : public ::testing::Test {
 protected:
  // The process id in the name keeps test runs going on at the same time from writing into, or
  // deleting, each other's files.
  DesktopGalleryTest()
      : dir_(fs::temp_directory_path() / ("nimbra_gallery_" + std::to_string(::getpid()))) {
    fs::create_directories(dir_);
  }
  ~DesktopGalleryTest() override { fs::remove_all(dir_); }

  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path p = dir_ / name;
    // The temporary stream closes at the end of this statement, so the bytes are on disk before
    // the path is handed out to be read or run.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // A chooser that prints `out` and exits with `code`, as zenity does.
  std::string chooser(const std::string& out, int code) {
    // The answer stands between single quotes in the script, so it must not contain one itself. An
    // empty answer still prints a newline.
    const fs::path p = file("chooser.sh", "#!/bin/sh\nprintf '%s\\n' '" + out + "'\nexit " +
                                              std::to_string(code) + "\n");
    // The script is started as a program and needs the execute bit, which a newly written file
    // lacks.
    fs::permissions(p, fs::perms::owner_all);
    return p.string();
  }
  // Polls as the game does once a frame, for at most two seconds.
  std::optional<gallery::GalleryPlugin::Pick> waitPick(gallery::DesktopGallery& g) {
    for (int i = 0; i < 200; ++i) {
      if (auto p = g.takePick()) return p;
      // The chooser may finish between the two calls above, so a stopped chooser is asked once
      // more before its answer counts as none.
      if (!g.chooserRunning()) return g.takePick();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::nullopt;
  }

  // The eight signature bytes of a PNG and some filler. That is enough here, because files are
  // judged by how they begin and are not decoded.
  const std::string png_ = std::string("\x89PNG\r\n\x1a\n", 8) + "rest";
  fs::path dir_;
};

TEST_F(DesktopGalleryTest, TheChoosersAnswerIsThePick) {
  const fs::path picture = file("me.png", png_);
  gallery::DesktopGallery g({chooser(picture.string(), 0)});
  g.launchGallery();
  EXPECT_TRUE(g.chooserRunning());
  g.launchGallery();  // one chooser at a time
  auto pick = waitPick(g);
  ASSERT_TRUE(pick);
  EXPECT_EQ(pick->param, picture.string());
  // The plugin data is the file's bytes unchanged, and it stays until cleanUp() empties it.
  EXPECT_EQ(g.getPluginData(), std::vector<std::uint8_t>(png_.begin(), png_.end()));
  g.cleanUp();
  EXPECT_TRUE(g.getPluginData().empty());
  EXPECT_FALSE(g.takeNotice());
}

TEST_F(DesktopGalleryTest, ACancelIsNoPickAndNoMessage) {
  // A blank line with exit code 1 stands for the player closing the chooser; it must not be
  // reported as an unreadable picture.
  gallery::DesktopGallery g({chooser("", 1)});
  g.launchCamera();
  EXPECT_FALSE(waitPick(g));
  EXPECT_FALSE(g.takeNotice());
}

TEST_F(DesktopGalleryTest, WithoutAChooserThePlayerIsToldToDropAPicture) {
  gallery::DesktopGallery g({"no-such-chooser-anywhere"});
  g.launchGallery();
  EXPECT_FALSE(g.chooserRunning());
  auto notice = g.takeNotice();
  ASSERT_TRUE(notice);
  EXPECT_NE(notice->find("drop a picture"), std::string::npos);
  EXPECT_FALSE(g.takeNotice()) << "said once";
}

TEST_F(DesktopGalleryTest, DroppedFilesArePicturesOrAreRefusedWithAReason) {
  struct Case {
    std::string name;
    std::string bytes;
    const char* problem;  // null: taken
  };
  const Case cases[] = {
      {"a.png", png_, nullptr},
      {"b.jpg", "\xFF\xD8\xFF\xE0jpeg", nullptr},
      {"notes.txt", "hello", "Pick a PNG or JPEG picture"},
      {"empty.png", "", "Pick a PNG or JPEG picture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new gallery for each case, so no pick or notice carries over. The empty chooser list shows
    // that drops work without any chooser.
    gallery::DesktopGallery g(std::vector<std::string>{});
    g.fileDropped(file(c.name, c.bytes).string());
    auto pick = g.takePick();
    auto notice = g.takeNotice();
    EXPECT_EQ(pick.has_value(), c.problem == nullptr);
    if (c.problem) {
      ASSERT_TRUE(notice);
      EXPECT_EQ(*notice, c.problem);
      EXPECT_TRUE(g.getPluginData().empty());
    }
  }
  gallery::DesktopGallery g(std::vector<std::string>{});
  g.fileDropped((dir_ / "missing.png").string());
  // value_or turns a missing notice into a plain mismatch instead of reading an empty optional.
  EXPECT_EQ(g.takeNotice().value_or(""), "That picture could not be read");
  const fs::path big = file("big.png", png_);
  // One byte over the limit, with the PNG signature still in front, so the size is the only ground
  // for refusing it.
  fs::resize_file(big, gallery::MAX_PICTURE_FILE_BYTES + 1);
  g.fileDropped(big.string());
  EXPECT_EQ(g.takeNotice().value_or(""), "That picture is too big");
  EXPECT_FALSE(g.takePick());
}

}  // namespace
