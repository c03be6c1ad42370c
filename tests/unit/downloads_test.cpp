// What the page hears when a download ends.
#include "shell/downloads.hpp"

#include <gtest/gtest.h>

namespace corvane_desktop::shell {
namespace {

TEST(DownloadEnded, NamesTheSavedFileOfADestination) {
  struct Case {
    std::string destination;
    std::string name;
  };
  // A file URI yields its last path segment with percent escapes turned into bytes, so %20 becomes
  // a space and each escaped UTF-8 byte becomes that byte. An empty string, a non-URI and an http
  // URL all yield an empty name.
  const Case cases[] = {
      {"file:///home/u/Downloads/corvane-population-j1.json", "corvane-population-j1.json"},
      {"file:///home/u/Downloads/patients%20(1).csv", "patients (1).csv"},
      {"file:///tmp/%C3%A9t%C3%A9.sql", "\xc3\xa9t\xc3\xa9.sql"},
      {"", ""},
      {"not a uri", ""},
      {"http://example.test/a.csv", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.destination);
    EXPECT_EQ(saved_file_name(c.destination), c.name);
  }
}

TEST(DownloadEnded, ReportsTheOutcomeAndAFailuresText) {
  // With no error, the outcome is finished and no error key appears; keys come out in the order
  // url, fileName, outcome, error.
  EXPECT_EQ(download_ended_payload("blob:corvane://localhost/5f1e", "a.json", std::nullopt).dump(),
            R"({"url":"blob:corvane://localhost/5f1e","fileName":"a.json","outcome":"finished"})");
  // An empty file name is still sent as a key.
  EXPECT_EQ(download_ended_payload("blob:x", "", std::string("Permission denied")).dump(),
            R"({"url":"blob:x","fileName":"","outcome":"failed","error":"Permission denied"})");
  // Texts reach the page as they are, quotes and non-ASCII included.
  auto odd = download_ended_payload("blob:\"q\"", "\xc3\xa9.csv", std::string("no \"room\""));
  EXPECT_EQ(odd["url"], "blob:\"q\"");
  EXPECT_EQ(odd["fileName"], "\xc3\xa9.csv");
  EXPECT_EQ(odd["error"], "no \"room\"");
  EXPECT_EQ(kDownloadEndedEvent, "download-ended");
}

}  // namespace
}  // namespace corvane_desktop::shell
