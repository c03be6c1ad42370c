#pragma once
// JSON request bodies of the population endpoints.
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string_view>

#include "app/result.hpp"
#include "router.hpp"

namespace corvane_standins::bridge {

// 400 with code "VALIDATION_ERROR".
Reply validation_error(std::string_view message);

// The body as a JSON object, or the VALIDATION_ERROR answer. A body of only white space counts
// as {} when `empty_is_object`.
corvane_desktop::Expected<nlohmann::json, Reply> object_body(const httplib::Request& request,
                                                             bool empty_is_object = false);

}  // namespace corvane_standins::bridge
