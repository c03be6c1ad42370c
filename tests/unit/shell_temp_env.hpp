/*
 * Fixture base that points HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR at owner-only folders inside
 * a per-test temporary root_.
 */
#pragma once
// A fresh temporary HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR for each test; removed after it.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>

#include "test_env.hpp"

namespace corvane_desktop::shell::test {

class TempEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(root_.empty()) << "mkdtemp failed";
    for (auto [name, sub] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                             std::pair{"XDG_RUNTIME_DIR", "run"}}) {
      std::filesystem::create_directory(root_ / sub);
      // 0700, because the XDG base directory rules require XDG_RUNTIME_DIR to be owner-only.
      std::filesystem::permissions(root_ / sub, std::filesystem::perms::owner_all);
      env_.set(name, (root_ / sub).string());
    }
  }

  test_support::TempFolder temp_{"corvane-shell"};
  // Initialised from temp_, which is declared, and so constructed, first.
  std::filesystem::path root_ = temp_.path();
  test_support::ScopedEnvironment env_;
};

}  // namespace corvane_desktop::shell::test
