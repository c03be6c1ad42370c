/*
 * Builds the 400 VALIDATION_ERROR reply and reads a request body as a JSON object. A blank body
 * becomes {} only when allowed; otherwise it fails to parse. A parse error and a non-object value
 * such as [] or 5 both get the same validation reply.
 */
#include "request_body.hpp"

#include <algorithm>
#include <cctype>

namespace corvane_standins::bridge {

Reply validation_error(std::string_view message) {
  return error_reply(400, "VALIDATION_ERROR", message);
}

corvane_desktop::Expected<nlohmann::json, Reply> object_body(const httplib::Request& request,
                                                             bool empty_is_object) {
  const std::string& body = request.body;
  const bool blank = std::all_of(body.begin(), body.end(), [](char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
  });
  if (blank && empty_is_object) return nlohmann::json::object();
  try {
    nlohmann::json value = nlohmann::json::parse(body);
    if (value.is_object()) return value;
  } catch (const nlohmann::json::exception&) {
  }
  return validation_error("Request body must be a JSON object");
}

}  // namespace corvane_standins::bridge
