// Deep-link selection over a launch's arguments: NUL bytes split the input into arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/deep_link.hpp"
#include "config/app_config.hpp"
#include "url/url.hpp"

namespace {

// An independent check for the harness: the text parses as a URL and its scheme equals one of the
// configured deep-link schemes exactly.
bool has_deep_link_scheme(std::string_view text) {
  const auto url = corvane_desktop::url::parse(text);
  if (!url) return false;
  for (const auto scheme : corvane_desktop::config::kDeepLinkSchemes)
    if (url->scheme == scheme) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> args;
  for (std::size_t start = 0;;) {
    // When no NUL is left, `end` is npos; the subtraction wraps and `substr` clamps, so the last
    // argument takes the rest of the input. For example, "a\0\0b" gives "a", "" and "b".
    const std::size_t end = bytes.find('\0', start);
    args.emplace_back(bytes.substr(start, end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }

  // The selection keeps exactly the deep links, in the arguments' order.
  const std::vector<std::string> links = corvane_desktop::deep_link_urls(args);
  // `next` walks the selected links in step with the arguments.
  std::size_t next = 0;
  for (const std::string& arg : args) {
    const bool is_link = corvane_desktop::is_deep_link_url(arg);
    // The library's test must agree with the independent scheme check on every argument, empty
    // ones included.
    if (is_link != has_deep_link_scheme(arg)) std::abort();
    if (!is_link) continue;
    // Each deep-link argument must be the next selected link, which proves both the order and that
    // none is skipped.
    if (next >= links.size() || links[next] != arg) std::abort();
    ++next;
  }
  // The selection may hold nothing beyond the deep links found among the arguments.
  if (next != links.size()) std::abort();
  return 0;
}
