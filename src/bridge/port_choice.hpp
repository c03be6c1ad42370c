#pragma once
// The loopback port for a Bridge child: `preferred` when it is free on 127.0.0.1 and on [::1]
// (where the machine has an IPv6 loopback), else one the system assigns on 127.0.0.1 that is
// free on [::1] as well. The port is only tested; nothing holds it afterwards.
#include <cstdint>

#include "errors/result.hpp"

namespace corvane_desktop::bridge {

Result<std::uint16_t> choose_bridge_port(std::uint16_t preferred);

}  // namespace corvane_desktop::bridge
