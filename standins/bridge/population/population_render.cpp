// The "sql" and "csv" files and the seed plan's SQL.
#include "population/population_render.hpp"

#include <algorithm>
#include <cctype>
#include <set>

#include "ddl/ddl_cursor.hpp"
#include "population/population_load.hpp"
#include "population/population_values.hpp"

namespace corvane_standins::bridge {
namespace {

// The words that force quotes when no provider is given. They are kept in lower case and
// `plain_name` folds a name before the lookup, so "ORDER" counts too; the set is built once, on
// the first call.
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

// True only for a non-empty ASCII name of letters, digits and "_" that does not start with a digit
// and is no reserved word in any case: "order_id" passes; "order", "2nd", "first name" and "naïve"
// do not.
bool plain_name(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0) return false;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x7f || (std::isalnum(byte) == 0 && c != '_')) return false;
  }
  return reserved_words().count(folded(name)) == 0;
}

// A name SQL can write without quotes: a letter or "_" first, then letters, digits, "_" or "$".
bool bare_word(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])) != 0 || name[0] == '$') {
    return false;
  }
  // Any byte above 0x7f and "$" pass here, unlike in `plain_name`, and reserved words are not
  // looked at, so "order" is bare although not plain.
  return std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x7f || std::isalnum(byte) != 0 || c == '_' || c == '$';
  });
}

// Only the closing character is doubled inside, as each dialect escapes it: a]b with brackets
// gives [a]]b]. An empty name still yields both delimiters.
std::string quoted(std::string_view name, char open, char close) {
  std::string text(1, open);
  for (const char c : name) {
    text += c;
    if (c == close) text += c;
  }
  return text + close;
}

std::string quoted_name(std::string_view name) { return quoted(name, '"', '"'); }

// Comments end at a line break, so names in them lose their control characters.
std::string comment_text(std::string_view name) {
  std::string text(name);
  for (char& c : text) {
    // Replaces each C0 control byte and DEL with "?", so a line break in a name cannot end the
    // "--" comment and let the rest of the name run on as SQL.
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return text;
}

// Each byte that is not an ASCII letter, digit, "_", "-" or "." becomes one "_": "Lab Results"
// gives "Lab_Results" and a two-byte UTF-8 letter gives "__". An empty result or a leading "."
// gets a "_" in front, so "" gives "_".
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

bool later(const PlannedTable& table, std::size_t column) {
  const auto& columns = table.later_columns;
  return std::find(columns.begin(), columns.end(), column) != columns.end();
}

// The value a load writes in the column: NULL for keys set later.
const Value& loaded_value(const PlannedTable& table, const GeneratedRow& row, std::size_t c) {
  // Returned by reference, so it must outlive the call, which a function-local static does. A
  // column past `row.values` also yields it, as when the row was laid out without values.
  static const Value null;
  return c < row.values.size() && !later(table, c) ? row.values[c] : null;
}

// One CRLF-ended line with a field per written column, in `csv_header` order. A NULL writes
// nothing between its commas, so the row (7, NULL, a,b) reads 7,,"a,b".
void append_csv_line(const PlannedTable& table, const GeneratedRow& row, std::string& out) {
  bool first = true;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (!written_column(table, c)) continue;
    if (!first) out += ',';
    first = false;
    const Value& value = loaded_value(table, row, c);
    if (value.kind != Value::Kind::Null) out += csv_field(value.text);
  }
  out += "\r\n";
}

std::string csv_header(const PlannedTable& table) {
  std::string line;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (!written_column(table, c)) continue;
    if (!line.empty()) line += ',';
    // The header uses the schema's name, not its SQL spelling, quoted only where CSV needs it.
    line += csv_field(table.table->columns[c].name);
  }
  return line + "\r\n";
}

// `(1, 'x')`
void append_values(const PlannedTable& table, const GeneratedRow& row,
                   std::optional<Provider> provider, std::string& out) {
  // Values follow `written_columns` order because both skip the same computed columns.
  out += '(';
  bool first = true;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (!written_column(table, c)) continue;
    if (!first) out += ", ";
    first = false;
    out += sql_literal(loaded_value(table, row, c), provider);
  }
  out += ')';
}

// `prefix` is insert_head(): `INSERT INTO t (a, b) VALUES (1, 'x');`
void append_insert(const std::string& prefix, const PlannedTable& table, const GeneratedRow& row,
                   std::optional<Provider> provider, std::string& out) {
  // The prefix ends with a space, so "VALUES" can follow it directly.
  out += prefix;
  out += "VALUES ";
  append_values(table, row, provider, out);
  out += ';';
}

