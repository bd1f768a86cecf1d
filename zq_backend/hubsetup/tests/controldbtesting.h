// What the tests of the control database's creation and initialisation
// share: an engine instance of the test's own whose databases go to the
// store that ZQ_TEST_DB chooses (StoreTesting.h), the set-up program run as
// a process on it, and the rows of the created database read through a CLI
// connection of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "ScratchFolder.h"
#include "StoreTesting.h"
#include "programrun.h"
#include "targetpaths.h"

namespace cdbtest {

// The credentials of the store's databases: none on SQLite, the server's
// on PostgreSQL.
struct Credentials {
    std::string user, password;
};

class ControlDbStore : public testing::Test {
protected:
    kvtstoretest::StoreInstance store;
    zqtest::ScratchFolder scratch{"zqcontroldb"};

    bool postgres() const { return store.backend() == zqtest::Backend::PostgreSQL; }
    Credentials credentials() const {
        if (!postgres()) return {};
        const zqtest::PostgresServer server = zqtest::postgresServer();
        return {server.user, server.password};
    }

    // hubsetup with the words, its report folder the scratch folder; the
    // report of the code is in `report`.
    zqtest::ProgramEnd hubsetup(const std::vector<std::string>& words,
                                std::vector<std::pair<std::string, std::string>> variables = {}) {
        std::vector<std::string> args = {ZQ_HUBSETUP};
        args.insert(args.end(), words.begin(), words.end());
        variables.emplace_back("ZQS_LOGGING", scratch.path().string());
        zqtest::ProgramEnd end = zqtest::ProgramRun(scratch, "hubsetup").run(args, variables);
        report = scratch.read("RZT2RG" + words.at(0) + ".LOG");
        return end;
    }
    std::string report;

    // The database of alias made by hubsetup 10 (no path, no territory).
    void createDatabase(const std::string& alias) {
        const zqtest::ProgramEnd end = hubsetup({"10", alias, alias, "NULL", "NULL", "NULL"});
        ASSERT_EQ(end.status, 0) << end.err << report;
    }

    // The directory entry of an alias; false when there is none.
    static bool entryOf(const std::string& alias, sqledinfo& found) {
        bool seen = false;
        uint16_t handle = 0, count = 0;
        EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqledosd("", &handle, &count, ca); }), 0);
        for (uint16_t i = 0; i < count; ++i) {
            sqledinfo* entry = nullptr;
            EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqledgne(handle, &entry, ca); }), 0);
            if (entry && kvtapptest::paddedText(entry->alias, 8) == alias) {
                found = *entry;
                seen = true;
            }
        }
        EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqledcls(handle, ca); }), 0);
        return seen;
    }

    // The whole path of an alias's database ("" when there is none).
    static std::string pathOf(const std::string& alias) {
        std::string path;
        uint16_t handle = 0, count = 0;
        EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqledosd_dx("", &handle, 8, &count, ca); }), 0);
        for (uint16_t i = 0; i < count; ++i) {
            sqledinfo_dx* entry = nullptr;
            EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqledgne_dx(handle, &entry, ca); }), 0);
            if (entry && kvtapptest::paddedText(entry->entry.alias, 8) == alias) path = entry->path;
        }
        EXPECT_EQ(kvtapptest::sqlcodeOf([&](sqlca* ca) { return sqledcls_dx(handle, ca); }), 0);
        return path;
    }

    // A CLI connection to the data source with the store's credentials.
    void connect(kvtstoretest::CliConnection& cli, const std::string& alias) {
        const Credentials c = credentials();
        ASSERT_TRUE(SQL_SUCCEEDED(cli.connect(alias, c.user, c.password))) << cli.connectState();
    }
    // One number of a query on the data source.
    long long number(const std::string& alias, const std::string& sql) {
        kvtstoretest::CliConnection cli;
        connect(cli, alias);
        const std::string rows = cli.rows(sql);
        EXPECT_FALSE(rows.empty()) << sql << ": " << cli.lastState();
        return rows.empty() ? -1 : std::stoll(rows);
    }
    std::string rows(const std::string& alias, const std::string& sql) {
        kvtstoretest::CliConnection cli;
        connect(cli, alias);
        return cli.rows(sql);
    }
};

}  // namespace cdbtest
