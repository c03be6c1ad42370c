#pragma once
// Schemas for the population tests (a sample library entry by name, or DDL parsed and
// classified), generation requests and a population counted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "ddl/ddl_parser.hpp"
#include "population/population_generator.hpp"
#include "schema/sample_library.hpp"
#include "schema/schema_model.hpp"
#include "schema/table_classifier.hpp"

namespace corvane_standins::bridge::test_support {

inline Schema library_schema(const std::string& name) {
  auto library = build_library(library_sources());
  EXPECT_TRUE(library.ok());
  const LibraryEntry* entry = library.ok() ? find_library_schema(library.value(), name) : nullptr;
  EXPECT_NE(entry, nullptr) << name;
  return entry != nullptr ? entry->schema : Schema{};
}

// The text of a DDL file of tests/fixtures/ddl ("public/omop-cdm-5.4-postgresql.sql").
inline std::string ddl_fixture(const std::string& name) {
  std::ifstream file(std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" /
                     "ddl" / name);
  EXPECT_TRUE(file) << name;
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// `ddl` read as PostgreSQL, with its tables classified.
inline Schema schema_of(const std::string& ddl) {
  auto parsed = parse_ddl(ddl, Provider::Postgres);
  EXPECT_TRUE(parsed.ok());
  if (!parsed.ok()) return {};
  Schema schema = parsed.value().schema;
  classify_tables(schema);
  return schema;
}

inline GenerationSpec spec_of(std::size_t count, std::uint64_t seed = 42) {
  GenerationSpec spec;
  spec.count = count;
  spec.seed = seed;
  return spec;
}

inline PopulationSummary summarise(const Schema& schema, const GenerationSpec& spec) {
  auto summary = generate_population(schema, spec, nullptr);
  EXPECT_TRUE(summary.ok()) << summary.error().message;
  return summary.ok() ? summary.value() : PopulationSummary{};
}

}  // namespace corvane_standins::bridge::test_support
