/*
 * Turns the in-memory schema into the JSON the front end reads and into a Mermaid erDiagram, and
 * builds dotted qualified names and length-limited sequence names. schema_json embeds the text
 * from mermaid_diagram, so both views come from the same Schema. The diagram helpers rewrite
 * names, types and labels character by character into forms the diagram syntax accepts, and
 * clipped keeps byte truncation from splitting a UTF-8 character.
 */
#include "schema/schema_model.hpp"

#include <cctype>
#include <cmath>
#include <string_view>

namespace corvane_standins::bridge {
namespace {

// The foreign-key target fields are added only when foreign_key is set, so other columns carry no
// referencedTable key. referencedColumn may still be an empty string.
nlohmann::json column_json(const Column& column) {
  nlohmann::json json = {{"name", column.name},
                         {"dataType", column.data_type},
                         {"isPrimaryKey", column.primary_key},
                         {"isForeignKey", column.foreign_key},
                         {"nullable", column.nullable}};
  if (column.foreign_key) {
    json["referencedTable"] = column.referenced_table;
    json["referencedColumn"] = column.referenced_column;
  }
  return json;
}

bool is_ascii_alnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }
bool is_ascii_alpha(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }

// Letters, digits, "_" and "-"; anything else becomes "_", and a name that does not begin with
// a letter or "_" gets a leading "_".
std::string mermaid_name(std::string_view text) {
  std::string name;
  for (const char c : text) name += is_ascii_alnum(c) || c == '-' ? c : '_';
  // Example: "2nd table" becomes "2nd_table" and then "_2nd_table"; an empty name becomes "_".
  if (name.empty() || !(is_ascii_alpha(name[0]) || name[0] == '_')) name.insert(0, "_");
  return name;
}

// Types may keep their parentheses and brackets; commas and blanks become "_" and "-".
std::string mermaid_type(std::string_view text) {
  std::string type;
  for (const char c : text) {
    if (is_ascii_alnum(c) || c == '_' || c == '-' || c == '(' || c == ')' || c == '[' || c == ']') {
      type += c;
    } else if (c == ',') {
      type += '-';
    } else {
      type += '_';
    }
  }
  if (type.empty()) return "unknown";
  // Example: "NUMERIC(12,4)" becomes "NUMERIC(12-4)", "double precision" becomes
  // "double_precision", and "_int4" becomes "t__int4" because it does not start with a letter.
  if (!is_ascii_alpha(type[0])) type.insert(0, "t_");
  return type;
}

std::string mermaid_label(const std::vector<std::string>& columns) {
  std::string label;
  for (const auto& column : columns) {
    if (!label.empty()) label += ", ";
    for (const char c : column) {
      // Double quotes and control characters become "_", so the label cannot close its quoted
      // string or break the diagram line.
      label += c == '"' || static_cast<unsigned char>(c) < 0x20 ? '_' : c;
    }
  }
  return label;
}

// The first `bytes` bytes of `text`, less the part of a UTF-8 character cut through.
std::string_view clipped(std::string_view text, std::size_t bytes) {
  if (bytes >= text.size()) return text;
  while (bytes > 0 && (static_cast<unsigned char>(text[bytes]) & 0xC0) == 0x80) --bytes;
  return text.substr(0, bytes);
}

}  // namespace

std::string qualified_table_name(std::string_view schema, std::string_view local) {
  // An empty schema gives the bare local name, with no leading dot.
  if (schema.empty()) return std::string(local);
  return std::string(schema) + "." + std::string(local);
}

std::string serial_sequence_name(std::string_view table, std::string_view column) {
  constexpr std::size_t kMaxName = 63;
  constexpr std::string_view kLabel = "seq";
  const std::size_t available = kMaxName - (kLabel.size() + 2);  // two "_"
  std::size_t table_bytes = table.size();
  std::size_t column_bytes = column.size();
  // Each step takes a byte from the longer name, or from the column on a tie, until both fit the
  // 58 bytes left beside "__seq". Example: a 50-byte table and a 20-byte column sum to 70, so the
  // table drops to 38. clipped may remove a few more bytes.
  while (table_bytes + column_bytes > available) {
    if (table_bytes > column_bytes) {
      --table_bytes;
    } else {
      --column_bytes;
    }
  }
  return std::string(clipped(table, table_bytes)) + "_" +
         std::string(clipped(column, column_bytes)) + "_" + std::string(kLabel);
}

nlohmann::json schema_json(const Schema& schema) {
  nlohmann::json tables = nlohmann::json::array();
  for (const auto& table : schema.tables) {
    nlohmann::json columns = nlohmann::json::array();
    for (const auto& column : table.columns) columns.push_back(column_json(column));
    tables.push_back({{"name", table.name},
                      {"classification", table.classification},
                      {"confidence", std::round(table.confidence * 100.0) / 100.0},
                      {"columns", std::move(columns)}});
  }
  nlohmann::json relationships = nlohmann::json::array();
  for (const auto& relationship : schema.relationships) {
    // Only these three fields are sent; from_columns and optional feed the diagram alone.
    relationships.push_back({{"fromTable", relationship.from_table},
                             {"toTable", relationship.to_table},
                             {"cardinality", relationship.cardinality}});
  }
  return {{"tables", std::move(tables)},
          {"relationships", std::move(relationships)},
          {"mermaidDiagram", mermaid_diagram(schema)}};
}

std::string mermaid_diagram(const Schema& schema) {
  std::string text = "erDiagram\n";
  for (const auto& table : schema.tables) {
    text += "    " + mermaid_name(table.name);
    if (table.columns.empty()) {
      text += "\n";
      continue;
    }
    text += " {\n";
    for (const auto& column : table.columns) {
      text += "        " + mermaid_type(column.data_type) + " " + mermaid_name(column.name);
      if (column.primary_key && column.foreign_key) {
        text += " PK, FK";
      } else if (column.primary_key) {
        text += " PK";
      } else if (column.foreign_key) {
        text += " FK";
      }
      text += "\n";
    }
    text += "    }\n";
  }
  for (const auto& relationship : schema.relationships) {
    // Example: a non-optional one-to-many key from encounters to patients writes: patients ||--o{
    // encounters : "patient_id".
    const std::string to_side = relationship.optional ? "|o" : "||";
    const std::string from_side = relationship.cardinality == "one-to-one" ? "o|" : "o{";
    text += "    " + mermaid_name(relationship.to_table) + " " + to_side + "--" + from_side + " " +
            mermaid_name(relationship.from_table) + " : \"" +
            mermaid_label(relationship.from_columns) + "\"\n";
  }
  return text;
}

}  // namespace corvane_standins::bridge
