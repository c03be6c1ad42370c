// Command-channel messages: never a crash; an accepted message carries the key's command with an
// argument object no deeper than the limit; nothing is accepted with another key or from a page
// that is not ours; every refusal is UTF-8 text.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "app/channel_message.hpp"
#include "utf8_check.hpp"

namespace {

using corvane_desktop::channel::accept_message;
using corvane_desktop::channel::kMaxArgumentDepth;

constexpr std::string_view kKey = "k";
// Keys that differ from kKey by case, length, a space or nothing at all.
constexpr std::array<std::string_view, 4> kOtherKeys = {"K", "kk", "k ", ""};

int depth_of(const nlohmann::json& value) {
  int deepest = 0;
  if (value.is_structured())
    for (const auto& child : value) deepest = std::max(deepest, depth_of(child));
  return value.is_structured() ? deepest + 1 : 0;
}

// The message under `key` from a page that is or is not ours; a refusal must be UTF-8.
bool accepted(std::string_view text, std::string_view key, bool page_is_ours) {
  auto answer = accept_message(text, key, page_is_ours);
  if (!answer) corvane_fuzz::require_utf8("channel message", answer.error());
  return answer.ok();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  // A page that is not ours is refused whatever it sends, with the right key or another.
  if (accepted(text, kKey, false)) std::abort();
  for (std::string_view other : kOtherKeys)
    if (accepted(text, other, false)) std::abort();

  auto answer = accept_message(text, kKey, true);
  if (!answer) {
    corvane_fuzz::require_utf8("channel message", answer.error());
    return 0;
  }
  if (!answer->args.is_object() || depth_of(answer->args) > kMaxArgumentDepth) std::abort();
  // The message names one key: every other key refuses it.
  for (std::string_view other : kOtherKeys)
    if (accepted(text, other, true)) std::abort();
  // Accepted text stays accepted once its lone surrogates are replaced.
  auto again = accept_message(corvane_desktop::channel::replace_lone_surrogates(text), kKey, true);
  if (!again || again->args != answer->args) std::abort();
  return 0;
}
