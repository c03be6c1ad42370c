/*
 * Answers page-script questions about the operating system. register_os_commands fills the plugin
 * table: most handlers resolve fixed text, two read uname, and the locale handler reads the
 * environment through current_locale and bcp47_from_posix_locale.
 */
#include "shell/os_info.hpp"

#include <sys/utsname.h>

#include <cstdlib>

namespace corvane_desktop::shell {

std::optional<std::string> bcp47_from_posix_locale(std::string_view locale) {
  // language[_territory][.codeset][@modifier]
  locale = locale.substr(0, locale.find_first_of(".@"));
  if (locale.empty() || locale == "C" || locale == "POSIX") return std::nullopt;
  std::string tag(locale);
  for (char& c : tag) {
    if (c == '_') c = '-';
  }
  return tag;
}

std::optional<std::string> current_locale() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* value = std::getenv(name);
    // The first non-empty variable decides even when it converts to nullopt, so LC_ALL=C gives
    // nullopt without LANG being consulted.
    if (value != nullptr && *value != '\0') return bcp47_from_posix_locale(value);
  }
  return std::nullopt;
}

void register_os_commands(webview::PluginTable& table) {
  auto constant = [](const char* value) {
    return [value](webview::PluginCall& call) { call.reply.resolve(value); };
  };
  auto from_uname = [](bool machine) {
    return [machine](webview::PluginCall& call) {
      utsname name{};
      // A failing uname rejects the call instead of resolving empty text.
      if (uname(&name) != 0) return call.reply.reject("cannot read the system name");
      call.reply.resolve(std::string(machine ? name.machine : name.release));
    };
  };
  table["plugin:os|arch"] = from_uname(/*machine=*/true);
  table["plugin:os|version"] = from_uname(/*machine=*/false);
  table["plugin:os|exe_extension"] = constant("");
  table["plugin:os|family"] = constant("unix");
  table["plugin:os|os_type"] = constant("linux");
  table["plugin:os|platform"] = constant("linux");
  table["plugin:os|locale"] = [](webview::PluginCall& call) {
    auto locale = current_locale();
    call.reply.resolve(locale ? nlohmann::ordered_json(*locale) : nlohmann::ordered_json());
  };
}

}  // namespace corvane_desktop::shell
