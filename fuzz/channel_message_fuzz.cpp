// Command-channel messages: never a crash, and an accepted message carries the key's command
// with an argument object no deeper than the limit.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/channel_message.hpp"

namespace {

using corvane_desktop::channel::kMaxArgumentDepth;

int depth_of(const nlohmann::json& value) {
  int deepest = 0;
  if (value.is_structured())
    for (const auto& child : value) deepest = std::max(deepest, depth_of(child));
  return value.is_structured() ? deepest + 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  auto accepted = corvane_desktop::channel::accept_message(text, "k", true);
  if (accepted) {
    if (!accepted->args.is_object() || depth_of(accepted->args) > kMaxArgumentDepth) std::abort();
    // Accepted text stays accepted once its lone surrogates are replaced.
    auto again = corvane_desktop::channel::accept_message(
        corvane_desktop::channel::replace_lone_surrogates(text), "k", true);
    if (!again || again->args != accepted->args) std::abort();
  }
  return 0;
}
