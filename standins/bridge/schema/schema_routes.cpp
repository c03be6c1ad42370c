/*
 * Serves the current schema and replaces it with one read from an uploaded CREATE TABLE script.
 * state.schema is read and written only under state.mutex. An upload validates the body, then
 * parses and classifies the DDL and builds its JSON before it takes the lock. Holding the lock, it
 * stores the schema, marks the source "uploaded" and calls keep_schema.
 */
#include "schema/schema_routes.hpp"

#include <algorithm>
#include <cctype>

#include "ddl/ddl_parser.hpp"
#include "population/population_file.hpp"
#include "routes/request_body.hpp"
#include "schema/provider.hpp"
#include "schema/table_classifier.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr std::size_t kMaxDdlBytes = 1024 * 1024;

// Answers 404 until some route has stored a schema.
Reply current_schema(PopulationState& state) {
  std::lock_guard lock(state.mutex);
  if (!state.schema) {
    return error_reply(404, "NOT_FOUND",
                       "No schema is loaded yet: use a library schema, upload DDL or connect a "
                       "database first");
  }
  return ok_reply(schema_json(*state.schema));
}

Reply upload_ddl(const Call& call, PopulationState& state) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  const nlohmann::json& json = body.value();
  const auto ddl = json.find("ddl");
  if (ddl == json.end() || !ddl->is_string()) return validation_error("ddl must be a string");
  // Postgres is the default when provider is absent. A non-string or unknown name leaves it empty,
  // and the request is rejected below.
  std::optional<Provider> provider = Provider::Postgres;
  if (const auto given = json.find("provider"); given != json.end()) {
    provider =
        given->is_string() ? provider_named(given->get_ref<const std::string&>()) : std::nullopt;
  }
  if (!provider) {
    return validation_error(
        "provider must be one of \"postgres\", \"sqlserver\", \"mysql\", \"sqlite\"");
  }
  const std::string& text = ddl->get_ref<const std::string&>();
  if (text.size() > kMaxDdlBytes) return validation_error("DDL is larger than 1 MiB");
  // Also catches an empty string, since all_of holds on an empty range.
  if (std::all_of(text.begin(), text.end(),
                  [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; })) {
    return validation_error("ddl must not be empty");
  }

  auto parsed = parse_ddl(text, *provider);
  if (!parsed) {
    return error_reply(400, "DDL_PARSE_ERROR", "Could not read the DDL: " + parsed.error().message);
  }
  DdlResult& result = parsed.value();
  classify_tables(result.schema);
  // The JSON is built before result.schema is moved into the state below; after the move it would
  // read a moved-from schema.
  nlohmann::json data = {{"schema", schema_json(result.schema)}};
  if (!result.warnings.empty()) data["warnings"] = result.warnings;
  std::lock_guard lock(state.mutex);
  state.schema = std::move(result.schema);
  state.source = "uploaded";
  keep_schema(state);
  return ok_reply(std::move(data));
}

}  // namespace

void add_schema_routes(Routes& routes, PopulationState& state) {
  routes.add("GET", "/api/corvane/schema", [&state](const Call&) { return current_schema(state); });
  routes.add("POST", "/api/corvane/schema/upload",
             [&state](const Call& call) { return upload_ddl(call, state); });
}

}  // namespace corvane_standins::bridge
