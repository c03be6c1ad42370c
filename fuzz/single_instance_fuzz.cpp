// The single-instance hand-over message decoder: any bytes are refused or decoded, and what
// decodes is written back to a message that decodes to the same launch.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "shell/single_instance.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using corvane_desktop::shell::decode_launch_message;
  using corvane_desktop::shell::encode_launch_message;
  auto launch = decode_launch_message(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!launch) return 0;
  std::string line = encode_launch_message(*launch);
  if (line.empty() || line.back() != '\n' || line.find('\n') != line.size() - 1) __builtin_trap();
  line.pop_back();
  auto again = decode_launch_message(line);
  if (!again || again->args != launch->args || again->working_folder != launch->working_folder) {
    __builtin_trap();
  }
  return 0;
}
