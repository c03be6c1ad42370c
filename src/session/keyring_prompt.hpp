#pragma once
// `keyring-prompt`: tells the page, with {"waiting": true or false}, whether a call to the
// credential store waits for the keyring's unlock prompt, so that a session check that waits can
// say why.
#include "app/app_handle.hpp"

namespace corvane_desktop::session {

inline constexpr std::string_view kKeyringPromptEvent = "keyring-prompt";

// From now on, each prompt notice of the token store goes to the page as the event. Holds the
// application weakly.
void announce_keyring_prompts(const AppHandlePtr& app);

}  // namespace corvane_desktop::session
