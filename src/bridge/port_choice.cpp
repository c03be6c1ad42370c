#include "bridge/port_choice.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <variant>

#include "bridge/bridge_state.hpp"
#include "platform/brand_folder.hpp"
#include "platform/unique_fd.hpp"

namespace corvane_desktop::bridge {
namespace {

// A listener on 127.0.0.1:port, or the errno of the step that failed.
std::variant<int, platform::UniqueFd> listen_loopback(std::uint16_t port) {
  platform::UniqueFd socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (socket.get() < 0) return errno;
  // A port whose last connections linger in TIME_WAIT is free for a new listener.
  int on = 1;
  setsockopt(socket.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(socket.get(), 128) != 0) {
    return errno;
  }
  return socket;
}

}  // namespace

Result<std::uint16_t> choose_bridge_port() {
  if (std::holds_alternative<platform::UniqueFd>(listen_loopback(kDefaultBridgePort))) {
    return static_cast<std::uint16_t>(kDefaultBridgePort);
  }
  auto any = listen_loopback(0);
  if (const int* error = std::get_if<int>(&any)) {
    return Error{"Could not reserve a loopback Bridge port: " + platform::os_error_text(*error)};
  }
  sockaddr_storage address{};
  socklen_t length = sizeof address;
  if (::getsockname(std::get<platform::UniqueFd>(any).get(), reinterpret_cast<sockaddr*>(&address),
                    &length) != 0) {
    return Error{"Could not inspect the Bridge port: " + platform::os_error_text(errno)};
  }
  if (address.ss_family == AF_INET) {
    return ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port);
  }
  if (address.ss_family == AF_INET6) {
    return ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port);
  }
  return Error{"Could not inspect the Bridge port: " + platform::os_error_text(EAFNOSUPPORT)};
}

}  // namespace corvane_desktop::bridge
