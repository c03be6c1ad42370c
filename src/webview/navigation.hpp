#pragma once
// Where the web view may go: its own page stays in the view, a few in-page schemes may be
// navigated to, everything else is refused. No GTK types: the shell's policy hook only hands
// the request over and applies the verdict.
#include <optional>
#include <string_view>

namespace corvane_desktop::webview {

// Whether `uri` is a page of `origin` (e.g. "corvane://localhost").
bool is_own_page(std::string_view uri, std::string_view origin);

enum class Request { Navigation, NewWindow };
enum class Verdict { Allow, Refuse };

// `uri` is the requested address (nullopt when the request has none).
Verdict decide_navigation(Request request, std::optional<std::string_view> uri,
                          std::string_view origin);

}  // namespace corvane_desktop::webview
