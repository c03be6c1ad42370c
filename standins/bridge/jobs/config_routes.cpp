/*
 * Routes for named saved configurations and for recipes built from one. `read_saved_config` checks
 * a request body field by field; `export_recipe` uses it for the nested configuration too.
 * `saved_config_json` writes a configuration back, so saved and exported configurations are
 * answered in the same shape they were sent. All handlers read and change the shared
 * `PopulationState` only under its mutex, and `save_config` calls `keep_configs` after each
 * change.
 */
#include "jobs/config_routes.hpp"

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <utility>

#include "core/text_quote.hpp"
#include "jobs/request_fields.hpp"
#include "population/population_file.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

constexpr std::size_t kMaxNameLength = 100;

}  // namespace

// The order of the checks decides which error answers: name first, then schemaRef, the generation
// choices and profileRef.
Expected<SavedConfig, Reply> read_saved_config(const nlohmann::json& body) {
  SavedConfig config;
  const auto name_value = body.find("name");
  // A missing name, a non-string name and a name that `trimmed_name` refuses all give the same
  // message.
  const auto name = name_value != body.end() && name_value->is_string()
                        ? trimmed_name(name_value->get_ref<const std::string&>(), kMaxNameLength)
                        : std::nullopt;
  if (!name)
    return validation_error("name must be 1 to 100 characters, without control characters");
  config.name = *name;
  const auto schema_ref = optional_text(body, "schemaRef");
  if (!schema_ref) return schema_ref.error();
  // A missing schemaRef is stored as "" and so is always written back, while profileRef stays
  // optional and is left out of the answer when absent.
  config.schema_ref = schema_ref.value().value_or("");
  auto choices = read_generation_choices(body);
  if (!choices) return choices.error();
  config.choices = std::move(choices.value());
  auto profile_ref = optional_text(body, "profileRef");
  if (!profile_ref) return profile_ref.error();
  config.profile_ref = std::move(profile_ref.value());
  return config;
}

nlohmann::ordered_json saved_config_json(const SavedConfig& config) {
  nlohmann::ordered_json out;
  out["name"] = config.name;
  out["schemaRef"] = config.schema_ref;
  add_choices_json(out, config.choices);
  if (config.profile_ref) out["profileRef"] = *config.profile_ref;
  return out;
}

namespace {

nlohmann::ordered_json recipe_json(const Recipe& recipe) {
  nlohmann::ordered_json out;
  out["recipeId"] = recipe.id;
  out["title"] = recipe.title;
  out["corvanePopulationConfig"] = saved_config_json(recipe.config);
  return out;
}

// The body is parsed and checked before the lock is taken, so a bad request never waits on the
// state.
Reply save_config(const Call& call, PopulationState& state) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  auto config = read_saved_config(body.value());
  if (!config) return config.error();
  std::lock_guard lock(state.mutex);
  // Names are compared exactly. Saving a name again replaces that configuration in its place, so
  // the list keeps the order in which names were first saved.
  const auto same = std::find_if(
      state.configs.begin(), state.configs.end(),
      [&config](const SavedConfig& saved) { return saved.name == config.value().name; });
  if (same != state.configs.end()) {
    *same = std::move(config.value());
  } else {
    state.configs.push_back(std::move(config.value()));
  }
  keep_configs(state);
  return ok_reply();
}

Reply list_configs(PopulationState& state) {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  std::lock_guard lock(state.mutex);
  for (const auto& config : state.configs) list.push_back(saved_config_json(config));
  return ordered_reply(std::move(list));
}

Reply get_config(const Call& call, PopulationState& state) {
  // The segment matched by "([^/]+)" is percent-decoded, e.g. "my%20config" becomes "my config". A
  // segment that fails to decode matches nothing, and the 404 quotes it raw.
  const std::string segment = call.groups[1].str();
  const auto name = percent_decode(segment);
  std::lock_guard lock(state.mutex);
  for (const auto& config : state.configs) {
    if (name && config.name == *name) return ordered_reply(saved_config_json(config));
  }
  return error_reply(404, "NOT_FOUND",
                     "No saved configuration named " + quote_text(name.value_or(segment)));
}

// The number keeps ids distinct; the suffix is the low 24 bits of a fresh `random_device` draw, as
// six hex digits.
std::string new_recipe_id(std::size_t number) {
  std::random_device random;
  char suffix[8];
  std::snprintf(suffix, sizeof(suffix), "%06x", static_cast<unsigned>(random() & 0xffffff));
  return "recipe-" + std::to_string(number) + "-" + suffix;
}

Reply export_recipe(const Call& call, PopulationState& state, int port) {
  const auto body = object_body(call.request);
  if (!body) return body.error();
  const auto given = body.value().find("corvanePopulationConfig");
  if (given == body.value().end() || !given->is_object()) {
    return validation_error("corvanePopulationConfig must be a saved configuration");
  }
  auto config = read_saved_config(*given);
  if (!config) return config.error();
  const auto title_value = body.value().find("title");
  const auto title = title_value != body.value().end() && title_value->is_string()
                         ? trimmed_name(title_value->get_ref<const std::string&>(), kMaxNameLength)
                         : std::nullopt;
  if (!title) {
    return validation_error("title must be 1 to 100 characters, without control characters");
  }
  std::lock_guard lock(state.mutex);
  // The number is the current recipe count plus one; nothing here removes recipes, so ids are
  // numbered 1, 2, 3 and so on.
  Recipe recipe{new_recipe_id(state.recipes.size() + 1), *title, std::move(config.value())};
  nlohmann::ordered_json data;
  // The link points at the GET "/api/recipe/..." route added below, on this server's own port.
  data["link"] = "http://localhost:" + std::to_string(port) + "/api/recipe/" + recipe.id;
  data["recipeId"] = recipe.id;
  state.recipes.push_back(std::move(recipe));
  return ordered_reply(std::move(data));
}

Reply get_recipe(const Call& call, PopulationState& state) {
  // Recipe ids are compared as they appear in the path, without percent-decoding, unlike
  // configuration names.
  const std::string id = call.groups[1].str();
  std::lock_guard lock(state.mutex);
  for (const auto& recipe : state.recipes) {
    if (recipe.id == id) return ordered_reply(recipe_json(recipe));
  }
  return error_reply(404, "NOT_FOUND", "No recipe " + quote_text(id));
}

}  // namespace

void add_config_routes(Routes& routes, PopulationState& state, int port) {
  routes.add("POST", "/api/corvane/config",
             [&state](const Call& call) { return save_config(call, state); });
  routes.add("GET", "/api/corvane/config", [&state](const Call&) { return list_configs(state); });
  routes.add("GET", "/api/corvane/config/([^/]+)",
             [&state](const Call& call) { return get_config(call, state); });
  routes.add("POST", "/api/recipe/export",
             [&state, port](const Call& call) { return export_recipe(call, state, port); });
  routes.add("GET", "/api/recipe/([^/]+)",
             [&state](const Call& call) { return get_recipe(call, state); });
}

}  // namespace corvane_standins::bridge