// Every row of the population in its table's text, appended by `write(table, row, text)`.
template <class Write>
std::vector<std::string> table_texts(const PopulationPlan& plan, const GenerationSpec& spec,
                                     Write write) {
  // Indexed by plan place, which is insert order. Reference tables are written once, before any
  // patient.
  std::vector<std::string> texts(plan.tables.size());
  PopulationRows rows(plan, spec);
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    if (plan.tables[t].role != TableRole::Reference) continue;
    for (const auto& row : rows.rows(t)) write(t, row, texts[t]);
  }
  for (std::size_t i = 0; i < spec.count; ++i) {
    // Each patient's rows must be written before the next `add_patient`, which drops them.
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
  // True for each table in a run that goes in by one statement; its rows become a bare VALUES list
  // instead of separate INSERTs.
  const std::vector<bool> together = in_one_statement(plan);
  std::string updates;
  // UPDATEs for later keys are collected across all rows and appended only after every INSERT,
  // since the rows they point at may not exist until then.
  const auto add_update = [&](std::size_t t, const GeneratedRow& row) {
    if (!plan.tables[t].later_columns.empty())
      append_later_update(plan.tables[t], row, std::nullopt, updates);
  };
  if (format == PopulationFormat::Sql) {
    std::vector<std::string> prefixes;
    for (const auto& table : plan.tables) prefixes.push_back(insert_head(table, std::nullopt));
    auto texts =
        table_texts(plan, spec, [&](std::size_t t, const GeneratedRow& row, std::string& out) {
          if (together[t]) {
            // Rows of a VALUES list of the one statement.
            if (!out.empty()) out += ",\n";
            append_values(plan.tables[t], row, std::nullopt, out);
          } else {
            append_insert(prefixes[t], plan.tables[t], row, std::nullopt, out);
            out += '\n';
          }
          add_update(t, row);
        });
    // The final size is known before assembly, so one reserve avoids reallocating a large script,
    // with 1024 bytes more for the text around the rows.
    std::size_t size = updates.size();
    for (const auto& text : texts) size += text.size();
    std::string script = load_opening(plan);
    script.reserve(size + script.size() + 1024);
    for (std::size_t t = 0; t < texts.size(); ++t) {
      if (!together[t]) {
        script += texts[t];
        // Frees each table's text once copied, so texts and script are not both held in full.
        std::string().swap(texts[t]);
        continue;
      }
      // The [first, last) places of the run holding t; a table without rows gives an empty source.
      const auto run = run_at(plan, t);
      std::vector<std::string> sources;
      for (std::size_t r = run.first; r < run.second; ++r) {
        sources.push_back(texts[r].empty() ? "" : "VALUES\n" + texts[r]);
      }
      script += one_statement_insert(plan, run, sources);
      for (std::size_t r = run.first; r < run.second; ++r) std::string().swap(texts[r]);
      // The loop's ++t then lands on the first table after the run.
      t = run.second - 1;
    }
    script += updates + load_closing(plan);
    files.push_back({"population.sql", std::move(script)});
    return files;
  }
  // CSV: one file per table in plan order, its header followed by its lines, plus a load script
  // that receives the names and the collected UPDATEs.
  auto texts =
      table_texts(plan, spec, [&](std::size_t t, const GeneratedRow& row, std::string& out) {
        append_csv_line(plan.tables[t], row, out);
        add_update(t, row);
      });
  const auto names = csv_file_names(plan);
  for (std::size_t t = 0; t < plan.tables.size(); ++t) {
    files.push_back({names[t], csv_header(plan.tables[t]) + texts[t]});
    std::string().swap(texts[t]);
  }
  files.push_back({kCsvLoadScript, csv_load_script(plan, names, updates)});
  return files;
}

// "-- visits: 1 row" for exactly one, "rows" otherwise.
std::string rows_comment(const PlannedTable& table, std::size_t rows) {
  return "-- " + comment_text(table.table->name) + ": " + std::to_string(rows) +
         (rows == 1 ? " row" : " rows") + "\n";
}

}  // namespace

std::string sql_identifier(std::string_view name, std::optional<Provider> provider) {
  // Without a provider, "patients" stays bare while "order" or "first name" go in double quotes.
  // Each provider quotes every name, plain or not; PostgreSQL and SQLite fall through to double
  // quotes.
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
      // A nullopt provider never equals SqlServer, so it gets TRUE/FALSE.
      if (provider == Provider::SqlServer) return value.text == "true" ? "1" : "0";
      return value.text == "true" ? "TRUE" : "FALSE";
    case Value::Kind::Text:
      break;
  }
  // O'Brien gives 'O''Brien'; for MySQL, which reads a backslash as an escape by default, a
  // backslash is doubled too.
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
  append_insert(insert_head(table, provider), table, row, provider, text);
  return text;
}

