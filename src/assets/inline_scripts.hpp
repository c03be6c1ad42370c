#pragma once
// Finds the inline scripts of an HTML page, whose hashes the content security policy must list.
// Header-only and standard-library-only: the build-time embedder includes it as well.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace corvane_desktop::assets {

namespace inline_scripts_detail {

inline bool is_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

inline bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

inline std::string lowered(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = lower(c);
  return out;
}

// Position of the end tag "</name" (followed by a space, "/" or ">") at or after `from`.
inline std::size_t find_end_tag(std::string_view html, std::string_view name, std::size_t from) {
  for (std::size_t i = html.find("</", from); i != std::string_view::npos;
       i = html.find("</", i + 1)) {
    const std::size_t after = i + 2 + name.size();
    if (after > html.size()) return std::string_view::npos;
    if (lowered(html.substr(i + 2, name.size())) != name) continue;
    if (after == html.size() || is_space(html[after]) || html[after] == '/' || html[after] == '>') {
      return i;
    }
  }
  return std::string_view::npos;
}

struct StartTag {
  std::string name;  // lower case
  bool has_src = false;
  std::size_t end = 0;  // just past the closing ">", or the document's end
};

// Reads the start tag whose "<" is at `at`, attributes included (quoted values may hold ">").
inline StartTag read_start_tag(std::string_view html, std::size_t at) {
  StartTag tag;
  std::size_t i = at + 1;
  while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>') ++i;
  tag.name = lowered(html.substr(at + 1, i - at - 1));
  while (i < html.size()) {
    while (i < html.size() && (is_space(html[i]) || html[i] == '/')) ++i;
    if (i >= html.size()) break;
    if (html[i] == '>') {
      tag.end = i + 1;
      return tag;
    }
    const std::size_t name_start = i++;  // a first "=" belongs to the name
    while (i < html.size() && !is_space(html[i]) && html[i] != '/' && html[i] != '>' &&
           html[i] != '=') {
      ++i;
    }
    if (lowered(html.substr(name_start, i - name_start)) == "src") tag.has_src = true;
    std::size_t j = i;
    while (j < html.size() && is_space(html[j])) ++j;
    if (j >= html.size() || html[j] != '=') continue;
    i = j + 1;
    while (i < html.size() && is_space(html[i])) ++i;
    if (i < html.size() && (html[i] == '"' || html[i] == '\'')) {
      const std::size_t close = html.find(html[i], i + 1);
      i = close == std::string_view::npos ? html.size() : close + 1;
    } else {
      while (i < html.size() && !is_space(html[i]) && html[i] != '>') ++i;
    }
  }
  tag.end = html.size();
  return tag;
}

// The page's text as the browser sees it: CR LF and lone CR become LF before parsing.
inline std::string normalize_newlines(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// Elements whose content is text up to their own end tag (scripting enabled).
inline constexpr std::array<std::string_view, 8> kRawTextElements = {
    "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "noscript"};

}  // namespace inline_scripts_detail

// The texts of the page's script elements without a "src" attribute, in document order.
inline std::vector<std::string> inline_script_texts(std::string_view html) {
  namespace d = inline_scripts_detail;
  std::vector<std::string> scripts;
  std::size_t i = 0;
  while ((i = html.find('<', i)) != std::string_view::npos) {
    const std::string_view rest = html.substr(i);
    if (rest.starts_with("<!--")) {
      const std::size_t close = html.find("-->", i + 2);
      i = close == std::string_view::npos ? html.size() : close + 3;
    } else if (rest.starts_with("<!") || rest.starts_with("<?") ||
               (rest.starts_with("</") && rest.size() > 2 && d::is_alpha(rest[2]))) {
      const std::size_t close = html.find('>', i);
      i = close == std::string_view::npos ? html.size() : close + 1;
    } else if (rest.size() > 1 && d::is_alpha(rest[1])) {
      const d::StartTag tag = d::read_start_tag(html, i);
      i = tag.end;
      bool raw_text = tag.name == "script";
      for (std::string_view name : d::kRawTextElements) raw_text = raw_text || tag.name == name;
      if (!raw_text) continue;
      const std::size_t end = d::find_end_tag(html, tag.name, tag.end);
      const std::size_t content_end = end == std::string_view::npos ? html.size() : end;
      if (tag.name == "script" && !tag.has_src) {
        scripts.push_back(d::normalize_newlines(html.substr(tag.end, content_end - tag.end)));
      }
      i = content_end;
    } else {
      ++i;
    }
  }
  return scripts;
}

}  // namespace corvane_desktop::assets
