/*
 * Checks that deep_link_urls keeps, in order, only absolute URLs of the aldrem-corvane scheme in
 * any letter case, dropping flags, other or longer schemes, paths, the bare scheme name and
 * non-UTF-8 bytes.
 */
#include "app/deep_link.hpp"

#include <gtest/gtest.h>

namespace corvane_desktop {
namespace {

TEST(DeepLink, KeepsOnlyAbsoluteUrlsOfTheConfiguredScheme) {
  std::vector<std::string> args = {
      "--junk",
      "aldrem-corvane://auth/callback?token=abc",
      "https://example.test/",
      "/tmp/file.txt",
      "ALDREM-CORVANE://auth/callback?token=x",
      "aldrem-corvane",
      "aldrem-corvane-x://auth",
      "\xff\xfe",
  };
  EXPECT_EQ(deep_link_urls(args),
            (std::vector<std::string>{"aldrem-corvane://auth/callback?token=abc",
                                      "ALDREM-CORVANE://auth/callback?token=x"}));
}

}  // namespace
}  // namespace corvane_desktop
