// The "sql" and "csv" files and the seed plan's SQL.
#include "population/population_render.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "ddl/ddl_cursor.hpp"
#include "population/population_values.hpp"

namespace corvane_standins::bridge {
namespace {

const std::set<std::string, std::less<>>& reserved_words() {
  static const std::set<std::string, std::less<>> words = {
      "all",          "alter",        "and",          "as",
      "asc",          "between",      "by",           "case",
      "check",        "column",       "constraint",   "create",
      "cross",        "current_date", "current_time", "current_timestamp",
      "current_user", "default",      "delete",       "desc",
      "distinct",     "drop",         "else",         "end",
      "except",       "exists",       "false",        "fetch",
      "for",          "foreign",      "from",         "full",
      "grant",        "group",        "having",       "in",
      "index",        "inner",        "insert",       "intersect",
      "into",         "is",           "join",         "key",
      "left",         "like",         "limit",        "natural",
      "not",          "null",         "offset",       "on",
      "or",           "order",        "outer",        "primary",
      "references",   "right",        "select",       "session_user",
      "set",          "table",        "then",         "to",
      "true",         "union",        "unique",       "update",
      "user",         "using",        "values",       "when",
      "where",        "with"};
  return words;
}

bool plain_name(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x7f || (std::isalnum(byte) == 0 && c != '_')) return false;
  }
  return reserved_words().count(folded(name)) == 0;
}

std::string quoted(std::string_view name, char open, char close) {
  std::string text(1, open);
  for (const char c : name) {
    text += c;
    if (c == close) text += c;
  }
  return text + close;
}

// Comments end at a line break, so names in them lose their control characters.
std::string comment_text(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

std::string file_safe(std::string_view name) {
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool kept = byte < 0x80 && (std::isalnum(byte) != 0 || c == '_' || c == '-' || c == '.');
    text += kept ? c : '_';
  }
  if (text.empty() || text[0] == '.') text.insert(0, "_");
  return text;
}

void append_csv_line(const GeneratedRow& row, std::string& out) {
  for (std::size_t c = 0; c < row.values.size(); ++c) {
    if (c > 0) out += ',';
    if (row.values[c].kind != Value::Kind::Null) out += csv_field(row.values[c].text);
  }
  out += "\r\n";
}

std::string csv_header(const PlannedTable& table) {
  std::string line;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (c > 0) line += ',';
    line += csv_field(table.table->columns[c].name);
  }
  return line + "\r\n";
}

// `INSERT INTO t (a, b) VALUES (`
std::string insert_prefix(const PlannedTable& table, std::optional<Provider> provider) {
  std::string columns;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (c > 0) columns += ", ";
    columns += sql_identifier(table.table->columns[c].name, provider);
  }
  return "INSERT INTO " + sql_identifier(table.table->name, provider) + " (" + columns +
         ") VALUES (";
}

void append_insert(const std::string& prefix, std::size_t columns, const GeneratedRow& row,
                   std::optional<Provider> provider, std::string& out) {
  out += prefix;
  for (std::size_t c = 0; c < columns; ++c) {
    if (c > 0) out += ", ";
    out += c < row.values.size() ? sql_literal(row.values[c], provider) : "NULL";
  }
  out += ");";
}

// Every row of the population in its table's text, appended by `write(table, row, text)`.
template <class Write>
std::vector<std::string> table_texts(const PopulationPlan& plan, const GenerationSpec& spec,
                                     Write write) {
  std::vector<std::string> texts(plan.tables.size());
  PopulationRows rows(plan, spec);
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    if (plan.tables[t].role != TableRole::Reference) continue;
    for (const auto& row : rows.rows(t)) write(t, row, texts[t]);
  }
  for (std::size_t i = 0; i < spec.count; ++i) {
    rows.add_patient(i, true);
    for (std::size_t t = 0; t < plan.tables.size(); ++t) {
      if (plan.tables[t].role == TableRole::Reference) continue;
      for (const auto& row : rows.rows(t)) write(t, row, texts[t]);
    }
  }
  return texts;
}

std::vector<PopulationFile> render_tables(const PopulationPlan& plan, const GenerationSpec& spec,
                                          PopulationFormat format) {
  std::vector<PopulationFile> files;
  if (format == PopulationFormat::Sql) {
    std::vector<std::string> prefixes;
    for (const auto& table : plan.tables) prefixes.push_back(insert_prefix(table, std::nullopt));
    auto texts =
        table_texts(plan, spec, [&](std::size_t t, const GeneratedRow& row, std::string& out) {
          append_insert(prefixes[t], plan.tables[t].table->columns.size(), row, std::nullopt, out);
          out += '\n';
        });
    std::size_t size = 0;
    for (const auto& text : texts) size += text.size();
    std::string script;
    script.reserve(size);
    for (auto& text : texts) {
      script += text;
      std::string().swap(text);
    }
    files.push_back({"population.sql", std::move(script)});
    return files;
  }
  auto texts = table_texts(plan, spec, [](std::size_t, const GeneratedRow& row, std::string& out) {
    append_csv_line(row, out);
  });
  const auto names = csv_file_names(plan);
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    files.push_back({names[t], csv_header(plan.tables[t]) + texts[t]});
    std::string().swap(texts[t]);
  }
  return files;
}

