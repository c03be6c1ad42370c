/*
 * Decides which addresses the web view may load, either by an exact origin prefix or by a short
 * list of in-page schemes.
 */
#include "webview/navigation.hpp"

namespace corvane_desktop::webview {

bool is_own_page(std::string_view uri, std::string_view origin) {
  return uri.size() > origin.size() && uri.substr(0, origin.size()) == origin &&
         uri[origin.size()] == '/';
}

Verdict decide_navigation(Request request, std::optional<std::string_view> uri,
                          std::string_view origin) {
  if (!uri) return Verdict::Refuse;
  // New windows are never opened; links that need one go through `open_external_url`.
  if (request == Request::NewWindow) return Verdict::Refuse;
  if (is_own_page(*uri, origin)) return Verdict::Allow;
  // These prefix matches are case-sensitive.
  for (std::string_view in_page : {"about:", "blob:", "data:"})
    if (uri->starts_with(in_page)) return Verdict::Allow;
  return Verdict::Refuse;
}

}  // namespace corvane_desktop::webview
