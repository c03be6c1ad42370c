#pragma once
// The host's command dispatcher: the host commands by name, their arguments, injected
// states and the thread they run on.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "app/app_handle.hpp"
#include "app/invocation.hpp"
#include "errors/result.hpp"

namespace corvane_desktop::commands {

// Called on the main thread for every invocation from page script. Answers it (or starts the
// task that will) and returns true for a host command; returns false, leaving the reply
// untouched, for every other name.
bool invoke_handler(const AppHandlePtr& app, Invocation& invocation);

// The string argument `key`; missing, null or not a string is an argument error:
// "invalid args `{key}` for command `{command}`: {reason}".
Result<std::string> string_arg(const nlohmann::json& args, std::string_view command,
                               std::string_view key);
// The same, but missing or null is absent.
Result<std::optional<std::string>> optional_string_arg(const nlohmann::json& args,
                                                       std::string_view command,
                                                       std::string_view key);

}  // namespace corvane_desktop::commands
