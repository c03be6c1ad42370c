// The stand-in Bridge's schema, library and learning endpoints, driven over loopback against
// the real process: the library and its use, DDL upload, connecting, learning and profiles.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "standin_process.hpp"
#include "standins/common/utc_clock.hpp"

namespace {

using namespace corvane_desktop::test_support;
using corvane_standins::utc_now;
using nlohmann::json;

const std::filesystem::path kDdlFixtures =
    std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / "ddl";

std::optional<Answer> get(int port, const std::string& target) {
  return ask(port, Request{"GET", target, {}, {}});
}

std::optional<Answer> post(int port, const std::string& target, const std::string& body) {
  return ask(port, Request{"POST", target, {"Content-Type: application/json"}, body});
}

std::vector<std::string> names_in(const json& list) {
  std::vector<std::string> names;
  for (const auto& item : list) names.push_back(item.value("name", ""));
  return names;
}

// Stops the stand-in and answers everything it wrote to stdout and stderr.
std::string stop_and_collect_output(Running& bridge) {
  bridge.standin->signal(SIGTERM);
  EXPECT_TRUE(bridge.standin->exited_within(std::chrono::seconds(5)));
  return bridge.standin->output() + bridge.standin->errors();
}

TEST(StandinPopulation, LibrarySchemasAreHonestAndUsingOneMakesItCurrent) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  EXPECT_EQ(expect_error(get(bridge.port, "/api/corvane/schema"), 404, "NOT_FOUND"),
            "No schema is loaded yet: use a library schema, upload DDL or connect a database "
            "first");

  const json library = data_of(get(bridge.port, "/api/corvane/library"));
  ASSERT_TRUE(library.is_array());
  ASSERT_GE(library.size(), 3u);
  EXPECT_EQ(library[0], json::parse(R"({
    "name": "clinic-demo", "displayName": "Outpatient clinic", "category": "Demo",
    "description": "Patients and encounters with a foreign key between them.",
    "tableCount": 2, "relationshipCount": 1, "version": "1.0.0", "tags": ["demo", "hl7"]})"));
  // Every entry's counts match the schema that its use answers; clinic-demo is used last.
  for (auto it = library.rbegin(); it != library.rend(); ++it) {
    const std::string name = it->value("name", "");
    SCOPED_TRACE(name);
    const json schema = data_of(post(bridge.port, "/api/corvane/library/" + name + "/use", "{}"));
    ASSERT_TRUE(schema.is_object());
    EXPECT_EQ(schema["tables"].size(), (*it)["tableCount"].get<std::size_t>());
    EXPECT_EQ(schema["relationships"].size(), (*it)["relationshipCount"].get<std::size_t>());
    EXPECT_EQ(schema.value("mermaidDiagram", "").rfind("erDiagram\n", 0), 0u);
  }

  const json current = data_of(get(bridge.port, "/api/corvane/schema"));
  ASSERT_EQ(current["tables"].size(), 2u);
  EXPECT_EQ(names_in(current["tables"]), (std::vector<std::string>{"patients", "encounters"}));
  EXPECT_EQ(current["relationships"], json::parse(R"([
    {"fromTable": "encounters", "toTable": "patients", "cardinality": "many-to-one"}])"));
  const json& patients = current["tables"][0];
  EXPECT_EQ(patients.value("classification", ""), "Patient");
  EXPECT_GT(patients.value("confidence", 0.0), 0.9);
  EXPECT_EQ(patients["columns"][0], json::parse(R"({"name": "id", "dataType": "SERIAL",
    "isPrimaryKey": true, "isForeignKey": false, "nullable": false})"));
  const json& encounters = current["tables"][1];
  EXPECT_EQ(encounters.value("classification", ""), "Encounter");
  EXPECT_EQ(encounters["columns"][1], json::parse(R"({"name": "patient_id", "dataType": "INTEGER",
    "isPrimaryKey": false, "isForeignKey": true, "referencedTable": "patients",
    "referencedColumn": "id", "nullable": false})"));

  // The body of a use may be empty or any object; other bodies are refused.
  for (const std::string body : {"", "  ", "{}", R"({"x": 1})"}) {
    SCOPED_TRACE("body '" + body + "'");
    data_of(post(bridge.port, "/api/corvane/library/hospital-ehr/use", body));
  }
  for (const std::string body : {"[]", "nope", "\"clinic-demo\"", "{"}) {
    SCOPED_TRACE("body '" + body + "'");
    EXPECT_EQ(expect_error(post(bridge.port, "/api/corvane/library/clinic-demo/use", body), 400,
                           "VALIDATION_ERROR"),
              "Request body must be a JSON object");
  }
  EXPECT_EQ(names_in(data_of(get(bridge.port, "/api/corvane/schema"))["tables"]).size(), 6u)
      << "the refused uses changed the current schema";
}

