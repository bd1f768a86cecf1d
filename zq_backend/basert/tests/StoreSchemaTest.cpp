// The first family's view of an engine store database: a table that the
// engine's CLI made in a schema is read through ZQOdbc with that schema as
// prefix, on the same data source.
#include "queries.h"
// The engine's side (its CLI maps the ODBC names onto its own calls).
#include "StoreTesting.h"

namespace {

using namespace kvtstoretest;

TEST(KvtCreateDropZQOdbc, PrefixReadsTheSchemaTheCliMade) {
    StoreInstance store;
    ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
              0);
    {
        CliConnection cli;
        ASSERT_TRUE(SQL_SUCCEEDED(cli.connect("SAMPLE"))) << cli.connectState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.exec("CREATE TABLE SAMPLTBC.T (ID INTEGER, NAME VARCHAR(20))"))) << cli.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.exec("INSERT INTO SAMPLTBC.T VALUES (7, 'seven')"))) << cli.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.commit()));
    }
    // The first family logs on as it always does: with a user and password
    // on PostgreSQL, as the process on SQLite.
    const bool pg = store.backend() == zqtest::Backend::PostgreSQL;
    const zqtest::PostgresServer server = pg ? zqtest::postgresServer() : zqtest::PostgresServer{};
    ZQOdbcConnect connection;
    ASSERT_EQ(connection.connect("SAMPLE", server.user.c_str(), server.password.c_str(), pg ? 0 : 1), 0);
    ASSERT_EQ(connection.openSchema("SAMPLTBC"), 0);
    EXPECT_EQ(zqtest::queryNumber(connection, "SELECT ID FROM SAMPLTBC.T WHERE NAME = 'seven'"), 7);
    ASSERT_EQ(connection.disconnect(), 0);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqledrpd_api("SAMPLE", "", ca); }), 0);
}

}  // namespace
