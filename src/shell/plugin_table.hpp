#pragma once
// Plugin commands ("plugin:<facility>|<command>") answered inside the shell. The permission
// check has already passed when a handler runs; handlers run on the main thread.
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <string>

#include "app/invocation.hpp"

namespace corvane_desktop::shell {

struct PluginCall {
  nlohmann::json args;  // the invocation's argument object
  Reply reply;
  GtkWindow* window = nullptr;  // the calling window
};

using PluginHandler = std::function<void(PluginCall&)>;
// Keyed by the full identifier, e.g. "plugin:store|get".
using PluginTable = std::map<std::string, PluginHandler, std::less<>>;

}  // namespace corvane_desktop::shell