TEST(StandinPopulation, UseTakesTheNameDecodedAndQuotesUnknownNamesSafely) {
  struct Case {
    std::string segment;
    std::optional<std::string> message;  // nullopt: the use succeeds
  };
  const Case cases[] = {
      {"clinic%2Ddemo", std::nullopt},
      {"no-such", "No library schema named \"no-such\""},
      {"Clinic-Demo", "No library schema named \"Clinic-Demo\""},
      {"clinic%20demo", "No library schema named \"clinic demo\""},
      {"a%2Fb", "No library schema named \"a/b\""},
      {"x%22%5C", "No library schema named \"x\\\"\\\\\""},
      {"%0A%1B[2J%E2%80%AE%FF", "No library schema named \"\\x0A\\x1B[2J\\u{202E}\\xFF\""},
      {"bad%zz", "No library schema named \"bad%zz\""},
      {"bad%2", "No library schema named \"bad%2\""},
      {std::string(70, 'n'), "No library schema named \"" + std::string(64, 'n') + "…\""},
  };
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.segment);
    const auto answer = post(bridge.port, "/api/corvane/library/" + c.segment + "/use", "{}");
    if (!c.message) {
      EXPECT_EQ(data_of(answer)["tables"].size(), 2u);
    } else {
      EXPECT_EQ(expect_error(answer, 404, "NOT_FOUND"), *c.message);
    }
  }
  // No name at all is no route.
  expect_error(post(bridge.port, "/api/corvane/library//use", "{}"), 404, "NOT_FOUND");
  expect_error(get(bridge.port, "/api/corvane/library/clinic-demo/use"), 405, "METHOD_NOT_ALLOWED");
}

TEST(StandinPopulation, UploadReadsDdlIntoTheCurrentSchema) {
  struct Case {
    std::string fixture;
    std::optional<std::string> provider;  // nullopt: not sent
    std::vector<std::string> tables;
    std::size_t relationships;
    std::size_t warnings;
  };
  const Case cases[] = {
      {"postgres_dump.sql", "postgres", {"patients", "encounters", "Order", "diagnoses"}, 3, 10},
      {"sqlserver.sql", "sqlserver", {"Patients", "Providers", "Encounters"}, 2, 3},
      // Without a provider the script is read as PostgreSQL; GO and [names] still work, and
      // "dbo" is a schema like any other.
      {"sqlserver.sql", std::nullopt, {"dbo.Patients", "dbo.Providers", "dbo.Encounters"}, 2, 3},
      {"mysql.sql", "mysql", {"patients", "prescriptions"}, 1, 4},
  };
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture + " as " + c.provider.value_or("(none)"));
    json body = {{"ddl", read_file(kDdlFixtures / c.fixture)}};
    ASSERT_FALSE(body["ddl"].get<std::string>().empty());
    if (c.provider) body["provider"] = *c.provider;
    const json data = data_of(post(bridge.port, "/api/corvane/schema/upload", body.dump()));
    ASSERT_TRUE(data.is_object());
    EXPECT_EQ(names_in(data["schema"]["tables"]), c.tables);
    EXPECT_EQ(data["schema"]["relationships"].size(), c.relationships);
    EXPECT_EQ(data.value("warnings", json::array()).size(), c.warnings);
    EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/schema")), data["schema"]);
  }
  // A script without anything to warn about has no "warnings" key.
  const json clean = data_of(post(bridge.port, "/api/corvane/schema/upload",
                                  R"({"ddl": "CREATE TABLE patients (id int PRIMARY KEY);"})"));
  EXPECT_FALSE(clean.contains("warnings")) << clean.dump();
  EXPECT_EQ(clean["schema"]["tables"][0].value("classification", ""), "Patient");
}

