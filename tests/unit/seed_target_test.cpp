// What a seed hands libpq: a user's connection string as libpq's settings, and a SQL script cut
// into batches of whole statements.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "seed/pg_settings.hpp"
#include "seed/sql_batches.hpp"

namespace {

using corvane_standins::bridge::pg_settings;
using corvane_standins::bridge::sql_batches;
using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairs_of(const corvane_standins::bridge::PgSettings& read) {
  Pairs pairs;
  for (const auto& setting : read.settings) pairs.emplace_back(setting.keyword, setting.value);
  return pairs;
}

TEST(SeedTarget, ConnectionStringsBecomeLibpqSettings) {
  struct Case {
    std::string text;
    Pairs settings;
    bool expand = false;
  };
  const Case cases[] = {
      // "w" is a piece without "=": refused.
      {"Host=db.local;Port=5433;Database=clinic;Username=ana;Password=p;w", {}},
      {"Host=db.local;Port=5433;Database=clinic;Username=ana;Password='p;w''x'",
       {{"connect_timeout", "10"},
        {"host", "db.local"},
        {"port", "5433"},
        {"dbname", "clinic"},
        {"user", "ana"},
        {"password", "p;w'x"}}},
      {" server = h ; User ID=u;Initial Catalog=d;SSL Mode=VerifyFull;Timeout=3;",
       {{"host", "h"},
        {"user", "u"},
        {"dbname", "d"},
        {"sslmode", "verify-full"},
        {"connect_timeout", "3"}}},
      {"host=a;dbname=b;user=c;sslmode=Require;application_name=x;HOST=z",
       {{"connect_timeout", "10"},
        {"dbname", "b"},
        {"user", "c"},
        {"sslmode", "require"},
        {"application_name", "x"},
        {"host", "z"}}},
      // The database of a pair is never read as settings of its own.
      {"Host=a;Database=host=evil user=x",
       {{"connect_timeout", "10"}, {"host", "a"}, {"dbname", "host=evil user=x"}}},
      {"  postgresql://u:p@h:5/d?sslmode=require  ",
       {{"connect_timeout", "10"}, {"dbname", "postgresql://u:p@h:5/d?sslmode=require"}},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    const auto read = pg_settings(c.text);
    if (c.settings.empty()) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(pairs_of(read.value()), c.settings);
    EXPECT_EQ(read.value().expand_dbname, c.expand);
  }
}

TEST(SeedTarget, AStringThatIsNotAConnectionIsRefusedWithoutBeingQuoted) {
  for (const std::string text :
       {"Host=h;Flavour=marker-9", "marker-9", "Host=h;marker-9", "Host=h;Password='marker-9"}) {
    SCOPED_TRACE(text);
    const auto read = pg_settings(text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message.find("marker-9"), std::string::npos) << read.error().message;
    EXPECT_NE(read.error().message.find("postgresql://"), std::string::npos);
  }
}

TEST(SeedTarget, BatchesEndOnlyAfterAStatement) {
  struct Case {
    std::string script;
    std::size_t least;
    std::vector<std::string> batches;
  };
  const Case cases[] = {
      {"INSERT 1;\nINSERT 2;\nINSERT 3;\n", 1, {"INSERT 1;", "\nINSERT 2;", "\nINSERT 3;"}},
      // The rest, shorter than asked, is the last batch as it stands.
      {"INSERT 1;\nINSERT 2;\nINSERT 3;\n", 12, {"INSERT 1;\nINSERT 2;", "\nINSERT 3;\n"}},
      {"A;B;C", 100, {"A;B;C"}},
      // No cut inside a string, a quoted name or a comment.
      {"I 'a;b''c;';J \"x;y\";K -- z;w\n;L /* p; /* q; */ r; */;",
       1,
       {"I 'a;b''c;';", "J \"x;y\";", "K -- z;w\n;", "L /* p; /* q; */ r; */;"}},
      // An unclosed string runs to the end.
      {"I 'a;b;", 1, {"I 'a;b;"}},
      {"  \n", 1, {}},
      {"", 1, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.script);
    std::vector<std::string> batches;
    for (const auto batch : sql_batches(c.script, c.least)) batches.emplace_back(batch);
    EXPECT_EQ(batches, c.batches);
  }
}

}  // namespace
