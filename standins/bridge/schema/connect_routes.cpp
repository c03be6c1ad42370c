/*
 * Answers a connect request by checking the provider name and the form of the connection string.
 * It then puts the library's "clinic-demo" schema in the shared state as the current schema and
 * stores it.
 */
#include "schema/connect_routes.hpp"

#include "population/population_file.hpp"
#include "routes/request_body.hpp"
#include "schema/connection_string.hpp"
#include "schema/provider.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr const char* kStandInSchema = "clinic-demo";

Reply connect(const Call& call, const Library& library, PopulationState& state) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  const nlohmann::json& json = body.value();
  const auto provider_value = json.find("provider");
  // A missing or non-string provider counts as an unknown name, so all three cases get the same
  // message.
  const std::optional<Provider> provider =
      provider_value != json.end() && provider_value->is_string()
          ? provider_named(provider_value->get_ref<const std::string&>())
          : std::nullopt;
  if (!provider) {
    return validation_error(
        "provider must be one of \"postgres\", \"sqlserver\", \"mysql\", \"sqlite\"");
  }
  const auto text = json.find("connectionString");
  if (text == json.end() || !text->is_string() || text->get_ref<const std::string&>().empty()) {
    return validation_error("connectionString must be a non-empty string");
  }
  if (!connection_string_well_formed(text->get_ref<const std::string&>(), *provider)) {
    // The help text is built from the provider alone, so the rejected string is never echoed back.
    return error_reply(400, "INVALID_CONNECTION_STRING", connection_string_help(*provider));
  }
  const LibraryEntry* sample = find_library_schema(library, kStandInSchema);
  // A missing sample schema is not the client's fault, so it gives a 500.
  if (sample == nullptr) return error_reply(500, "INTERNAL_ERROR", "The sample schema is missing");

  // The answer comes from the sample and is built before the lock is taken.
  nlohmann::json data = schema_json(sample->schema);
  data["warnings"] = {"No database was contacted: the sample schema \"" + sample->display_name +
                      "\" stands in for the database's schema."};
  // The schema, source, table names and the stored copy all change under one lock, so other routes
  // never see a half-switched state.
  std::lock_guard lock(state.mutex);
  state.schema = sample->schema;
  state.source = "connected";
  state.connected_tables.clear();
  for (const auto& table : sample->schema.tables) state.connected_tables.push_back(table.name);
  keep_schema(state);
  return ok_reply(std::move(data));
}

}  // namespace

void add_connect_routes(Routes& routes, const Library& library, PopulationState& state) {
  routes.add("POST", "/api/corvane/connect",
             [&library, &state](const Call& call) { return connect(call, library, state); });
}

}  // namespace corvane_standins::bridge
