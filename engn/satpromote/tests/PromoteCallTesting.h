// Test support of the promotion's routines in the test's own process, on
// the fixture servers of the store the test chose: the servers made, the
// local database LOCALDB (the one promote runs in), a CLI environment and
// connection in the place of promote's connection B, and the library's
// steps and fault hooks put back after every test.
#pragma once

#include <gtest/gtest.h>

#include <map>

#include "PromoteTesting.h"
#include "kvtfault.h"
#include "promotecall.h"

namespace satpromotetest {

// An environment and a connection, automatic commit off as promote has it;
// rolled back, disconnected and freed at the end.
class CliPair {
public:
    CliPair() {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        SQLSetConnectAttr(dbc, 102, nullptr, SQL_NTS);
    }
    ~CliPair() {
        SQLTransact(env, dbc, 1);
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
    }
    CliPair(const CliPair&) = delete;
    CliPair& operator=(const CliPair&) = delete;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
};

class PromoteCallTest : public kvtstoretest::PromoteServersTest {
protected:
    PromoteCallTest() = default;
    void SetUp() override {
        PromoteServersTest::SetUp();
        kvtFaultReset();
        kvtcliSetLocalDataSource("LOCALDB");
    }
    void TearDown() override {
        kvtFaultReset();
        kvtcliRecordStatements(0);
        kvtcliResetRecordedStatements();
        satpromote::promoteSteps() = satpromote::defaultPromoteSteps();
        kvtcliSetLocalDataSource(nullptr);
    }
    // Runs statements on a server through a connection of the test, committed.
    void runOn(const std::string& alias, const std::vector<std::string>& statements) {
        kvtstoretest::StoreSession session;
        ASSERT_TRUE(session.connect(alias)) << alias;
        for (const std::string& sql : statements) ASSERT_EQ(session.run(sql), 0) << sql << ": " << session.lastMessage();
    }
    std::string rowsOn(const std::string& alias, const std::string& sql) {
        kvtstoretest::StoreSession session;
        EXPECT_TRUE(session.connect(alias)) << alias;
        return session.rows(sql);
    }
    // A fresh store database standing for a satellite, with the replication
    // control tables and the satellite administration tables.
    void makeSatellite(const std::string& alias) {
        sqlca ca{};
        sqlecrea(alias.c_str(), alias.c_str(), nullptr, nullptr, nullptr, 0, nullptr, &ca);
        ASSERT_EQ(ca.sqlcode, 0) << alias;
        std::vector<std::string> seeds = zqtest::promote::seedStatements("jvbtables.sql", "");
        for (const std::string& s : zqtest::promote::seedStatements("satadmin.sql", ""))
            if (s.starts_with("CREATE")) seeds.push_back(s);
        runOn(alias, seeds);
    }
    // Runs a script statement by statement (a statement ends with ";" at a
    // line's end) on `first`, "CONNECT TO x;" switching to the database
    // `servers` maps x to; a failing statement fails the test with its text.
    void runScript(std::string_view script, const std::string& first,
                   const std::map<std::string, std::string>& servers = {}) {
        auto session = std::make_unique<kvtstoretest::StoreSession>();
        ASSERT_TRUE(session->connect(first)) << first;
        std::string statement;
        size_t at = 0;
        while (at < script.size()) {
            const size_t end = std::min(script.find('\n', at), script.size());
            const std::string line(script.substr(at, end - at));
            at = end + 1;
            if (statement.empty() && (line.empty() || line.starts_with("--"))) continue;
            statement += (statement.empty() ? "" : "\n") + line;
            if (line.empty() || line.back() != ';') continue;
            statement.pop_back();
            if (statement.starts_with("CONNECT TO ")) {
                const std::string server = statement.substr(11);
                const auto to = servers.find(server);
                ASSERT_NE(to, servers.end()) << "no database for " << server;
                session = std::make_unique<kvtstoretest::StoreSession>();
                ASSERT_TRUE(session->connect(to->second)) << to->second;
            } else {
                // The stores take the special register in its one-word form only.
                for (size_t r = statement.find("CURRENT TIMESTAMP"); r != std::string::npos;
                     r = statement.find("CURRENT TIMESTAMP", r))
                    statement[r + 7] = '_';
                const int32_t code = session->run(statement);
                ASSERT_EQ(code, 0) << "[" << statement << "]: " << session->lastMessage();
            }
            statement.clear();
        }
        EXPECT_EQ(statement, "") << "a statement without its end";
    }
    // A new data source on the database of `source` with another product
    // identifier. The name is new to the process: the driver manager keeps
    // what it read of a data source's entries for a while, so that a
    // changed entry of a known one may not be seen yet.
    static std::string addVariant(const std::string& source, const std::string& productId) {
        static int variants = 0;
        const std::string name = "VAR" + std::to_string(++variants);
        std::istringstream lines(kvtstoretest::fileText(getenv("ODBCINI")));
        zqtest::DataSourceEntries entries;
        bool in = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("[")) {
                in = line == "[" + source + "]";
                continue;
            }
            const size_t eq = line.find('=');
            if (!in || eq == std::string::npos) continue;
            auto trim = [](std::string t) {
                t.erase(0, t.find_first_not_of(' '));
                t.erase(t.find_last_not_of(' ') + 1);
                return t;
            };
            const std::string key = trim(line.substr(0, eq));
            if (key != "KvtProductId") entries.push_back({key, trim(line.substr(eq + 1))});
        }
        entries.push_back({"KvtProductId", productId});
        zqtest::addDataSource(name, entries);
        return name;
    }
    // The texts given to SQLPrepare since the recorder was switched on.
    static std::vector<std::string> preparedTexts() {
        std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
        kvtcliRecordedStatements(records.data(), records.size());
        std::vector<std::string> texts;
        for (const auto& r : records)
            if (r.call && r.text && std::string(r.call) == "SQLPrepare") texts.push_back(r.text);
        return texts;
    }
};

}  // namespace satpromotetest
