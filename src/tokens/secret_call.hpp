#pragma once
// One call to the desktop's Secret Service: a service object and a session of its own, on a
// thread of its own. The caller has its answer at the deadline or as soon as the service that
// took the call leaves the bus, whichever comes first; the thread ends whenever libsecret does.
// While the service waits for its unlock prompt, the listener of token_store.hpp is told.
#include <libsecret/secret.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace corvane_desktop::tokens {

inline constexpr std::string_view kUnreachable = "Couldn't access platform secure storage: ";
inline constexpr std::string_view kFailure = "Platform secure storage failure: ";

// What one call to the Secret Service came back with.
struct SecretReply {
  bool found = false;                  // an item was read or deleted
  std::string secret;                  // the text read
  std::optional<std::string> failure;  // the credential layer's message
};

SecretReply secret_done();
SecretReply secret_failed(std::string message);
// Takes `error`: unreachable storage or a failure of the storage, with GLib's message.
SecretReply secret_failed(GError* error);

using SecretWork = std::function<SecretReply(SecretService*, GCancellable*)>;

// Runs `work` once the session bus is reached and a Secret Service opened with a session; a bus
// that cannot be reached is unreachable storage whatever GLib's error says. Past `deadline`, or
// once the service leaves the bus, answers unreachable storage and cancels the work.
SecretReply call_secret_service(SecretWork work, std::chrono::milliseconds deadline);

}  // namespace corvane_desktop::tokens
