/*
 * Computes user records without touching a database: it folds keys, merges sent progress into a
 * stored record and makes first records. A first sign-in takes the same merge path, run against a
 * default record. The caller has to write the result.
 */
#include "storage_common.h"

#include <algorithm>

namespace nimbra::server {

std::string foldCase(const std::string& text) {
  std::string folded = text;
  for (char& c : folded) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return folded;
}

namespace {

// Flags sit at even positions, so "1_0_1" holds (5 + 1) / 2 = 3. Joined with "0_1" it gives
// "1_1_1"; flags the shorter text lacks count as off.
std::string joinRocketFlags(const std::string& a, const std::string& b) {
  std::string joined;
  const size_t flagsA = (a.size() + 1) / 2;
  const size_t flagsB = (b.size() + 1) / 2;
  for (size_t i = 0; i < std::max(flagsA, flagsB); ++i) {
    const bool on = (i < flagsA && a[i * 2] == '1') || (i < flagsB && b[i * 2] == '1');
    if (i > 0) joined += '_';
    joined += on ? '1' : '0';
  }
  return joined;
}

}  // namespace

UserRecord mergeProgress(UserRecord stored, const ProgressUpdate& sent) {
  stored.astroNum = std::max(stored.astroNum, sent.astroNum);
  stored.highScore = std::max(stored.highScore, sent.highScore);
  stored.unlockedLvl = std::max(stored.unlockedLvl, sent.unlockedLvl);
  stored.rockets = joinRocketFlags(stored.rockets, sent.rockets);
  stored.chosenRocket = sent.chosenRocket;
  // On equal spin times the sent status wins.
  if (sent.spinnedWheelSeconds >= stored.spinnedWheelSeconds) {
    stored.spinnedWheelSeconds = sent.spinnedWheelSeconds;
    stored.wheelStatus = sent.wheelStatus;
  }
  stored.loginMethod = sent.loginMethod;
  stored.millisActive = sent.millisActive;
  stored.isPremium = sent.isPremium;
  if (!sent.profileImg.empty() && sent.profileImg != "none") stored.profileImg = sent.profileImg;
  return stored;
}

UserRecord recordFor(const NewUser& user) {
  UserRecord record;
  record.loginMethod = user.loginMethod;
  record.mail = user.mail;
  record.millisCreated = user.millisCreated;
  record.millisActive = user.millisCreated;
  record.rockets = user.rockets.empty() ? "1_0" : user.rockets;
  record.isPremium = user.isPremium;
  record.profileImg = user.profileImg == "none" ? "" : user.profileImg;
  return record;
}

// The defaults act as minimums: a sent level of 2 still gives 4.
UserRecord recordFor(const ProgressUpdate& update) {
  UserRecord record;
  record.mail = update.mail;
  record.millisCreated = update.millisActive;
  return mergeProgress(record, update);
}

}  // namespace nimbra::server
