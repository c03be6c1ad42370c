// The sign-in tests' entry: every process gets its own Secret Service (keyring_session.hpp).
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>

#include "keyring_session.hpp"

int main(int argc, char** argv) {
  // A death-test child is a fresh run of this program for one test; it keeps the parent's
  // session through the inherited DBUS_SESSION_BUS_ADDRESS instead of starting another.
  const bool death_test_child = std::any_of(argv + 1, argv + argc, [](const char* arg) {
    return std::string_view(arg).starts_with("--gtest_internal_run_death_test");
  });
  ::testing::InitGoogleTest(&argc, argv);
  // The session's threads make a bare fork unsafe: children re-run the program instead.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  if (!death_test_child) {
    ::testing::AddGlobalTestEnvironment(new corvane_desktop::test_support::KeyringEnvironment);
  }
  return RUN_ALL_TESTS();
}
