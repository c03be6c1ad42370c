// The stand-in Bridge's CREATE TABLE parser, table classifier and sample library, on DDL files
// written the way PostgreSQL, SQL Server and MySQL dumps write them and on small scripts.
#include "ddl/ddl_parser.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "schema/sample_library.hpp"
#include "schema/table_classifier.hpp"

namespace {

using namespace corvane_standins::bridge;
namespace fs = std::filesystem;

// Fixtures are found from this source file's own compile-time path: from tests/unit/ up to tests/,
// then into fixtures/ddl. The tests therefore need the source tree at that path when they run.
const fs::path kFixtures = fs::path(__FILE__).parent_path().parent_path() / "fixtures" / "ddl";

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, which the
// fixture test treats as a missing fixture.
std::string read_fixture(const std::string& name) {
  std::ifstream in(kFixtures / name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// "name type[ PK][ FK>table.column][ NN]"
std::string describe(const Column& column) {
  std::string text = column.name;
  if (!column.data_type.empty()) text += " " + column.data_type;
  if (column.primary_key) text += " PK";
  if (column.foreign_key) {
    text += " FK>" + column.referenced_table + "." + column.referenced_column;
  }
  if (!column.nullable) text += " NN";
  return text;
}

// Keeps the schema's order, so comparing against an expected list also checks that tables come out
// in the order the script defines them.
std::vector<std::string> table_names(const Schema& schema) {
  std::vector<std::string> names;
  for (const auto& table : schema.tables) names.push_back(table.name);
  return names;
}

// Describes the columns of every table with exactly this name, letter case included. A name not in
// the schema gives an empty list.
std::vector<std::string> columns_of(const Schema& schema, const std::string& table) {
  std::vector<std::string> columns;
  for (const auto& candidate : schema.tables) {
    if (candidate.name != table) continue;
    for (const auto& column : candidate.columns) columns.push_back(describe(column));
  }
  return columns;
}

// One "from>to cardinality" line per relationship, e.g. "encounters>patients many-to-one", in the
// schema's order.
std::vector<std::string> relationships_of(const Schema& schema) {
  std::vector<std::string> relationships;
  for (const auto& relationship : schema.relationships) {
    relationships.push_back(relationship.from_table + ">" + relationship.to_table + " " +
                            relationship.cardinality);
  }
  return relationships;
}

// Lists keys column by column from the tables, not from the relationships. A key whose target
// table is missing therefore still shows here, though it makes no relationship.
std::vector<std::string> foreign_keys_of(const Schema& schema) {
  std::vector<std::string> keys;
  for (const auto& table : schema.tables) {
    for (const auto& column : table.columns) {
      if (column.foreign_key) {
        keys.push_back(table.name + "." + column.name + ">" + column.referenced_table + "." +
                       column.referenced_column);
      }
    }
  }
  return keys;
}

// Every column gets type int, so classifier cases differ only in the table's name and its column
// names.
Table table_with_columns(const std::string& name, const std::vector<std::string>& columns) {
  Table table;
  table.name = name;
  for (const auto& column_name : columns) {
    Column column;
    column.name = column_name;
    column.data_type = "int";
    table.columns.push_back(column);
  }
  return table;
}

// Substring match: the key tests give only a telling part of each warning and check the number of
// warnings separately.
bool has_warning_containing(const std::vector<std::string>& warnings, const std::string& part) {
  for (const auto& warning : warnings) {
    if (warning.find(part) != std::string::npos) return true;
  }
  return false;
}

struct TableColumns {
  std::string table;
  std::vector<std::string> columns;
};

// One dump file with the provider it is read as, the tables expected in order with their columns,
// its relationships, and its warnings, exact and in order.
struct FixtureCase {
  std::string file;
  Provider provider;
  std::vector<TableColumns> tables;
  std::vector<std::string> relationships;
  std::vector<std::string> warnings;
};

TEST(DdlParser, ReadsDumpsAsTheDatabasesWriteThem) {
  // Warnings about single statements come first; then comes one summary per kind of skipped
  // statement, in order of first line. A lone statement reads "(line N)", several read "(first on
  // line N)". The diagnoses key to staff keeps its FK>staff.id mark but makes a warning instead of
  // a relationship.
  const FixtureCase cases[] = {
      {"postgres_dump.sql",
       Provider::Postgres,
       {{"patients",
         {"id integer PK NN", "mrn character varying(20) NN",
          "first_name character varying(100) NN", "last_name character varying(100) NN",
          "birth_date date NN", "sex character(1) NN", "notes text", "tags text[]",
          "created_at timestamp with time zone NN"}},
        {"encounters",
         {"id SERIAL PK NN", "patient_id integer FK>patients.id NN",
          "encounter_date timestamp without time zone NN", "total_cost numeric(10,2)",
          "status character varying(20)"}},
        {"Order",
         {"OrderId bigint PK NN", "EncounterId integer FK>encounters.id", "Description text"}},
        {"diagnoses",
         {"encounter_id integer PK FK>encounters.id NN", "icd10_code character varying(10) PK NN",
          "noted_by integer FK>staff.id"}}},
       {"encounters>patients many-to-one", "Order>encounters many-to-one",
        "diagnoses>encounters many-to-one"},
       {"Line 100: foreign key \"diagnoses\" (\"noted_by\") references table \"staff\", which is "
        "not in the script; no relationship was made",
        "Skipped 6 SET statements (first on line 5)", "Skipped 1 SELECT statement (line 9)",
        "Skipped 1 CREATE SCHEMA statement (line 12)",
        "Skipped 1 CREATE FUNCTION statement (line 14)",
        "Skipped 1 ALTER TABLE statement that adds no key (OWNER TO; line 43)",
        "Skipped 1 COMMENT ON statement (line 45)", "Skipped 1 CREATE SEQUENCE statement (line 47)",
        "Skipped 1 ALTER SEQUENCE statement (line 55)",
        "Skipped 2 CREATE INDEX statements (first on line 89)"}},
      {"sqlserver.sql",
       Provider::SqlServer,
       {{"Patients",
         {"PatientId int PK NN", "MedicalRecordNumber nvarchar(20) NN",
          "FirstName nvarchar(100) NN", "LastName nvarchar(100) NN", "DateOfBirth date NN",
          "Notes nvarchar(max)", "CreatedAt datetime2(7) NN"}},
        {"Providers", {"ProviderId int PK NN", "Npi char(10) NN", "Name nvarchar(200) NN"}},
        {"Encounters",
         {"EncounterId int PK NN", "PatientId int FK>Patients.PatientId NN",
          "ProviderId int FK>Providers.ProviderId", "AdmitDate datetime2(0) NN",
          "Charge decimal(12,2)"}}},
       {"Encounters>Patients many-to-one", "Encounters>Providers many-to-one"},
       {"Skipped 2 SET statements (first on line 2)", "Skipped 1 CREATE INDEX statement (line 36)",
        "Skipped 1 ALTER TABLE statement that adds no key (CHECK CONSTRAINT; line 41)"}},
      {"mysql.sql",
       Provider::MySql,
       {{"patients",
         {"id int unsigned PK NN", "mrn varchar(20) NN", "full_name varchar(200) NN",
          "status enum('active','inactive') NN", "nickname varchar(50)",
          "updated_at timestamp NN"}},
        {"prescriptions",
         {"id bigint PK NN", "patient_id int unsigned FK>patients.id NN",
          "drug_name varchar(200) NN", "dose_mg decimal(8,2)"}}},
       {"prescriptions>patients many-to-one"},
       {"Skipped 1 DROP TABLE statement (line 9)", "Skipped 1 LOCK statement (line 35)",
        "Skipped 1 INSERT statement (line 36)", "Skipped 1 UNLOCK statement (line 37)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const std::string ddl = read_fixture(c.file);
    // An empty text means the fixture could not be read; stopping here keeps that failure from
    // showing up as a parse error.
    ASSERT_FALSE(ddl.empty()) << "fixture missing";
    auto parsed = parse_ddl(ddl, c.provider);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const Schema& schema = parsed.value().schema;
    std::vector<std::string> expected_names;
    for (const auto& table : c.tables) {
      expected_names.push_back(table.table);
      // Columns are checked table by table so that a mismatch names its table; the name list
      // afterwards checks the number and order of tables.
      EXPECT_EQ(columns_of(schema, table.table), table.columns) << table.table;
    }
    EXPECT_EQ(table_names(schema), expected_names);
    EXPECT_EQ(relationships_of(schema), c.relationships);
    // Warnings are compared whole and in order, so a new or reworded warning fails the case.
    EXPECT_EQ(parsed.value().warnings, c.warnings);
  }
}

// One small script with its provider, the table names it must yield in order, and the described
// columns of one of them.
struct InlineCase {
  const char* title;
  std::string ddl;
  Provider provider;
  std::vector<std::string> tables;
  TableColumns columns;
};

// Each script reads without a warning into its tables, one of them with the given columns.
template <std::size_t N>
void expect_read_cleanly(const InlineCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto parsed = parse_ddl(c.ddl, c.provider);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(table_names(parsed.value().schema), c.tables);
    EXPECT_EQ(columns_of(parsed.value().schema, c.columns.table), c.columns.columns);
    EXPECT_EQ(parsed.value().warnings, std::vector<std::string>{});
  }
}

TEST(DdlParser, ReadsColumnsPastCommentsStringsAndQuotes) {
  // What the reader keeps of a type: parameters lose inner spaces (NUMERIC(10, 2) becomes
  // NUMERIC(10,2)), and multi-word types and [] stay, while COLLATE and GENERATED clauses are
  // dropped. A primary key column is NN even when written NULL, and quoted names lose their
  // doubled escapes. A qualified name keeps its last part. GO lines, lower case or with a count,
  // end SQL Server batches, while go_live stays a column.
  const InlineCase cases[] = {
      {"comments anywhere, nested block comments",
       "-- leading; comment (\n/* block; /* nested ) */ still a comment; */\n"
       "CREATE TABLE notes ( -- trailing (\n  id int, /* mid ) , */\n  body text -- , fake int\n);",
       Provider::Postgres,
       {"notes"},
       {"notes", {"id int", "body text"}}},
      {"strings holding ) ; -- /* and commas",
       "CREATE TABLE t (\n  a varchar(10) DEFAULT ');--,' NOT NULL,\n"
       "  b text CHECK (b <> 'x);y' AND b <> '/*'),\n  c int\n);",
       Provider::Postgres,
       {"t"},
       {"t", {"a varchar(10) NN", "b text", "c int"}}},
      {"MySQL strings with backslash escapes",
       "CREATE TABLE q (a varchar(9) DEFAULT 'it\\'s; )', b int) ENGINE=InnoDB;",
       Provider::MySql,
       {"q"},
       {"q", {"a varchar(9)", "b int"}}},
      {"PostgreSQL E'' strings",
       "CREATE TABLE e (a text DEFAULT E'it\\'s; )', b int);",
       Provider::Postgres,
       {"e"},
       {"e", {"a text", "b int"}}},
      {"composite primary key; a key column is never nullable",
       "CREATE TABLE visits (patient_id int, visit_no int NULL, note text,\n"
       "  CONSTRAINT pk_visits PRIMARY KEY (patient_id, visit_no));",
       Provider::Postgres,
       {"visits"},
       {"visits", {"patient_id int PK NN", "visit_no int PK NN", "note text"}}},
      {"quoted names of three kinds with their escapes",
       "CREATE TABLE \"my \"\"odd\"\" table\" (\"select\" int, `back``tick` int, [br]]acket] int);",
       Provider::Postgres,
       {"my \"odd\" table"},
       {"my \"odd\" table", {"select int", "back`tick int", "br]acket int"}}},
      {"qualified names keep the table's own, IF NOT EXISTS",
       "CREATE TABLE IF NOT EXISTS clinic.dbo.[Lab Results] (id int PRIMARY KEY);",
       Provider::SqlServer,
       {"Lab Results"},
       {"Lab Results", {"id int PK NN"}}},
      {"types keep their parameters and words",
       "CREATE TEMPORARY TABLE m (\n  a NUMERIC(10, 2),\n  b DOUBLE PRECISION NOT NULL,\n"
       "  c TIMESTAMP(3) WITH TIME ZONE,\n  d INT[],\n  e VARCHAR(20) COLLATE \"C\",\n"
       "  f INTEGER GENERATED BY DEFAULT AS IDENTITY NOT NULL,\n  g VARCHAR(10)[]\n);",
       Provider::Postgres,
       {"m"},
       {"m",
        {"a NUMERIC(10,2)", "b DOUBLE PRECISION NN", "c TIMESTAMP(3) WITH TIME ZONE", "d INT[]",
         "e VARCHAR(20)", "f INTEGER NN", "g VARCHAR(10)[]"}}},
      {"SQL Server batches end at GO lines",
       "CREATE TABLE a (id int)\ngo\nCREATE TABLE b (id int, go_live date)\nGO 2\n"
       "CREATE TABLE c (id int)  -- last\n",
       Provider::SqlServer,
       {"a", "b", "c"},
       {"b", {"id int", "go_live date"}}},
      {"SQL Server statements run together without separators",
       "CREATE TABLE a (id int, b_id int) CREATE TABLE b (id int PRIMARY KEY)\n"
       "ALTER TABLE a ADD FOREIGN KEY (b_id) REFERENCES b (id) CREATE TABLE c (id int)",
       Provider::SqlServer,
       {"a", "b", "c"},
       {"a", {"id int", "b_id int FK>b.id"}}},
      {"SQLite columns without a type",
       "CREATE TABLE s (id INTEGER PRIMARY KEY AUTOINCREMENT, anything,\n"
       "  name TEXT NOT NULL ON CONFLICT REPLACE);",
       Provider::Sqlite,
       {"s"},
       {"s", {"id INTEGER PK NN", "anything", "name TEXT NN"}}},
  };
  expect_read_cleanly(cases);
}

// One Postgres script with its expected relationships, its foreign keys column by column, and a
// telling part of each expected warning.
struct KeyCase {
  const char* title;
  std::string ddl;
  std::vector<std::string> relationships;
  std::vector<std::string> foreign_keys;
  std::vector<std::string> warnings;  // parts of warnings
};

TEST(DdlParser, JoinsForeignKeysIntoRelationships) {
  // A referenced table is found without regard to case and is named as declared, so PATIENTS
  // becomes Patients. A key is one-to-one when its columns are the primary key or UNIQUE, and a
  // key written in three forms is kept once. A key to a missing table keeps its column mark and
  // warns; keys naming missing columns or tables are dropped, each with a warning.
  const KeyCase cases[] = {
      {"REFERENCES without a column points at the primary key",
       "CREATE TABLE p (pid int PRIMARY KEY);\n"
       "CREATE TABLE c (id int PRIMARY KEY, p_ref int REFERENCES p);",
       {"c>p many-to-one"},
       {"c.p_ref>p.pid"},
       {}},
      {"a composite foreign key is one relationship",
       "CREATE TABLE visits (patient_id int, visit_no int, PRIMARY KEY (patient_id, visit_no));\n"
       "CREATE TABLE vitals (id int PRIMARY KEY, patient_id int, visit_no int,\n"
       "  FOREIGN KEY (patient_id, visit_no) REFERENCES visits (patient_id, visit_no));",
       {"vitals>visits many-to-one"},
       {"vitals.patient_id>visits.patient_id", "vitals.visit_no>visits.visit_no"},
       {}},
      {"one-to-one when the key columns are the primary key or unique",
       "CREATE TABLE patients (id int PRIMARY KEY);\n"
       "CREATE TABLE patient_details (patient_id int PRIMARY KEY REFERENCES patients(id));\n"
       "CREATE TABLE badges (id int PRIMARY KEY, patient_id int UNIQUE REFERENCES patients(id));",
       {"patient_details>patients one-to-one", "badges>patients one-to-one"},
       {"patient_details.patient_id>patients.id", "badges.patient_id>patients.id"},
       {}},
      {"ALTER TABLE adds a key that refers to its own table",
       "CREATE TABLE staff (id int PRIMARY KEY, manager_id int);\n"
       "ALTER TABLE staff ADD CONSTRAINT fk_mgr FOREIGN KEY (manager_id) REFERENCES staff (id)\n"
       "  ON DELETE SET NULL;",
       {"staff>staff many-to-one"},
       {"staff.manager_id>staff.id"},
       {}},
      {"the same key written three times is one relationship",
       "CREATE TABLE a (id int PRIMARY KEY);\n"
       "CREATE TABLE b (id int PRIMARY KEY, a_id int REFERENCES a(id),\n"
       "  CONSTRAINT fk FOREIGN KEY (a_id) REFERENCES a (id));\n"
       "ALTER TABLE b ADD FOREIGN KEY (a_id) REFERENCES a(id);",
       {"b>a many-to-one"},
       {"b.a_id>a.id"},
       {}},
      {"a referenced table that is not in the script makes no relationship",
       "CREATE TABLE orders (id int PRIMARY KEY, customer_id int REFERENCES customers(id));",
       {},
       {"orders.customer_id>customers.id"},
       {"Line 1: foreign key \"orders\" (\"customer_id\") references table \"customers\", which "
        "is not in the script; no relationship was made"}},
      {"table names match without regard to case",
       "CREATE TABLE Patients (ID int PRIMARY KEY);\n"
       "CREATE TABLE visits (id int, patient int REFERENCES PATIENTS(id));",
       {"visits>Patients many-to-one"},
       {"visits.patient>Patients.id"},
       {}},
      {"keys that name missing columns or tables are skipped",
       "CREATE TABLE a (id int PRIMARY KEY);\n"
       "CREATE TABLE b (id int, PRIMARY KEY (nope), FOREIGN KEY (ghost) REFERENCES a(id));\n"
       "ALTER TABLE nowhere ADD PRIMARY KEY (id);",
       {},
       {},
       {"Line 2: primary key of table \"b\" names column \"nope\", which the table does not have",
        "Line 2: foreign key of table \"b\" names column \"ghost\"",
        "Line 3: primary key for table \"nowhere\", which is not in the script"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto parsed = parse_ddl(c.ddl, Provider::Postgres);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    EXPECT_EQ(relationships_of(parsed.value().schema), c.relationships);
    EXPECT_EQ(foreign_keys_of(parsed.value().schema), c.foreign_keys);
    // The count is exact although the texts are matched only in part, so no extra warning can pass
    // unnoticed.
    EXPECT_EQ(parsed.value().warnings.size(), c.warnings.size());
    for (const auto& part : c.warnings) {
      EXPECT_TRUE(has_warning_containing(parsed.value().warnings, part)) << part;
    }
  }
}

TEST(DdlParser, SkipsStatementsItDoesNotReadAndSaysWhere) {
  const std::string ddl =
      "\\restrict Zq9\n"                                      // 1
      "CREATE TABLE t (\n"                                    // 2
      "  id int,\n"                                           // 3
      "  LIKE other\n"                                        // 4
      ");\n"                                                  // 5
      "CREATE TABLE T (x int);\n"                             // 6
      "CREATE INDEX i1 ON t (id);\n"                          // 7
      "CREATE INDEX i2 ON t (id);\n"                          // 8
      "CREATE UNIQUE INDEX i3 ON t (id);\n"                   // 9
      "INSERT INTO t VALUES (1);\n"                           // 10
      "CREATE VIEW v AS SELECT 1;\n"                          // 11
      "CREATE TABLE u (a int);\n"                             // 12
      "CREATE TABLE empty ();\n"                              // 13
      "CREATE TABLE copy AS SELECT * FROM u;\n"               // 14
      "CREATE TABLE m_1 PARTITION OF m FOR VALUES IN (1);\n"  // 15
      "\\unrestrict Zq9\n";
  auto parsed = parse_ddl(ddl, Provider::Postgres);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  // An empty column list still makes a table, empty, with no columns; copy and m_1 are not in the
  // schema.
  EXPECT_EQ(table_names(parsed.value().schema), (std::vector<std::string>{"t", "u", "empty"}));
  EXPECT_EQ(columns_of(parsed.value().schema, "t"), std::vector<std::string>{"id int"});
  const std::vector<std::string> warnings = {
      "Line 4: skipped a line of table \"t\" that could not be read: \"LIKE other\"",
      "Line 6: table \"T\" is defined again; skipped this definition",
      "Line 14, column 19: CREATE TABLE \"copy\" has no column list; skipped",
      "Line 15, column 18: CREATE TABLE \"m_1\" has no column list; skipped",
      "Skipped 3 CREATE INDEX statements (first on line 7)",
      "Skipped 1 INSERT statement (line 10)",
      "Skipped 1 CREATE VIEW statement (line 11)",
  };
  EXPECT_EQ(parsed.value().warnings, warnings);
}

// A script whose keys all come in ALTER TABLE statements: the ones skipped say they add no key
// and what they do.
TEST(DdlParser, SaysWhatTheSkippedAlterTableStatementsDo) {
  const std::string ddl =
      "CREATE TABLE a (id int);\n"                                                    // 1
      "CREATE TABLE b (id int, a_id int);\n"                                          // 2
      "ALTER TABLE a OWNER TO app;\n"                                                 // 3
      "ALTER TABLE ONLY a ADD CONSTRAINT a_pkey PRIMARY KEY (id);\n"                  // 4
      "ALTER TABLE b OWNER TO app;\n"                                                 // 5
      "ALTER TABLE ONLY b ADD CONSTRAINT b_a FOREIGN KEY (a_id) REFERENCES a(id);\n"  // 6
      "ALTER TABLE b ADD CONSTRAINT b_positive CHECK (id > 0);\n"                     // 7
      "ALTER TABLE ONLY b ALTER COLUMN id SET DEFAULT 1, OWNER TO app;\n";            // 8
  auto parsed = parse_ddl(ddl, Provider::Postgres);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  EXPECT_EQ(relationships_of(parsed.value().schema), std::vector<std::string>{"b>a many-to-one"});
  EXPECT_EQ(parsed.value().warnings,
            std::vector<std::string>{"Skipped 2 ALTER TABLE statements that add no key (OWNER "
                                     "TO; first on line 3)"});

  auto one =
      parse_ddl("CREATE TABLE a (id int);\nALTER TABLE a OWNER TO app;\n", Provider::Postgres);
  ASSERT_TRUE(one.ok()) << one.error().message;
  EXPECT_EQ(one.value().warnings,
            std::vector<std::string>{"Skipped 1 ALTER TABLE statement that adds no key (OWNER "
                                     "TO; line 2)"});
}

// A database refuses these scripts, and so does the reader: nothing of them is loaded, and the
// error names the line and column of the fault.
TEST(DdlParser, RefusesABrokenScriptWholeWithTheLineAndColumn) {
  struct Case {
    const char* title;
    std::string ddl;
    Provider provider;
    int line;
    int column;
    std::string message;  // after "Line {line}, column {column}: "
  };
  // Added where the unexpected word could begin a new column or entry. It is absent in these cases
  // when that token is "(" or ",", or when the entry itself is unreadable.
  const std::string comma = "; a comma may be missing before it";
  // Columns are 1-based and counted in characters. Before a table key, PRIMARY KEY is read as
  // options of id, so the problem is the "(" at column 15 of "  PRIMARY KEY (id)". A stray comma
  // is the second one, at column 9 of "  a int,,". An unterminated string is placed at its opening
  // quote, column 23 of the INSERT line.
  const Case cases[] = {
      {"missing comma after a key",
       "CREATE TABLE patients (\n  id SERIAL PRIMARY KEY\n"
       "  first_name VARCHAR(100) NOT NULL,\n  last_name text\n);",
       Provider::Postgres, 3, 3,
       "unexpected \"first_name\" in column \"id\" of table \"patients\"" + comma},
      {"missing comma after a type", "CREATE TABLE t (\n  id int\n  name text\n);",
       Provider::Postgres, 3, 3, "unexpected \"name\" in column \"id\" of table \"t\"" + comma},
      {"missing comma after a default", "CREATE TABLE t (\n  a timestamp DEFAULT now()\n  b int);",
       Provider::Postgres, 3, 3, "unexpected \"b\" in column \"a\" of table \"t\"" + comma},
      {"missing comma after a cast default",
       "CREATE TABLE t (s varchar(9) DEFAULT 'x'::character varying  n int);", Provider::Postgres,
       1, 62, "unexpected \"n\" in column \"s\" of table \"t\"" + comma},
      {"missing comma before a table key", "CREATE TABLE t (\n  id int\n  PRIMARY KEY (id)\n);",
       Provider::Postgres, 3, 15, "unexpected \"(\" in column \"id\" of table \"t\""},
      {"missing comma after a table key",
       "CREATE TABLE t (\n  id int,\n  PRIMARY KEY (id)\n  name text\n);", Provider::Postgres, 4, 3,
       "unexpected \"name\" in a key of table \"t\"" + comma},
      {"missing comma between quoted names",
       "CREATE TABLE [t] (\n\t[a] [int] NOT NULL\n\t[b] [int]\n)", Provider::SqlServer, 3, 2,
       "unexpected \"b\" in column \"a\" of table \"t\"" + comma},
      {"stray comma", "CREATE TABLE t (\n  a int,,\n  b int\n);", Provider::Postgres, 2, 9,
       "table \"t\" has an empty entry (a stray comma)"},
      {"trailing comma", "CREATE TABLE t (\n  a int,\n  b int,\n);", Provider::MySql, 3, 8,
       "table \"t\" has an empty entry (a stray comma)"},
      {"a number where a column begins", "CREATE TABLE t (a int, 42 oops);", Provider::Postgres, 1,
       24, "unexpected \"42\" in table \"t\""},
      {"unclosed type parameters hide the rest of the table",
       "CREATE TABLE a (id int);\nCREATE TABLE b (id int, note varchar(10);\n", Provider::Postgres,
       2, 16, "CREATE TABLE \"b\" has unbalanced parentheses: this \"(\" is never closed"},
      {"one \")\" too many", "CREATE TABLE t (a int));", Provider::Postgres, 1, 23,
       "CREATE TABLE \"t\" has unbalanced parentheses: this \")\" closes nothing"},
      {"unbalanced parentheses in another statement",
       "CREATE TABLE t (a int);\nCREATE INDEX i ON t (a;", Provider::Postgres, 2, 21,
       "unbalanced parentheses: this \"(\" is never closed"},
      {"text that is not a statement", "CREATE TABLE t (a int);\n) stray;", Provider::Postgres, 2,
       1, "unexpected \")\" where a statement should begin"},
      {"unterminated string after a table",
       "CREATE TABLE t (a int);\nINSERT INTO t VALUES ('never closed);\n", Provider::Postgres, 2,
       23, "unterminated string"},
      {"unterminated string in a default", "CREATE TABLE t (a text DEFAULT 'oops);",
       Provider::Postgres, 1, 32, "unterminated string"},
      {"unterminated block comment", "CREATE TABLE t (a int);\n  /* never closed\n",
       Provider::Postgres, 2, 3, "unterminated block comment"},
      {"unterminated quoted name", "\nCREATE TABLE \"t (a int);", Provider::Postgres, 2, 14,
       "unterminated quoted name"},
      {"unterminated bracket name", "CREATE TABLE t (\n  [a int\n);", Provider::SqlServer, 2, 3,
       "unterminated quoted name"},
      {"unterminated dollar quote", "CREATE TABLE t (a int);\nDO $x$ BEGIN", Provider::Postgres, 2,
       4, "unterminated dollar-quoted string"},
      {"columns counted in characters", "CREATE TABLE \"é\" (a int\n  ü int);", Provider::Postgres,
       2, 3, "unexpected \"ü\" in column \"a\" of table \"é\"" + comma},
      {"a column option cut short", "CREATE TABLE t (a int NOT, b int);", Provider::Postgres, 1, 26,
       "unexpected \",\" in column \"a\" of table \"t\""},
      {"CREATE TABLE without a name", "\n\nCREATE TABLE (a int);", Provider::Postgres, 3, 14,
       "CREATE TABLE without a table name"},
      {"CREATE TABLE without columns", "CREATE TABLE t\n  id int,\n  name text;",
       Provider::Postgres, 2, 3, "CREATE TABLE \"t\" has no column list"},
      // Valid, but nothing the reader can load.
      {"CREATE TABLE from a query only", "CREATE TABLE t AS SELECT * FROM s;", Provider::Postgres,
       1, 16, "CREATE TABLE \"t\" has no column list"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto parsed = parse_ddl(c.ddl, c.provider);
    // The streamed table count is built only when the assertion fails, that is when the result
    // holds a value, so value() is read only then.
    ASSERT_FALSE(parsed.ok()) << table_names(parsed.value().schema).size() << " tables loaded";
    EXPECT_EQ(parsed.error().line, c.line);
    EXPECT_EQ(parsed.error().column, c.column);
    // The error keeps line and column as fields and also repeats them at the head of its message.
    EXPECT_EQ(parsed.error().message, "Line " + std::to_string(c.line) + ", column " +
                                          std::to_string(c.column) + ": " + c.message);
  }
  // Several faults: the first is named, and the others counted.
  auto parsed = parse_ddl("CREATE TABLE a (x int;\nCREATE TABLE b (y int;", Provider::Postgres);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message,
            "Line 1, column 16: CREATE TABLE \"a\" has unbalanced parentheses: this \"(\" is "
            "never closed (and 1 more problem)");
}

// What the reader now checks word by word, written as databases take it.
TEST(DdlParser, AcceptsColumnDefinitionsDatabasesAccept) {
  // Defaults, identity, computed columns and dialect options are all read past, and only the type
  // stays in the description. A SQL Server computed column like [full] AS (...) has no type, so it
  // prints as its name alone, while MySQL's int(11) unsigned zerofill is kept whole as the type.
  const InlineCase cases[] = {
      {"defaults of every shape",
       "CREATE TABLE d (\n  a int DEFAULT -1 NOT NULL,\n  b text DEFAULT 'x'::text,\n"
       "  c timestamp DEFAULT (now() AT TIME ZONE 'utc'),\n  d text[] DEFAULT ARRAY[]::text[],\n"
       "  e date DEFAULT DATE '2024-01-01',\n  f int DEFAULT nextval('s'::regclass) + 1,\n"
       "  g boolean DEFAULT NOT false,\n  h int DEFAULT CASE WHEN true THEN 1 ELSE 2 END,\n"
       "  i interval DEFAULT INTERVAL '1 day' * 2 CHECK (i > '0'::interval)\n);",
       Provider::Postgres,
       {"d"},
       {"d",
        {"a int NN", "b text", "c timestamp", "d text[]", "e date", "f int", "g boolean", "h int",
         "i interval"}}},
      {"identity and computed columns",
       "CREATE TABLE g (\n  id bigint GENERATED BY DEFAULT AS IDENTITY (START WITH 10) PRIMARY "
       "KEY,\n  n int GENERATED ALWAYS AS IDENTITY,\n  total numeric GENERATED ALWAYS AS (n * 2) "
       "STORED,\n  u text COLLATE \"C\" UNIQUE NOT DEFERRABLE INITIALLY IMMEDIATE\n);",
       Provider::Postgres,
       {"g"},
       {"g", {"id bigint PK NN", "n int", "total numeric", "u text"}}},
      {"SQL Server options",
       "CREATE TABLE [s] (\n  [id] [int] IDENTITY(1,1) NOT FOR REPLICATION NOT NULL,\n"
       "  [name] [nvarchar](50) COLLATE Latin1_General_CI_AS DEFAULT N'none',\n"
       "  [seq] int DEFAULT NEXT VALUE FOR dbo.s_seq,\n  [full] AS ([name] + N'!') PERSISTED,\n"
       "  [g] uniqueidentifier ROWGUIDCOL DEFAULT newid() SPARSE NULL,\n"
       "  [ssn] char(9) MASKED WITH (FUNCTION = 'default()') NULL,\n"
       "  [p] int FOREIGN KEY REFERENCES [s] ([id]),\n"
       "  CONSTRAINT [pk] PRIMARY KEY NONCLUSTERED ([id]) WITH (FILLFACTOR = 90) ON [PRIMARY]\n"
       ") ON [PRIMARY]",
       Provider::SqlServer,
       {"s"},
       {"s",
        {"id int PK NN", "name nvarchar(50)", "seq int", "full", "g uniqueidentifier",
         "ssn char(9)", "p int FK>s.id"}}},
      {"MySQL options",
       "CREATE TABLE m (\n  id int(11) unsigned zerofill NOT NULL AUTO_INCREMENT,\n"
       "  n varchar(9) CHARACTER SET latin1 BINARY DEFAULT '' COMMENT 'nick',\n"
       "  t timestamp(6) NULL DEFAULT CURRENT_TIMESTAMP(6) ON UPDATE CURRENT_TIMESTAMP(6),\n"
       "  v int AS (id + 1) VIRTUAL INVISIBLE COLUMN_FORMAT FIXED,\n"
       "  PRIMARY KEY (id) USING BTREE COMMENT 'pk',\n"
       "  UNIQUE KEY u (n) KEY_BLOCK_SIZE=8\n) ENGINE=InnoDB;",
       Provider::MySql,
       {"m"},
       {"m", {"id int(11) unsigned zerofill PK NN", "n varchar(9)", "t timestamp(6)", "v int"}}},
      {"SQLite options and free type names",
       "CREATE TABLE q (\n  id INTEGER PRIMARY KEY ASC ON CONFLICT ROLLBACK AUTOINCREMENT,\n"
       "  big UNSIGNED BIG INT,\n  c VARYING CHARACTER(20) UNIQUE ON CONFLICT IGNORE,\n"
       "  r REFERENCES q ON DELETE SET NULL DEFERRABLE INITIALLY DEFERRED\n);",
       Provider::Sqlite,
       {"q"},
       {"q", {"id INTEGER PK NN", "big UNSIGNED BIG INT", "c VARYING CHARACTER(20)", "r FK>q.id"}}},
      {"table keys with index options",
       "CREATE TABLE k (\n  a int, b int,\n  CONSTRAINT k_pk PRIMARY KEY (a) USING INDEX "
       "TABLESPACE fast,\n  UNIQUE (b) INCLUDE (a) DEFERRABLE INITIALLY DEFERRED,\n"
       "  FOREIGN KEY (b) REFERENCES k (a) ON UPDATE CASCADE NOT VALID\n);",
       Provider::Postgres,
       {"k"},
       {"k", {"a int PK NN", "b int FK>k.a"}}},
  };
  expect_read_cleanly(cases);
}

TEST(DdlParser, FailsWhenTheScriptHoldsNoTable) {
  const std::string none = "No CREATE TABLE statement found in the script";
  // Each text holds no CREATE TABLE: it is empty, holds only whitespace and comments, or holds
  // only other statements.
  for (const std::string ddl : {"", "  \n-- nothing\n/* at all */\n",
                                "INSERT INTO t VALUES (1);\nCREATE INDEX i ON t (a);"}) {
    SCOPED_TRACE(ddl);
    auto parsed = parse_ddl(ddl, Provider::Postgres);
    ASSERT_FALSE(parsed.ok());
    // No place is given: line and column are 0, and the message has no "Line ..., column ..."
    // head.
    EXPECT_EQ(parsed.error().line, 0);
    EXPECT_EQ(parsed.error().column, 0);
    EXPECT_EQ(parsed.error().message, none);
  }
}

TEST(DdlParser, RefusesEmptyQuotedNamesWithTheirPlace) {
  struct Case {
    std::string ddl;
    Provider provider;
    std::string message;  // "" when the script parses
  };
  const std::string empty = "empty quoted name ";
  const std::string rest = " (a name needs at least one character)";
  // Empty names are refused where the dialect quotes that way. In PostgreSQL "[]" after CREATE
  // TABLE is no name, and after a type, with or without a space, it is an array bound. Doubled
  // quote characters inside a name stand for one, so """" is the name " and []]] is the name ].
  const Case cases[] = {
      {"CREATE TABLE [] (id int);", Provider::SqlServer,
       "Line 1, column 14: " + empty + "[]" + rest},
      {"CREATE TABLE [] (id int);", Provider::Sqlite, "Line 1, column 14: " + empty + "[]" + rest},
      {"CREATE TABLE t (\n  id int,\n  \"\" int\n);", Provider::Postgres,
       "Line 3, column 3: " + empty + "\"\"" + rest},
      {"CREATE TABLE \"\" (id int);", Provider::Sqlite,
       "Line 1, column 14: " + empty + "\"\"" + rest},
      {"CREATE TABLE t (`` int);", Provider::MySql, "Line 1, column 17: " + empty + "``" + rest},
      {"CREATE TABLE \"é\" (a int, [] int);", Provider::SqlServer,
       "Line 1, column 26: " + empty + "[]" + rest},
      {"CREATE TABLE t (a int REFERENCES \"\" (id));", Provider::Postgres,
       "Line 1, column 34: " + empty + "\"\"" + rest},
      // PostgreSQL has no bracket names: "[]" there is an array bound, also apart from its type.
      {"CREATE TABLE [] (id int);", Provider::Postgres,
       "Line 1, column 14: CREATE TABLE without a table name"},
      {"CREATE TABLE t (tags text [], grid int[][]);", Provider::Postgres, ""},
      // Doubled quotes inside a name are one quote, not an empty name.
      {"CREATE TABLE \"\"\"\" (\"a\"\"\" int);", Provider::Postgres, ""},
      {"CREATE TABLE []]] (id int);", Provider::SqlServer, ""},
      // MySQL reads "" as an empty string.
      {"CREATE TABLE t (a varchar(3) DEFAULT \"\");", Provider::MySql, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ddl);
    auto parsed = parse_ddl(c.ddl, c.provider);
    // An empty expected message marks a script that must parse cleanly, with no warnings, and no
    // table or column may come out with an empty name.
    if (c.message.empty()) {
      ASSERT_TRUE(parsed.ok()) << parsed.error().message;
      EXPECT_TRUE(parsed.value().warnings.empty());
      for (const auto& table : parsed.value().schema.tables) {
        EXPECT_FALSE(table.name.empty());
        for (const auto& column : table.columns) EXPECT_FALSE(column.name.empty());
      }
      continue;
    }
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().message, c.message);
    EXPECT_EQ(parsed.error().line, c.ddl.find("\n  \"\"") == std::string::npos ? 1 : 3);
  }
  // Also after a table that parses, the whole script is refused.
  auto parsed = parse_ddl("CREATE TABLE a (x int);\nCREATE TABLE [] (y int);", Provider::SqlServer);
  ASSERT_FALSE(parsed.ok());
  EXPECT_EQ(parsed.error().message, "Line 2, column 14: " + empty + "[]" + rest);
}

TEST(DdlParser, WritesAMermaidDiagramWithNamesMermaidAccepts) {
  auto parsed = parse_ddl(
      "CREATE TABLE \"my table\" (id int PRIMARY KEY, \"total $\" NUMERIC(10,2) NOT NULL);\n"
      "CREATE TABLE b (id int PRIMARY KEY REFERENCES \"my table\"(id), note text);\n"
      "CREATE TABLE c (id int, b_id int NOT NULL REFERENCES b);",
      Provider::Postgres);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  // Names are fitted to Mermaid: each space or $ becomes _, so "total $" is total__, and the comma
  // in NUMERIC(10,2) becomes -. Relationship lines start at the referenced table. b.id is b's
  // primary key, so b to my_table is one-to-one (||--o|); c.b_id is not, giving many (||--o{). The
  // label is the foreign key column.
  EXPECT_EQ(mermaid_diagram(parsed.value().schema),
            "erDiagram\n"
            "    my_table {\n"
            "        int id PK\n"
            "        NUMERIC(10-2) total__\n"
            "    }\n"
            "    b {\n"
            "        int id PK, FK\n"
            "        text note\n"
            "    }\n"
            "    c {\n"
            "        int id\n"
            "        int b_id FK\n"
            "    }\n"
            "    my_table ||--o| b : \"id\"\n"
            "    b ||--o{ c : \"b_id\"\n");
}

TEST(DdlClassifier, NamesTheKindOfEachTable) {
  struct Case {
    std::string table;
    std::vector<std::string> columns;
    std::string classification;
  };
  // Names match without case and in parts, as tbl_LabResults and PatientVisits show. A name that
  // says nothing can still be classed by its columns: mrn with date_of_birth makes Patient, but
  // mrn alone does not.
  const Case cases[] = {
      {"patients", {}, "Patient"},
      {"Patients", {}, "Patient"},
      {"tbl_LabResults", {}, "Lab"},
      {"encounter_diagnoses", {}, "Diagnosis"},
      {"PatientVisits", {}, "Encounter"},
      {"patient_insurance", {}, "Insurance"},
      {"claim_lines", {}, "Billing"},
      {"Rx", {}, "Medication"},
      {"physicians", {}, "Provider"},
      {"Order", {"id", "amount"}, "Unknown"},
      {"misc", {"id", "mrn", "date_of_birth"}, "Patient"},
      {"misc", {"id", "mrn"}, "Unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const Classification classification = classify_table(table_with_columns(c.table, c.columns));
    EXPECT_EQ(classification.name, c.classification);
    // Every class, Unknown included, carries a confidence above 0 and at most 1.
    EXPECT_GT(classification.confidence, 0.0);
    EXPECT_LE(classification.confidence, 1.0);
  }
}

TEST(DdlClassifier, IsSurestOfWholeNamesAndLeastOfUnknownOnes) {
  // Builds a table from a name and optional column names, all typed int, and returns only the
  // confidence of its class.
  const auto confidence = [](const std::string& name, std::vector<std::string> columns = {}) {
    return classify_table(table_with_columns(name, columns)).confidence;
  };
  const double whole = confidence("encounters");
  const double last_part = confidence("outpatient_visits");
  const double earlier_part = confidence("patient_notes");
  const double unknown = confidence("widgets");
  // A whole known name scores highest, a known last part of a longer name next, a known earlier
  // part lower, and an unknown name lowest.
  EXPECT_GT(whole, last_part);
  EXPECT_GT(last_part, earlier_part);
  EXPECT_GT(earlier_part, unknown);
  // Columns that fit the class raise the confidence of a name match.
  EXPECT_GT(confidence("patients", {"mrn", "birth_date"}), confidence("patients"));
}

TEST(DdlSampleLibrary, HoldsHonestSchemasOfClinicalShape) {
  // Every built-in source must parse into the library, which must have at least three entries.
  auto library = build_library(library_sources());
  ASSERT_TRUE(library.ok()) << library.error().message;
  ASSERT_GE(library.value().size(), 3u);

  const nlohmann::json list = library_json(library.value());
  // The first listed entry must equal this JSON exactly, so its counts, version and tag order are
  // checked along with its names.
  EXPECT_EQ(list[0], nlohmann::json::parse(R"({
    "name": "clinic-demo", "displayName": "Outpatient clinic", "category": "Demo",
    "description": "Patients and encounters with a foreign key between them.",
    "tableCount": 2, "relationshipCount": 1, "version": "1.0.0", "tags": ["demo", "hl7"]})"));
  const LibraryEntry* clinic = find_library_schema(library.value(), "clinic-demo");
  ASSERT_NE(clinic, nullptr);
  EXPECT_EQ(table_names(clinic->schema), (std::vector<std::string>{"patients", "encounters"}));
  EXPECT_EQ(relationships_of(clinic->schema),
            std::vector<std::string>{"encounters>patients many-to-one"});
  const std::vector<std::string> patients = columns_of(clinic->schema, "patients");
  ASSERT_FALSE(patients.empty());
  // The first patients column is the SERIAL primary key; the loop then requires, anywhere in the
  // table, a column whose description starts with each name followed by a space.
  EXPECT_EQ(patients[0], "id SERIAL PK NN");
  for (const std::string column :
       {"mrn ", "first_name ", "last_name ", "birth_date ", "sex ", "race ", "state "}) {
    EXPECT_TRUE(std::any_of(patients.begin(), patients.end(), [&column](const std::string& d) {
      return d.rfind(column, 0) == 0;
    })) << column;
  }
  EXPECT_EQ(columns_of(clinic->schema, "encounters")[1], "patient_id INTEGER FK>patients.id NN");
  // Lookup by name is exact: a name that differs only in case finds nothing.
  EXPECT_EQ(find_library_schema(library.value(), "Clinic-Demo"), nullptr);

  // Every sample table must be classed, must have a primary key column, and may have foreign keys
  // only to tables of the same entry.
  for (const auto& entry : library.value()) {
    SCOPED_TRACE(entry.name);
    std::vector<std::string> names = table_names(entry.schema);
    for (const auto& table : entry.schema.tables) {
      EXPECT_NE(table.classification, "Unknown") << table.name;
      bool has_key = false;
      for (const auto& column : table.columns) {
        has_key = has_key || column.primary_key;
        if (column.foreign_key) {
          EXPECT_NE(std::find(names.begin(), names.end(), column.referenced_table), names.end())
              << table.name << "." << column.name;
        }
      }
      EXPECT_TRUE(has_key) << table.name;
    }
  }
}

TEST(DdlSampleLibrary, RefusesASourceThatDoesNotParseCleanly) {
  // One source does not parse and one parses with a warning. Either fails the whole build, with
  // the reason prefixed by "library schema " and the source's name.
  const LibrarySource broken[] = {
      {"broken", "Broken", "", "Demo", "1.0.0", {}, "CREATE TABLE x (a int"}};
  const LibrarySource noisy[] = {
      {"noisy", "Noisy", "", "Demo", "1.0.0", {}, "CREATE TABLE x (a int);\nDROP TABLE y;"}};
  auto first = build_library(broken);
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().message,
            "library schema broken: Line 1, column 16: CREATE TABLE \"x\" has unbalanced "
            "parentheses: this \"(\" is never closed");
  auto second = build_library(noisy);
  ASSERT_FALSE(second.ok());
  EXPECT_EQ(second.error().message,
            "library schema noisy: Skipped 1 DROP TABLE statement (line 2)");
}

}  // namespace

namespace {

// Joins with commas and no spaces: {"a","b"} gives "a,b", and an empty list gives "".
std::string joined(const std::vector<std::string>& names) {
  std::string text;
  for (const auto& name : names) text += (text.empty() ? "" : ",") + name;
  return text;
}

// std::to_string writes six decimals: 1000.500000 is cut to 1000.5, 100.000000 drops to "100." and
// then "100", and 0 becomes "0". An absent bound prints as nothing, giving "[1, ]".
std::string bound(const std::optional<double>& value) {
  if (!value) return "";
  std::string text = std::to_string(*value);
  text.erase(text.find_last_not_of('0') + 1);
  if (text.back() == '.') text.pop_back();
  return text;
}

// "pk(a,b)", "unique(c)", "fk(a,b)>t(x,y) deferrable initially-deferred",
// "check length(code) [5, 5]", "check status in {open,closed}", "check x: no rule",
// "seq id>t_id_seq", "computed total".
std::vector<std::string> constraints_of(const Schema& schema, const std::string& name) {
  // Lines come out in a fixed order: the primary key, the unique keys, the foreign keys and the
  // checks, then per column its sequence and whether it is computed or always an identity.
  // Expected lists must follow that order.
  std::vector<std::string> lines;
  for (const auto& table : schema.tables) {
    if (table.name != name) continue;
    if (!table.primary_key.empty()) lines.push_back("pk(" + joined(table.primary_key) + ")");
    for (const auto& key : table.unique_keys) lines.push_back("unique(" + joined(key) + ")");
    for (const auto& key : table.foreign_keys) {
      lines.push_back("fk(" + joined(key.columns) + ")>" + key.referenced_table + "(" +
                      joined(key.referenced_columns) + ")" + (key.deferrable ? " deferrable" : "") +
                      (key.initially_deferred ? " initially-deferred" : ""));
    }
    for (const auto& check : table.checks) {
      // A check the reader could not turn into rules shows its expression text followed by "no
      // rule".
      if (check.rules.empty()) lines.push_back("check " + check.expression + ": no rule");
      for (const auto& rule : check.rules) {
        // A rule on the length of a column, whether written length(x) or char_length(x), prints as
        // length(column).
        const std::string subject = rule.of_length ? "length(" + rule.column + ")" : rule.column;
        if (rule.kind == CheckRule::Kind::OneOf) {
          lines.push_back("check " + subject + " in {" + joined(rule.allowed) + "}");
        } else {
          // Ranges print as intervals, with square brackets for inclusive ends: BETWEEN 0 AND 100
          // gives [0, 100], and length(code) = 5 gives [5, 5].
          lines.push_back("check " + subject + " " + (rule.low_inclusive ? "[" : "(") +
                          bound(rule.low) + ", " + bound(rule.high) +
                          (rule.high_inclusive ? "]" : ")"));
        }
      }
    }
    for (const auto& column : table.columns) {
      if (!column.sequence.empty()) lines.push_back("seq " + column.name + ">" + column.sequence);
      if (column.auto_value == AutoValue::Computed) lines.push_back("computed " + column.name);
      // GENERATED ALWAYS AS IDENTITY is marked "always", apart from its sequence line.
      if (column.auto_value == AutoValue::IdentityAlways) lines.push_back("always " + column.name);
    }
  }
  return lines;
}

// A Postgres script with its expected table names and relationships, and the constraint lines of
// one chosen table.
struct ConstraintCase {
  std::string name;
  std::string ddl;
  std::vector<std::string> tables;
  std::vector<std::string> relationships;
  std::string table;
  std::vector<std::string> constraints;
};

}  // namespace

// The model holds what the DDL says of each table: its schema, its keys of any width, the
// deferral of its foreign keys, its checks in a form values can follow and its sequences.
TEST(DdlParser, KeepsSchemasKeysChecksAndSequences) {
  // A schema-qualified table keeps its schema in its name, except public, which is dropped. An
  // unqualified REFERENCES finds the one table of that name in any schema. A foreign key written
  // without columns points at the whole primary key, composite ones included, and column UNIQUE
  // keys come before table ones.
  const ConstraintCase cases[] = {
      {"named schemas: two tables of one name are two tables; public is the default",
       "CREATE SCHEMA hosp;\nCREATE SCHEMA icu;\n"
       "CREATE TABLE hosp.patients (subject_id int PRIMARY KEY);\n"
       "CREATE TABLE \"icu\".\"Stays\" (stay_id int PRIMARY KEY,\n"
       "  subject_id int REFERENCES hosp.patients);\n"
       "CREATE TABLE icu.patients (id int PRIMARY KEY, stay_id int REFERENCES icu.\"Stays\");\n"
       "CREATE TABLE public.notes (id int, subject_id int);\n"
       "ALTER TABLE ONLY public.notes ADD CONSTRAINT n_p FOREIGN KEY (subject_id)\n"
       "  REFERENCES hosp.patients (subject_id);\n",
       {"hosp.patients", "icu.Stays", "icu.patients", "notes"},
       {"icu.Stays>hosp.patients many-to-one", "icu.patients>icu.Stays many-to-one",
        "notes>hosp.patients many-to-one"},
       "icu.patients",
       {"pk(id)", "fk(stay_id)>icu.Stays(stay_id)"}},
      {"an unqualified reference finds the one table of its name",
       "CREATE TABLE lab.items (id int PRIMARY KEY);\n"
       "CREATE TABLE lab.results (id int PRIMARY KEY, item_id int REFERENCES items);",
       {"lab.items", "lab.results"},
       {"lab.results>lab.items many-to-one"},
       "lab.results",
       {"pk(id)", "fk(item_id)>lab.items(id)"}},
      {"composite keys, table and column UNIQUE, deferral",
       "CREATE TABLE visits (patient_id int, visit_no smallint,\n"
       "  PRIMARY KEY (patient_id, visit_no));\n"
       "CREATE TABLE labs (id int PRIMARY KEY, patient_id int NOT NULL,\n"
       "  visit_no smallint NOT NULL, code char(5) UNIQUE, UNIQUE (patient_id, code),\n"
       "  CONSTRAINT labs_visit FOREIGN KEY (patient_id, visit_no)\n"
       "    REFERENCES visits (patient_id, visit_no) DEFERRABLE INITIALLY DEFERRED);\n",
       {"visits", "labs"},
       {"labs>visits many-to-one"},
       "labs",
       {"pk(id)", "unique(code)", "unique(patient_id,code)",
        "fk(patient_id,visit_no)>visits(patient_id,visit_no) deferrable initially-deferred"}},
      {"a composite foreign key added by ALTER TABLE points at the primary key",
       "CREATE TABLE visits (patient_id int, visit_no smallint,\n"
       "  PRIMARY KEY (patient_id, visit_no));\n"
       "CREATE TABLE notes (patient_id int, visit_no smallint, id int);\n"
       "ALTER TABLE ONLY notes ADD CONSTRAINT notes_visit FOREIGN KEY (patient_id, visit_no)\n"
       "  REFERENCES visits DEFERRABLE;\n"
       "ALTER TABLE notes ADD PRIMARY KEY (id, patient_id);\n",
       {"visits", "notes"},
       {"notes>visits many-to-one"},
       "notes",
       {"pk(id,patient_id)", "fk(patient_id,visit_no)>visits(patient_id,visit_no) deferrable"}},
      {"checks: IN, = ANY (ARRAY[...]) as dumps write it, BETWEEN, comparisons, length",
       "CREATE TABLE c (\n"
       "  status varchar(10) CHECK (status IN ('open', 'it''s')),\n"
       "  score int CONSTRAINT score_range CHECK (score BETWEEN 0 AND 100),\n"
       "  code char(5) CHECK (length(code) = 5),\n"
       "  qty int, CHECK (qty >= 1 AND qty < 1000.5), CHECK ((0 < (qty)::numeric)),\n"
       "  kind text, CONSTRAINT kind_any CHECK (((kind)::text = ANY ((ARRAY['a'::character "
       "varying, 'b'::character varying])::text[]))),\n"
       "  x int, CHECK (x > 0 OR x IS NULL), CHECK (x <> -1)\n"
       ");\n"
       "ALTER TABLE c ADD CONSTRAINT c_len CHECK (char_length(status) <= 10);\n",
       {"c"},
       {},
       "c",
       {"check status in {open,it's}", "check score [0, 100]", "check length(code) [5, 5]",
        "check qty [1, ]", "check qty [, 1000.5)", "check qty (0, ]", "check kind in {a,b}",
        "check x > 0 OR x IS NULL: no rule", "check x <> - 1: no rule",
        "check length(status) [, 10]"}},
      {"sequences as PostgreSQL names them; identity and computed columns",
       "CREATE TABLE s.t (id serial PRIMARY KEY, b BIGSERIAL, i int GENERATED ALWAYS AS "
       "IDENTITY,\n"
       "  j int GENERATED BY DEFAULT AS IDENTITY (START WITH 10),\n"
       "  k int DEFAULT nextval('s.k_seq'::regclass), d date DEFAULT CURRENT_DATE,\n"
       "  total int GENERATED ALWAYS AS (i + j) STORED);\n"
       "CREATE TABLE \"Mixed\" (\"Id\" serial, Other smallserial);\n",
       {"s.t", "Mixed"},
       {},
       "s.t",
       {"pk(id)", "seq id>s.t_id_seq", "seq b>s.t_b_seq", "seq i>s.t_i_seq", "always i",
        "seq j>s.t_j_seq", "seq k>s.k_seq", "computed total"}},
      {"a default set as pg_dump writes it: the column draws from its sequence",
       "CREATE TABLE public.visits (id integer NOT NULL, code integer, n integer);\n"
       "CREATE SEQUENCE public.visits_id_seq AS integer START WITH 1 INCREMENT BY 1;\n"
       "ALTER SEQUENCE public.visits_id_seq OWNED BY public.visits.id;\n"
       "ALTER TABLE ONLY public.visits ALTER COLUMN id SET DEFAULT\n"
       "  nextval('public.visits_id_seq'::regclass);\n"
       "ALTER TABLE visits ALTER Code SET DEFAULT nextval('codes'), ALTER n SET DEFAULT 0;\n"
       "ALTER TABLE ONLY public.visits ADD CONSTRAINT visits_pkey PRIMARY KEY (id);\n",
       {"visits"},
       {},
       "visits",
       {"pk(id)", "seq id>public.visits_id_seq", "seq code>codes"}},
      {"quoted names keep their case in sequence names",
       "CREATE TABLE \"Mixed\" (\"Id\" serial, Other smallserial);\n",
       {"Mixed"},
       {},
       "Mixed",
       {"seq Id>Mixed_Id_seq", "seq Other>Mixed_other_seq"}},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    auto parsed = parse_ddl(test.ddl, Provider::Postgres);
    ASSERT_TRUE(parsed.ok()) << parsed.error().message;
    const Schema& schema = parsed.value().schema;
    // Names such as "hosp.patients" and "icu.Stays" show the schema part; the quotes around
    // "icu"."Stays" are gone.
    EXPECT_EQ(table_names(schema), test.tables);
    EXPECT_EQ(relationships_of(schema), test.relationships);
    // Two comparisons joined by AND become two qty rules, and 0 < qty is turned round into (0, ].
    // OR and <> leave no rule, and the expression shows its tokens rejoined with spaces, so -1
    // prints as - 1. Serial and identity columns get table_column_seq with the schema in front, as
    // s.t_id_seq. Unquoted Other is folded to other in the sequence name, and a later SET DEFAULT
    // nextval(...) finds Code as code.
    EXPECT_EQ(constraints_of(schema, test.table), test.constraints);
  }
}

TEST(DdlParser, NamesSequencesAsPostgresCutsThem) {
  // The name is table_column_seq. When that would pass PostgreSQL's 63-character limit both parts
  // are cut, here from 40 and 30 letters to 29 each, so 29 + 1 + 29 + 4 = 63.
  EXPECT_EQ(serial_sequence_name("visits", "id"), "visits_id_seq");
  const std::string name = serial_sequence_name(std::string(40, 'a'), std::string(30, 'b'));
  EXPECT_EQ(name, std::string(29, 'a') + "_" + std::string(29, 'b') + "_seq");
  EXPECT_EQ(name.size(), 63u);
}

// The public clinical data model: its 39 tables and 176 foreign keys are all read.
TEST(DdlParser, ReadsThePublicClinicalModelWhole) {
  auto parsed = parse_ddl(read_fixture("public/omop-cdm-5.4-postgresql.sql"), Provider::Postgres);
  ASSERT_TRUE(parsed.ok()) << parsed.error().message;
  const Schema& schema = parsed.value().schema;
  EXPECT_EQ(schema.tables.size(), 39u);
  std::size_t keys = 0;
  std::size_t primary = 0;
  for (const auto& table : schema.tables) {
    keys += table.foreign_keys.size();
    primary += table.primary_key.empty() ? 0 : 1;
    // Every foreign key must name a table the script defines, so none of the 176 points outside
    // the model.
    for (const auto& key : table.foreign_keys) {
      EXPECT_TRUE(std::any_of(schema.tables.begin(), schema.tables.end(),
                              [&](const Table& t) { return t.name == key.referenced_table; }))
          << table.name << " > " << key.referenced_table;
    }
  }
  EXPECT_EQ(keys, 176u);
  EXPECT_GT(primary, 0u);
}