TEST(StandinPopulation, UploadRefusesBadBodiesWithTheirEnvelopes) {
  struct Case {
    const char* title;
    std::string body;
    std::string code;
    std::string message;
  };
  const std::string table = "CREATE TABLE t (a int);";
  const auto ddl_of_size = [&table](std::size_t size) {
    return json{{"ddl", table + std::string(size - table.size(), ' ')}}.dump();
  };
  const std::string not_object = "Request body must be a JSON object";
  const std::string providers =
      "provider must be one of \"postgres\", \"sqlserver\", \"mysql\", \"sqlite\"";
  const Case cases[] = {
      {"not JSON", "CREATE TABLE t (a int);", "VALIDATION_ERROR", not_object},
      {"empty body", "", "VALIDATION_ERROR", not_object},
      {"an array", R"(["CREATE TABLE t (a int);"])", "VALIDATION_ERROR", not_object},
      {"ddl missing", R"({"provider": "postgres"})", "VALIDATION_ERROR", "ddl must be a string"},
      {"ddl a number", R"({"ddl": 5})", "VALIDATION_ERROR", "ddl must be a string"},
      {"ddl null", R"({"ddl": null})", "VALIDATION_ERROR", "ddl must be a string"},
      {"ddl empty", R"({"ddl": ""})", "VALIDATION_ERROR", "ddl must not be empty"},
      {"ddl blank", R"({"ddl": " \n\t "})", "VALIDATION_ERROR", "ddl must not be empty"},
      {"ddl of 1 MiB and one byte", ddl_of_size(1024 * 1024 + 1), "VALIDATION_ERROR",
       "DDL is larger than 1 MiB"},
      {"ddl of 2 MiB", ddl_of_size(2 * 1024 * 1024), "VALIDATION_ERROR",
       "DDL is larger than 1 MiB"},
      {"body of 5 MB", ddl_of_size(5 * 1000 * 1000), "VALIDATION_ERROR",
       "DDL is larger than 1 MiB"},
      {"unknown provider", json{{"ddl", table}, {"provider", "oracle"}}.dump(), "VALIDATION_ERROR",
       providers},
      {"provider in capitals", json{{"ddl", table}, {"provider", "POSTGRES"}}.dump(),
       "VALIDATION_ERROR", providers},
      {"provider a number", json{{"ddl", table}, {"provider", 1}}.dump(), "VALIDATION_ERROR",
       providers},
      {"no CREATE TABLE", R"({"ddl": "INSERT INTO t VALUES (1);"})", "DDL_PARSE_ERROR",
       "Could not read the DDL: No CREATE TABLE statement found in the script"},
      {"broken table", json{{"ddl", "-- patients\n\nCREATE TABLE patients (id int"}}.dump(),
       "DDL_PARSE_ERROR",
       "Could not read the DDL: Line 3, column 23: CREATE TABLE \"patients\" has unbalanced "
       "parentheses: this \"(\" is never closed"},
      {"nothing readable", R"({"ddl": "CREATE TABLE (;"})", "DDL_PARSE_ERROR",
       "Could not read the DDL: Line 1, column 14: CREATE TABLE without a table name"},
  };
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    EXPECT_EQ(expect_error(post(bridge.port, "/api/corvane/schema/upload", c.body), 400, c.code),
              c.message);
  }
  // A DDL of exactly 1 MiB is still read.
  EXPECT_EQ(data_of(post(bridge.port, "/api/corvane/schema/upload",
                         ddl_of_size(1024 * 1024)))["schema"]["tables"]
                .size(),
            1u);
}

TEST(StandinPopulation, ConnectChecksTheStringButNeverRepeatsIt) {
  struct Case {
    std::string provider;
    std::string connection_string;
    bool well_formed;
  };
  // Every string holds "secret-" so that any echo of it can be found.
  const Case cases[] = {
      {"postgres", "just secret-words here", false},
      {"postgres", "Host=db;secret-flag", false},
      {"mysql", "=secret-value", false},
      {"postgres", "Host=h;Password='secret-unclosed", false},
      {"postgres", "mysql://secret-host/db", false},
      {"postgres", "Host=x\nPassword=secret-newline", false},
      {"sqlite", "secret-file.txt", false},
      {"sqlserver", "   ", false},
      {"postgres", "Host=db-secret-1;Database=clinic;Password=pw-secret-2", true},
      {"postgres", "  Host = h ; Password = secret-spaced ;", true},
      {"postgres", "postgresql://user:secret-3@db.local:5432/clinic?sslmode=require", true},
      {"sqlserver", "Server=tcp:h,1433;Password='a;b secret-4';Encrypt=true", true},
      {"mysql", "mysql://root:secret-5@localhost/clinic", true},
      {"sqlite", "/data/secret-6.sqlite3", true},
      {"sqlite", "Data Source=secret-7.db", true},
  };
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& c : cases) {
    SCOPED_TRACE(c.provider + " " + json(c.connection_string).dump());
    const auto answer =
        post(bridge.port, "/api/corvane/connect",
             json{{"provider", c.provider}, {"connectionString", c.connection_string}}.dump());
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->body.find("secret-"), std::string::npos) << answer->body;
    if (!c.well_formed) {
      const std::string message = expect_error(answer, 400, "INVALID_CONNECTION_STRING");
      EXPECT_NE(message.find("key=value"), std::string::npos) << message;
      continue;
    }
    const json data = data_of(answer);
    EXPECT_EQ(names_in(data["tables"]), (std::vector<std::string>{"patients", "encounters"}));
    EXPECT_EQ(data["relationships"].size(), 1u);
    ASSERT_TRUE(data["warnings"].is_array() && data["warnings"].size() == 1) << data.dump();
    EXPECT_EQ(data["warnings"][0],
              "No database was contacted: the sample schema \"Outpatient clinic\" stands in for "
              "the database's schema.");
    json without_warnings = data;
    without_warnings.erase("warnings");
    EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/schema")), without_warnings);
  }

  const std::string providers =
      "provider must be one of \"postgres\", \"sqlserver\", \"mysql\", \"sqlite\"";
  const std::string needs_string = "connectionString must be a non-empty string";
  const std::pair<std::string, std::string> refused[] = {
      {R"({"connectionString": "Host=x"})", providers},
      {R"({"provider": "oracle", "connectionString": "Host=x"})", providers},
      {R"({"provider": "postgres"})", needs_string},
      {R"({"provider": "postgres", "connectionString": ""})", needs_string},
      {R"({"provider": "postgres", "connectionString": 5})", needs_string},
      {"Host=x", "Request body must be a JSON object"},
  };
  for (const auto& [body, message] : refused) {
    SCOPED_TRACE(body);
    EXPECT_EQ(
        expect_error(post(bridge.port, "/api/corvane/connect", body), 400, "VALIDATION_ERROR"),
        message);
  }

  const std::string output = stop_and_collect_output(bridge);
  EXPECT_NE(output.find("POST /api/corvane/connect"), std::string::npos) << output;
  EXPECT_EQ(output.find("secret-"), std::string::npos) << output;
}