// Other providers quote every name their own way. For PostgreSQL and for none, the name first
// takes the form the database keeps (`stored_name`). PostgreSQL then quotes it; with no provider,
// a name written quoted stays bare only when it is plain and already folded.
std::string sql_name(std::string_view name, bool quoted, std::optional<Provider> provider) {
  if (provider && provider != Provider::Postgres) return sql_identifier(name, provider);
  // A name that could not be written unquoted was quoted, whatever the schema says.
  const bool as_written = quoted || !bare_word(name);
  const std::string kept = stored_name(name, as_written);
  if (provider) return sql_identifier(kept, provider);
  if (as_written) return plain_name(kept) && kept == folded(kept) ? kept : quoted_name(kept);
  // An unquoted plain name is written as given, letting the database fold it.
  return plain_name(name) ? std::string(name) : quoted_name(kept);
}

std::string sql_column_name(const Column& column, std::optional<Provider> provider) {
  return sql_name(column.name, column.quoted_name, provider);
}

std::string sql_table_name(const Table& table, std::optional<Provider> provider) {
  // A non-empty local name wins over `name`. Each part is quoted on its own, so the dot stays
  // outside quotes: billing.claims.
  const std::string& local = table.local_name.empty() ? table.name : table.local_name;
  const std::string name = sql_name(local, table.quoted_name, provider);
  if (table.schema.empty()) return name;
  return sql_name(table.schema, table.quoted_schema, provider) + "." + name;
}

bool written_column(const PlannedTable& table, std::size_t column) {
  // Identity columns are written too, which is why `insert_head` may add OVERRIDING SYSTEM VALUE.
  return table.table->columns[column].auto_value != AutoValue::Computed;
}

std::string written_columns(const PlannedTable& table, std::optional<Provider> provider) {
  std::string columns;
  for (std::size_t c = 0; c < table.table->columns.size(); ++c) {
    if (!written_column(table, c)) continue;
    if (!columns.empty()) columns += ", ";
    columns += sql_column_name(table.table->columns[c], provider);
  }
  return columns;
}

std::string insert_head(const PlannedTable& table, std::optional<Provider> provider) {
  const auto& columns = table.table->columns;
  // One always-generated identity column is enough to need the clause for the whole statement.
  const bool always = std::any_of(columns.begin(), columns.end(), [](const Column& column) {
    return column.auto_value == AutoValue::IdentityAlways;
  });
  const bool postgres = !provider || provider == Provider::Postgres;
  return "INSERT INTO " + sql_table_name(*table.table, provider) + " (" +
         written_columns(table, provider) + ") " +
         (always && postgres ? "OVERRIDING SYSTEM VALUE " : "");
}

std::string csv_field(std::string_view text) {
  // Text without comma, quote, CR or LF is returned as is, spaces included; else it is wrapped and
  // its quotes doubled, so 5" becomes "5""" in the file.
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(text);
  std::string field = "\"";
  for (const char c : text) {
    field += c;
    if (c == '"') field += c;
  }
  return field + "\"";
}

// Names are compared folded, so "Lab" and "lab" do not share a file on a case-insensitive file
// system. base, base-2, base-3 are tried until one is free: tables "a b", "a_b" and "A_B" get
// a_b.csv, a_b-2.csv and A_B-3.csv.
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
  // Request and plan errors return before any row is drawn. HL7 and FHIR give one file each.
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
  // At most `rows_per_table` INSERTs per table, each table headed by its full row count; an
  // invalid request or plan gives "".
  if (generation_problem(schema, spec)) return "";
  auto plan = plan_population(schema, spec.count);
  if (!plan) return "";
  const std::size_t count = plan->tables.size();
  std::vector<std::string> statements(count);
  std::vector<std::size_t> shown(count, 0);
  std::vector<std::string> prefixes;
  for (const auto& table : plan->tables) prefixes.push_back(insert_head(table, provider));
  std::string updates;  // the keys the shown rows are written without, as the export sets them
  // An UPDATE is written only for rows that were inserted, so it never points at a row the sample
  // leaves out.
  const auto take = [&](std::size_t t, const std::vector<GeneratedRow>& rows) {
    for (const auto& row : rows) {
      if (shown[t] == rows_per_table) return;
      append_insert(prefixes[t], plan->tables[t], row, provider, statements[t]);
      statements[t] += '\n';
      ++shown[t];
      if (!plan->tables[t].later_columns.empty()) {
        append_later_update(plan->tables[t], row, provider, updates);
      }
    }
  };
  PopulationRows rows(*plan, spec);
  for (std::size_t t = 0; t < count; ++t) {
    if (plan->tables[t].role == TableRole::Reference) take(t, rows.rows(t));
  }
  // Every patient is still drawn so that `total` counts all rows. Once every non-reference table
  // is full, patients are drawn without values and nothing is taken.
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
  // SQL Server takes BEGIN TRANSACTION. The updates come after all inserts and before COMMIT.
  std::string sql = provider == Provider::SqlServer ? "BEGIN TRANSACTION;\n" : "BEGIN;\n";
  for (std::size_t t = 0; t < count; ++t) {
    sql += rows_comment(plan->tables[t], rows.total(t)) + statements[t];
  }
  return sql + updates + "COMMIT;\n";
}

}  // namespace corvane_standins::bridge
