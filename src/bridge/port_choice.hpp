#pragma once
// The loopback port for a Bridge child: 5102 when it is free, else one the system assigns.
// The port is only tested; nothing holds it afterwards.
#include <cstdint>

#include "app/result.hpp"

namespace corvane_desktop::bridge {

Result<std::uint16_t> choose_bridge_port();

}  // namespace corvane_desktop::bridge