TEST(StandinPopulation, LearningNeedsAWholeSampleSizeAndASchema) {
  const std::string bad_size = "sampleSize must be a whole number from 1 to 100000";
  const std::string bodies[] = {
      R"({"sampleSize": 0})",
      R"({"sampleSize": -1})",
      R"({"sampleSize": 1.5})",
      R"({"sampleSize": "10"})",
      R"({"sampleSize": true})",
      R"({"sampleSize": null})",
      R"({"sampleSize": [10]})",
      R"({})",
      R"({"sampleSize": 100001})",
      R"({"sampleSize": 1e300})",
      R"({"sampleSize": 18446744073709551615})",
  };
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  for (const auto& body : bodies) {
    SCOPED_TRACE(body);
    EXPECT_EQ(expect_error(post(bridge.port, "/api/corvane/learn", body), 400, "VALIDATION_ERROR"),
              bad_size);
  }
  EXPECT_EQ(expect_error(post(bridge.port, "/api/corvane/learn", "[]"), 400, "VALIDATION_ERROR"),
            "Request body must be a JSON object");
  // A fresh stand-in has no schema to learn from.
  EXPECT_EQ(expect_error(post(bridge.port, "/api/corvane/learn", R"({"sampleSize": 1000})"), 409,
                         "NO_SCHEMA"),
            "Load or connect a schema before learning");
  EXPECT_EQ(data_of(get(bridge.port, "/api/corvane/profiles")), json::array());
}

TEST(StandinPopulation, LearnedProfilesAreListedNewestFirst) {
  Running bridge = start_ready();
  ASSERT_FALSE(testing::Test::HasFailure());
  const std::regex iso_time(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ)");
  const auto learn = [&bridge](int sample_size) {
    return data_of(post(bridge.port, "/api/corvane/learn",
                        json{{"sampleSize", sample_size}}.dump()))["profile"];
  };

  const std::string before = utc_now();
  data_of(post(bridge.port, "/api/corvane/library/clinic-demo/use", "{}"));
  const json first = learn(10);
  const std::string after = utc_now();
  EXPECT_EQ(first.value("name", ""), "clinic-demo-profile-1");
  EXPECT_EQ(first.value("tableCount", 0), 2);
  EXPECT_EQ(first.value("rowCount", 0), 20);
  const std::string created = first.value("createdAt", "");
  EXPECT_TRUE(std::regex_match(created, iso_time)) << created;
  EXPECT_TRUE(before <= created && created <= after) << before << " " << created << " " << after;

  json upload = {{"ddl", read_file(kDdlFixtures / "postgres_dump.sql")}};
  data_of(post(bridge.port, "/api/corvane/schema/upload", upload.dump()));
  const json second = learn(100000);
  EXPECT_EQ(second.value("name", ""), "uploaded-profile-2");
  EXPECT_EQ(second.value("tableCount", 0), 4);
  EXPECT_EQ(second.value("rowCount", 0), 400000);

  data_of(post(bridge.port, "/api/corvane/connect",
               R"({"provider": "sqlite", "connectionString": "clinic.db"})"));
  const json third = learn(1);
  EXPECT_EQ(third.value("name", ""), "connected-profile-3");

  const json profiles = data_of(get(bridge.port, "/api/corvane/profiles"));
  EXPECT_EQ(profiles, (json{third, second, first}));
}

}  // namespace
