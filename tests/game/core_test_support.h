// Shared fixtures of the core tests: captured log lines and a fresh in-memory preferences store.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/prefs.h"
#include "game/core/menu_hooks.h"
#include "game/core/unit_class.h"

struct LogLineRecord {
  eng::LogLevel level;
  std::string text;
};

// Captures every line (debug included) while alive.
class LogCapture {
 public:
  LogCapture() {
    eng::setLogLevel(eng::LogLevel::Debug);
    previous_ = eng::setLogSink([this](eng::LogLevel level, std::string_view text) {
      lines.push_back({level, std::string(text)});
    });
  }
  ~LogCapture() {
    eng::setLogSink(previous_);
    eng::setLogLevel(eng::LogLevel::Info);
  }
  bool has(eng::LogLevel level, const std::string& text) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const LogLineRecord& l) { return l.level == level && l.text == text; });
  }
  bool hasContaining(eng::LogLevel level, const std::string& part) const {
    return std::any_of(lines.begin(), lines.end(), [&](const LogLineRecord& l) {
      return l.level == level && l.text.find(part) != std::string::npos;
    });
  }
  std::vector<LogLineRecord> lines;

 private:
  eng::LogSink previous_;
};

// A fresh store as the current one, and the static switches put back after each test.
class CoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    prefs_ = eng::Prefs::inMemory();
    eng::Prefs::setCurrent(prefs_.get());
    savedDev_ = UnitClass::isDev;
    savedPremium_ = UnitClass::isPremium;
  }
  void TearDown() override {
    eng::Prefs::setCurrent(nullptr);
    UnitClass::isDev = savedDev_;
    UnitClass::isPremium = savedPremium_;
    UnitClass::applySettings(DeploymentSettings{});
    MenuHooks::rocketPosMultiplier = 20;
    MenuHooks::updateDB = nullptr;
  }
  eng::Prefs& prefs() { return *prefs_; }

 private:
  std::unique_ptr<eng::Prefs> prefs_;
  bool savedDev_ = false;
  bool savedPremium_ = false;
};
