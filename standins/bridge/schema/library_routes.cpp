/*
 * Lists the built-in library and makes a named entry the current schema, taking the name from the
 * percent-encoded path segment.
 */
#include "schema/library_routes.hpp"

#include "core/text_quote.hpp"
#include "population/population_file.hpp"
#include "routes/request_body.hpp"

namespace corvane_standins::bridge {
namespace {

Reply use_library_schema(const Call& call, const Library& library, PopulationState& state) {
  // The body may be empty, but if present it must be a JSON object.
  const auto body = object_body(call.request, /*empty_is_object=*/true);
  if (!body) return body.error();
  const std::string segment = call.groups[1].str();
  // A segment that does not decode gives nullopt and no entry, and the 404 message then quotes the
  // raw segment.
  const auto name = percent_decode(segment);
  const LibraryEntry* entry = name ? find_library_schema(library, *name) : nullptr;
  if (entry == nullptr) {
    return error_reply(404, "NOT_FOUND",
                       "No library schema named " + quote_text(name.value_or(segment)));
  }
  // The schema, its source name and the stored copy change together under the lock.
  std::lock_guard lock(state.mutex);
  state.schema = entry->schema;
  state.source = entry->name;
  keep_schema(state);
  return ok_reply(schema_json(entry->schema));
}

}  // namespace

void add_library_routes(Routes& routes, const Library& library, PopulationState& state) {
  routes.add("GET", "/api/corvane/library",
             [&library](const Call&) { return ok_reply(library_json(library)); });
  routes.add("POST", "/api/corvane/library/([^/]+)/use", [&library, &state](const Call& call) {
    return use_library_schema(call, library, state);
  });
}

}  // namespace corvane_standins::bridge
