/*
 * Forwards the token store's unlock-prompt notices to the page as an event.
 */
#include "session/keyring_prompt.hpp"

#include <memory>

#include "tokens/token_store.hpp"

namespace corvane_desktop::session {

void announce_keyring_prompts(const AppHandlePtr& app) {
  tokens::set_unlock_prompt_listener([weak = std::weak_ptr<AppHandle>(app)](bool waiting) {
    // Once the application is gone, notices are dropped without a word.
    if (const auto held = weak.lock()) {
      held->emit(kKeyringPromptEvent, nlohmann::ordered_json{{"waiting", waiting}});
    }
  });
}

}  // namespace corvane_desktop::session
