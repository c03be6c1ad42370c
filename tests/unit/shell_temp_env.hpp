#pragma once
// A fresh temporary HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR for each test; removed after it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace corvane_desktop::shell::test {

class TempEnvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "corvane-shell-XXXXXX");
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (auto [name, sub] : {std::pair{"HOME", "home"}, std::pair{"XDG_CONFIG_HOME", "config"},
                             std::pair{"XDG_RUNTIME_DIR", "run"}}) {
      const char* old = std::getenv(name);
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      std::filesystem::create_directory(root_ / sub);
      std::filesystem::permissions(root_ / sub, std::filesystem::perms::owner_all);
      setenv(name, (root_ / sub).c_str(), 1);
    }
  }

  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  std::filesystem::path root_;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace corvane_desktop::shell::test
