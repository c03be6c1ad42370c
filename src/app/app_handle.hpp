#pragma once
// What host code (commands, tasks) may ask of the running application. Implemented by the
// window shell; every member is safe to call from any thread.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/state_registry.hpp"

namespace corvane_desktop {

class AppHandle {
 public:
  virtual ~AppHandle() = default;
  // Sends an event to every web view.
  virtual void emit(std::string_view event, const nlohmann::ordered_json& payload) = 0;
  // Shows the window with this label and gives it the input focus; failures are ignored.
  virtual void show_and_focus(std::string_view label) = 0;
  // Runs `work` on the main thread.
  virtual void dispatch(std::function<void()> work) = 0;
  // Runs `ended` on the main thread once the child process `pid` has ended, without reaping it
  // (its owner does). Nothing happens where it cannot be watched.
  virtual void watch_child_exit(pid_t /*pid*/, std::function<void()> /*ended*/) {}
  virtual StateRegistry& states() = 0;
};

using AppHandlePtr = std::shared_ptr<AppHandle>;

}  // namespace corvane_desktop
