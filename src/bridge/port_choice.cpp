#include "bridge/port_choice.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <variant>

#include "platform/brand_folder.hpp"
#include "platform/unique_fd.hpp"

namespace corvane_desktop::bridge {
namespace {

// Ephemeral ports tried before giving up on one that is free on both loopback addresses.
constexpr int kEphemeralTries = 16;

// A listener on the loopback address of `family` (127.0.0.1 or [::1]) at `port`, or the errno
// of the step that failed.
std::variant<int, platform::UniqueFd> listen_loopback(int family, std::uint16_t port) {
  platform::UniqueFd socket(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return errno;
  // A port whose last connections linger in TIME_WAIT is free for a new listener.
  int on = 1;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_storage storage{};
  socklen_t length = 0;
  if (family == AF_INET6) {
    auto& address = reinterpret_cast<sockaddr_in6&>(storage);
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    length = sizeof address;
  } else {
    auto& address = reinterpret_cast<sockaddr_in&>(storage);
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    length = sizeof address;
  }
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&storage), length) != 0 ||
      ::listen(socket.get(), 128) != 0) {
    return errno;
  }
  return socket;
}

// Nobody else may listen on [::1] at `port`: a client that names "localhost" would reach it
// first. A machine without an IPv6 loopback has nothing there.
bool free_on_ipv6(std::uint16_t port) {
  const auto listener = listen_loopback(AF_INET6, port);
  const int* error = std::get_if<int>(&listener);
  return error == nullptr || *error == EAFNOSUPPORT || *error == EADDRNOTAVAIL;
}

}  // namespace

Result<std::uint16_t> choose_bridge_port(std::uint16_t preferred) {
  {
    const auto listener = listen_loopback(AF_INET, preferred);
    if (std::holds_alternative<platform::UniqueFd>(listener) && free_on_ipv6(preferred)) {
      return preferred;
    }
  }
  for (int attempt = 0; attempt < kEphemeralTries; ++attempt) {
    // Held while [::1] is tested at its port, so the system gives the next try another one.
    auto any = listen_loopback(AF_INET, 0);
    if (const int* error = std::get_if<int>(&any)) {
      return Error{"Could not reserve a loopback Bridge port: " + platform::os_error_text(*error)};
    }
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getsockname(std::get<platform::UniqueFd>(any).get(),
                      reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return Error{"Could not inspect the Bridge port: " + platform::os_error_text(errno)};
    }
    if (address.ss_family != AF_INET) {
      return Error{"Could not inspect the Bridge port: " + platform::os_error_text(EAFNOSUPPORT)};
    }
    const std::uint16_t port = ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
    if (free_on_ipv6(port)) return port;
  }
  return Error{"Could not reserve a loopback Bridge port: " + platform::os_error_text(EADDRINUSE)};
}

}  // namespace corvane_desktop::bridge
