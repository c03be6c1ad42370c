/*
 * Turns the built-in DDL sources into library entries at start-up, parsing each as PostgreSQL and
 * then classifying its tables. Also gives the JSON listing and the lookup by name that the library
 * routes use.
 */
#include "schema/sample_library.hpp"

#include "ddl/ddl_parser.hpp"
#include "schema/table_classifier.hpp"

namespace corvane_standins::bridge {

Expected<Library> build_library(std::span<const LibrarySource> sources) {
  Library library;
  for (const auto& source : sources) {
    const std::string label = "library schema " + std::string(source.name) + ": ";
    auto parsed = parse_ddl(source.ddl, Provider::Postgres);
    // The label puts the source name before the parser's message, as in "library schema
    // clinic-demo: ...".
    if (!parsed) return Error{label + parsed.error().message};
    // Any parser warning fails the whole build and the first warning becomes the message, so every
    // library schema must parse without warnings.
    if (!parsed.value().warnings.empty()) {
      return Error{label + parsed.value().warnings.front()};
    }
    LibraryEntry entry{std::string(source.name),        std::string(source.display_name),
                       std::string(source.description), std::string(source.category),
                       std::string(source.version),     {},
                       std::move(parsed.value().schema)};
    for (const auto tag : source.tags) entry.tags.emplace_back(tag);
    // Classification runs on the entry's own schema before the entry joins the library.
    classify_tables(entry.schema);
    library.push_back(std::move(entry));
  }
  return library;
}

nlohmann::json library_json(const Library& library) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& entry : library) {
    list.push_back({{"name", entry.name},
                    {"displayName", entry.display_name},
                    {"description", entry.description},
                    {"category", entry.category},
                    {"tableCount", entry.schema.tables.size()},
                    {"relationshipCount", entry.schema.relationships.size()},
                    {"version", entry.version},
                    {"tags", entry.tags}});
  }
  return list;
}

const LibraryEntry* find_library_schema(const Library& library, std::string_view name) {
  for (const auto& entry : library) {
    // Names are matched exactly, and the first entry with that name wins.
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

}  // namespace corvane_standins::bridge
