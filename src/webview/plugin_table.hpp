#pragma once
// Plugin commands ("plugin:<facility>|<command>") answered inside the shell. The permission
// check has already passed when a handler runs; handlers run on the main thread. A handler
// that needs the calling window gets it from the shell, which registered it.
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/invocation.hpp"

namespace corvane_desktop::webview {

struct PluginCall {
  nlohmann::json args;  // the invocation's argument object
  Reply reply;
};

using PluginHandler = std::function<void(PluginCall&)>;
// Keyed by the full identifier, e.g. "plugin:store|get".
using PluginTable = std::map<std::string, PluginHandler, std::less<>>;

}  // namespace corvane_desktop::webview
