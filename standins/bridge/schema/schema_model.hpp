#pragma once
// The schema records the front end reads (`Schema`, `SchemaTable`, `SchemaColumn`,
// `SchemaRelationship`) and their wire form.
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace corvane_standins::bridge {

struct Column {
  std::string name;
  std::string data_type;  // as written, parameters included: "VARCHAR(100)"
  bool primary_key = false;
  bool foreign_key = false;
  std::string referenced_table;   // foreign keys only
  std::string referenced_column;  // foreign keys only; "" when not known
  bool nullable = true;
};

struct Table {
  std::string name;
  std::string classification = "Unknown";
  double confidence = 0.0;  // 0 to 1
  std::vector<Column> columns;
};

struct Relationship {
  std::string from_table;  // holds the foreign key
  std::string to_table;    // the referenced table
  std::string cardinality;
  std::vector<std::string> from_columns;
  bool optional = false;  // every key column may be NULL
};

struct Schema {
  std::vector<Table> tables;
  std::vector<Relationship> relationships;
};

// {tables, relationships, mermaidDiagram}; `referencedTable` and `referencedColumn` only for
// foreign keys.
nlohmann::json schema_json(const Schema& schema);

// A Mermaid `erDiagram` of the schema. Names and types are reduced to the characters Mermaid
// accepts.
std::string mermaid_diagram(const Schema& schema);

}  // namespace corvane_standins::bridge