std::string rows_comment(const PlannedTable& table, std::size_t rows) {
  return "-- " + comment_text(table.table->name) + ": " + std::to_string(rows) +
         (rows == 1 ? " row" : " rows") + "\n";
}

}  // namespace

std::string sql_identifier(std::string_view name, std::optional<Provider> provider) {
  if (!provider) return plain_name(name) ? std::string(name) : quoted(name, '"', '"');
  switch (*provider) {
    case Provider::SqlServer:
      return quoted(name, '[', ']');
    case Provider::MySql:
      return quoted(name, '`', '`');
    case Provider::Postgres:
    case Provider::Sqlite:
      break;
  }
  return quoted(name, '"', '"');
}

std::string sql_literal(const Value& value, std::optional<Provider> provider) {
  switch (value.kind) {
    case Value::Kind::Null:
      return "NULL";
    case Value::Kind::Number:
      return value.text;
    case Value::Kind::Boolean:
      if (provider == Provider::SqlServer) return value.text == "true" ? "1" : "0";
      return value.text == "true" ? "TRUE" : "FALSE";
    case Value::Kind::Text:
      break;
  }
  std::string text = "'";
  for (const char c : value.text) {
    text += c;
    if (c == '\'' || (c == '\\' && provider == Provider::MySql)) text += c;
  }
  return text + "'";
}

std::string insert_statement(const PlannedTable& table, const GeneratedRow& row,
                             std::optional<Provider> provider) {
  std::string text;
  append_insert(insert_prefix(table, provider), table.table->columns.size(), row, provider, text);
  return text;
}

std::string csv_field(std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    field += c;
    if (c == '"') field += c;
  }
  return field + "\"";
}

std::vector<std::string> csv_file_names(const PopulationPlan& plan) {
  std::vector<std::string> names;
  std::set<std::string> taken;
  for (const auto& table : plan.tables) {
    const std::string base = file_safe(table.table->name);
    std::string name = base + ".csv";
    for (int n = 2; !taken.insert(folded(name)).second; ++n) {
      name = base + "-" + std::to_string(n) + ".csv";
    }
    names.push_back(name);
  }
  return names;
}

Expected<std::vector<PopulationFile>> render_population(const Schema& schema,
                                                        const GenerationSpec& spec,
                                                        PopulationFormat format) {
  if (auto problem = generation_problem(schema, spec)) return *problem;
  auto plan = plan_population(schema, spec.count);
  if (!plan) return plan.error();
  if (format == PopulationFormat::Hl7 || format == PopulationFormat::Fhir) {
    std::vector<PopulationFile> files;
    files.push_back(format == PopulationFormat::Hl7 ? render_hl7(*plan, spec)
                                                    : render_fhir(*plan, spec));
    return files;
  }
  return render_tables(*plan, spec, format);
}

std::string seed_sql_preview(const Schema& schema, const GenerationSpec& spec, Provider provider,
                             std::size_t rows_per_table) {
  if (generation_problem(schema, spec)) return "";
  auto plan = plan_population(schema, spec.count);
  if (!plan) return "";
  const std::size_t count = plan->tables.size();
  std::vector<std::string> statements(count);
  std::vector<std::size_t> shown(count, 0);
  std::vector<std::string> prefixes;
  for (const auto& table : plan->tables) prefixes.push_back(insert_prefix(table, provider));
  const auto take = [&](std::size_t t, const std::vector<GeneratedRow>& rows) {
    for (const auto& row : rows) {
      if (shown[t] == rows_per_table) return;
      append_insert(prefixes[t], plan->tables[t].table->columns.size(), row, provider,
                    statements[t]);
      statements[t] += '\n';
      ++shown[t];
    }
  };
  PopulationRows rows(*plan, spec);
  for (std::size_t t = 0; t < count; ++t) {
    if (plan->tables[t].role == TableRole::Reference) take(t, rows.rows(t));
  }
  for (std::size_t i = 0; i < spec.count; ++i) {
    bool wanted = false;
    for (std::size_t t = 0; t < count; ++t) {
      wanted =
          wanted || (plan->tables[t].role != TableRole::Reference && shown[t] < rows_per_table);
    }
    rows.add_patient(i, wanted);
    if (!wanted) continue;
    for (std::size_t t = 0; t < count; ++t) {
      if (plan->tables[t].role != TableRole::Reference) take(t, rows.rows(t));
    }
  }
  std::string sql = provider == Provider::SqlServer ? "BEGIN TRANSACTION;\n" : "BEGIN;\n";
  for (std::size_t t = 0; t < count; ++t) {
    sql += rows_comment(plan->tables[t], rows.total(t)) + statements[t];
  }
  return sql + "COMMIT;\n";
}

}  // namespace corvane_standins::bridge
