#pragma once
// FHIR JSON written straight as text: strings, objects closed when they go out of scope, codings,
// references and bundle entries.
#include <cstdio>
#include <string>
#include <string_view>

namespace corvane_standins::bridge::fhir_json {

inline void append_string(std::string& out, std::string_view text) {
  out += '"';
  std::size_t plain = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte != '"' && byte != '\\') continue;
    out.append(text, plain, i - plain);
    plain = i + 1;
    if (byte >= 0x20) {
      out += '\\';
      out += static_cast<char>(byte);
      continue;
    }
    char escaped[8];
    std::snprintf(escaped, sizeof(escaped), "\\u%04x", byte);
    out += escaped;
  }
  out.append(text, plain);
  out += '"';
}

// One JSON object, written member by member and closed when it goes out of scope.
class Object {
 public:
  explicit Object(std::string& out) : out_(out) { out_ += '{'; }
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object() { out_ += '}'; }

  Object& text(std::string_view name, std::string_view value) {
    append_string(key(name), value);
    return *this;
  }
  // A number, an array or an object as JSON text.
  Object& raw(std::string_view name, std::string_view json) {
    key(name) += json;
    return *this;
  }
  // The member's name; the caller writes its value.
  std::string& key(std::string_view name) {
    if (!first_) out_ += ',';
    first_ = false;
    append_string(out_, name);
    out_ += ':';
    return out_;
  }

 private:
  std::string& out_;
  bool first_ = true;
};

inline void concept_of(std::string& out, std::string_view system, std::string_view code,
                       std::string_view display) {
  Object concept_json(out);
  concept_json.key("coding") += '[';
  {
    Object coding(out);
    coding.text("system", system).text("code", code);
    if (!display.empty()) coding.text("display", display);
  }
  out += ']';
  if (!display.empty()) concept_json.text("text", display);
}

inline void reference(std::string& out, std::string_view id) {
  Object json(out);
  json.text("reference", "urn:uuid:" + std::string(id));
}

// {"fullUrl": ..., "resource": {"resourceType": ..., "id": ..., ...}}: `body` adds the rest.
template <class Body>
void entry(std::string& out, bool& first, const std::string& id, std::string_view type, Body body) {
  out += first ? "\n" : ",\n";
  first = false;
  Object json(out);
  json.text("fullUrl", "urn:uuid:" + id);
  Object resource(json.key("resource"));
  resource.text("resourceType", type).text("id", id);
  body(resource);
}

}  // namespace corvane_standins::bridge::fhir_json
