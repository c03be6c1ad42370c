// The stand-in Bridge's DDL reader on arbitrary bytes, for every provider: it answers a schema
// or a UTF-8 error with its place, never crashes, and a schema it answers holds no table or
// column without a name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "ddl/ddl_parser.hpp"
#include "schema/table_classifier.hpp"
#include "utf8_check.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace corvane_standins::bridge;
  if (size == 0) return 0;
  // The first byte picks the provider; the rest is the script.
  constexpr Provider kProviders[] = {Provider::Postgres, Provider::SqlServer, Provider::MySql,
                                     Provider::Sqlite};
  const Provider provider = kProviders[data[0] % 4];
  const std::string_view script(reinterpret_cast<const char*>(data) + 1, size - 1);
  auto parsed = parse_ddl(script, provider);
  if (!parsed.ok()) {
    // A refusal names its place as "Line L, column C: ..." or names none at all.
    const DdlError& error = parsed.error();
    if (error.message.empty() || (error.line > 0) != (error.column > 0)) std::abort();
    const std::string place =
        "Line " + std::to_string(error.line) + ", column " + std::to_string(error.column) + ": ";
    if (error.line > 0 && error.message.rfind(place, 0) != 0) std::abort();
    corvane_fuzz::require_utf8("DDL reader", error.message);
    return 0;
  }
  Schema& schema = parsed.value().schema;
  if (schema.tables.empty()) std::abort();
  for (const auto& table : schema.tables) {
    if (table.name.empty()) std::abort();
    for (const auto& column : table.columns) {
      if (column.name.empty()) std::abort();
    }
  }
  classify_tables(schema);
  for (const auto& table : schema.tables) {
    if (!(table.confidence >= 0.0 && table.confidence <= 1.0)) std::abort();
  }
  (void)schema_json(schema).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  return 0;
}
