// A database's configuration through cfgica: the session's list (209,
// 232; copied out by 206, 227), the lists read for the caller (203, 205,
// 226, 230), a parameter changed (204, 228) and its information (207). The
// databases are local databases of the test instance (their db.cfg); the
// connections go to a data source of the alias on the test's back end
// (SQLite, or the PostgreSQL server of scripts/pg).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "CfgOdbcTesting.h"
#include "CfgaTesting.h"
#include "cfgcalls.h"
#include "dirstore.h"
#include "instlayout.h"
#include "sqlotext.h"

namespace {

using cfgatest::call;
using cfgatest::OwnedList;
using cfgatest::RecordingClient;
using cfgatest::session;

constexpr const char* kParm = "APP_CTL_HEAP_SZ";  // a database parameter, 128 in a new database

bool sameName(const char* a, const char* b) { return sqlomcpi(a, b, 0) == 0; }

// The value of `name` in a list, "<none>" when it is not there.
std::string valueIn(cfgList<cfgDBCCFG>* list, const char* name) {
    for (cfgDBCCFG* p = list ? list->first() : nullptr; p; p = list->next())
        if (sameName(p->name.text(), name)) return p->value.text();
    return "<none>";
}

// The value the database's db.cfg holds.
std::string fileValue(const std::string& alias, const char* name) {
    cfgList<cfgDBCCFG>* list = nullptr;
    sqlca ca{};
    cfgReadDbcDirectory(CFG_READ_VALUES, alias.c_str(), &list, &ca);
    OwnedList<cfgDBCCFG> held(list);
    return valueIn(list, name);
}

void setConnection(cfgDBConnectInfo& info, const std::string& alias, const std::vector<std::string>& logOn,
                   int16_t node = -1) {
    info.setDbName(alias.c_str());
    info.setUserID(logOn.empty() ? "" : logOn[0].c_str());
    info.setUserPW(logOn.empty() ? "" : logOn[1].c_str());
    info.nodeNumber = node;
}

cfgDBCCFG parameter(const char* name, const char* value) {
    cfgDBCCFG parm;
    parm.setName(name);
    parm.setValue(value);
    return parm;
}

class CfgDbCfgBase : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        kvtcfgtest::odbcKindsFolder();
        logOn_ = kvtcfgtest::backendLogOn();
        startSession();
    }

    // A new alias of the process (the process's ODBC folder outlives the test).
    static std::string newAlias() {
        static int aliases = 0;
        return "CFGD" + std::to_string(++aliases);
    }

    // A local database of the instance under `alias` (database folder
    // `number`, whose db.cfg has the defaults), catalogued.
    void catalogDatabase(const std::string& alias, int number) {
        const kvt::inst::InstanceLayout& layout = instance_.layout();
        ASSERT_EQ(kvt::inst::createDatabaseFolder(layout, 0, number), 0);
        char internal[8];
        std::snprintf(internal, sizeof internal, "DB%05d", number);
        ASSERT_EQ(kvt::inst::addEntry(layout.localDatabaseDirectoryFile(0), kvt::inst::DirectoryKind::LocalDatabase,
                                      {{"alias", alias}, {"database", alias}, {"internalName", internal}}),
                  0);
        cfgDB database;
        database.setName(alias.c_str());
        database.setDbname(alias.c_str());
        database.setType('0');
        sqlca ca{};
        ASSERT_EQ(database.catalog(&ca), 0);
    }

    // A data source of `alias` on the test's back end, for the connections.
    void addSource(const std::string& alias) {
        if (zqtest::testBackend() == zqtest::Backend::SQLite)
            zqtest::addDataSource(alias, {{"Driver", zqtest::kSqliteDriver}, {"Database", scratch_.file(alias + ".db")}});
        else
            zqtest::addDataSource(alias, zqtest::postgresEntries(zqtest::postgresServer()));
    }

    // A database that a connection reaches: catalogued, with its source.
    std::string connectedDatabase(int number) {
        const std::string alias = newAlias();
        catalogDatabase(alias, number);
        addSource(alias);
        return alias;
    }

    std::vector<std::string> logOn_;
    zqtest::ScratchFolder scratch_{"cfgadbcfg"};
};

class CfgDbCfg : public CfgDbCfgBase {};

TEST_F(CfgDbCfg, TheLoadedListFollowsAChangeOfItsOwnDatabaseOnly) {
    const std::string first = newAlias(), second = newAlias();
    ASSERT_NO_FATAL_FAILURE(catalogDatabase(first, 1));
    ASSERT_NO_FATAL_FAILURE(catalogDatabase(second, 2));
    cfgDbcListRequest load;
    setConnection(load.connection, first, {});
    ASSERT_EQ(call(209, &load).rc, 0);
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "128");

    cfgDbcParmChange change;
    change.parameter = parameter(kParm, "256");
    setConnection(change.connection, first, {});
    ASSERT_EQ(call(204, &change).rc, 0);
    EXPECT_EQ(fileValue(first, kParm), "256");
    cfgDbcListRequest copy;
    ASSERT_EQ(call(206, &copy).rc, 0);
    OwnedList<cfgDBCCFG> held(copy.result);
    EXPECT_EQ(valueIn(copy.result, kParm), "256");

    // The other database's parameter is written there; the list keeps the first's.
    change.parameter = parameter(kParm, "512");
    setConnection(change.connection, second, {});
    ASSERT_EQ(call(204, &change).rc, 0);
    EXPECT_EQ(fileValue(second, kParm), "512");
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "256");

    // Code 203 reads the defaults for the caller; the session's list stays.
    cfgDbcListRequest defaults;
    setConnection(defaults.connection, first, {});
    ASSERT_EQ(call(203, &defaults).rc, 0);
    OwnedList<cfgDBCCFG> defaultList(defaults.result);
    EXPECT_EQ(valueIn(defaults.result, kParm), "128");
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "256");
}

TEST_F(CfgDbCfg, WithoutAListAChangeIsWrittenAndNothingIsAppended) {
    const std::string alias = newAlias();
    ASSERT_NO_FATAL_FAILURE(catalogDatabase(alias, 1));
    cfgDbcParmChange change;
    change.parameter = parameter(kParm, "300");
    setConnection(change.connection, alias, {});
    // No list loaded: written, 0.
    EXPECT_EQ(call(204, &change).rc, 0);
    EXPECT_EQ(fileValue(alias, kParm), "300");
    cfgDbcListRequest copy;
    EXPECT_EQ(call(227, &copy).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_INTERNAL, "cfggDbm", {"73"}));

    // System-only mode: an empty list, which a change does not grow.
    ASSERT_EQ(call(65).rc, 0);
    cfgDbcListRequest load;
    setConnection(load.connection, alias, {});
    ASSERT_EQ(call(209, &load).rc, 0);
    EXPECT_EQ(call(204, &change).rc, 0);
    ASSERT_EQ(call(227, &copy).rc, 0);
    OwnedList<cfgDBCCFG> held(copy.result);
    ASSERT_NE(copy.result, nullptr);
    EXPECT_EQ(copy.result->count, 0);
    cfgDbcListRequest none;
    setConnection(none.connection, alias, {});
    EXPECT_EQ(call(203, &none).rc, 0);
    EXPECT_EQ(none.result, nullptr);
    EXPECT_EQ(call(205, &none).rc, 0);
    EXPECT_EQ(none.result, nullptr);
}

TEST_F(CfgDbCfg, ThroughAConnectionTheListIsReadAndAParameterWritten) {
    const std::string alias = connectedDatabase(1);
    cfgDbcListRequest load;
    setConnection(load.connection, alias, logOn_, 0);
    ASSERT_EQ(call(232, &load).rc, 0) << session().messageBuffer;
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "128");
    // The connect was made through the entry.
    EXPECT_STRNE(session().bindMessageFile, "");

    cfgDbcParmChange change;
    change.parameter = parameter(kParm, "1024");
    setConnection(change.connection, alias, logOn_, 0);
    ASSERT_EQ(call(228, &change).rc, 0) << session().messageBuffer;
    EXPECT_EQ(fileValue(alias, kParm), "1024");
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "1024");

    // Codes 226 and 230 behave alike, and 205 reads the same values.
    std::vector<std::string> values;
    for (int code : {226, 230, 205}) {
        cfgDbcListRequest read;
        setConnection(read.connection, alias, logOn_, 0);
        ASSERT_EQ(call(code, &read).rc, 0) << code << ": " << session().messageBuffer;
        OwnedList<cfgDBCCFG> held(read.result);
        values.push_back(valueIn(read.result, kParm));
    }
    EXPECT_EQ(values, (std::vector<std::string>{"1024", "1024", "1024"}));
}

TEST_F(CfgDbCfg, AFailedConnectIsTheAnswerAndCode232LeavesAnEmptyList) {
    const std::string alias = newAlias();  // catalogued, but no source to connect to
    ASSERT_NO_FATAL_FAILURE(catalogDatabase(alias, 1));
    cfgDbcListRequest load;
    setConnection(load.connection, alias, logOn_);
    ASSERT_EQ(call(209, &load).rc, 0);
    const int connect = call(232, &load).rc;
    EXPECT_LT(connect, 0);
    ASSERT_NE(session().dbConfigList, nullptr);
    EXPECT_EQ(session().dbConfigList->count, 0);
    for (int code : {205, 226, 230}) {
        cfgDbcListRequest read;
        setConnection(read.connection, alias, logOn_);
        EXPECT_EQ(call(code, &read).rc, connect) << code;
        EXPECT_EQ(read.result, nullptr) << code;
    }
    cfgDbcParmChange change;
    change.parameter = parameter(kParm, "999");
    setConnection(change.connection, alias, logOn_);
    EXPECT_EQ(call(228, &change).rc, connect);
    EXPECT_EQ(fileValue(alias, kParm), "128");
}

TEST_F(CfgDbCfg, Code205AnswersAReadThatFailedAfterItsDisconnect) {
    // A source to connect to, but no database of the alias to read.
    const std::string alias = newAlias();
    addSource(alias);
    cfgDbcListRequest read;
    setConnection(read.connection, alias, logOn_);
    const cfgatest::Reply reply = call(205, &read);
    EXPECT_LT(reply.rc, 0) << "a failed read reported as success";
    EXPECT_EQ(read.result, nullptr);
    EXPECT_NE(cfga::lastCallStatusForTests().sqlcode, 0);
}

TEST_F(CfgDbCfg, TheInformationOfAParameter) {
    cfgDbcInfoRequest info;
    info.parameter = parameter(kParm, "");
    ASSERT_EQ(call(207, &info).rc, 0);
    EXPECT_STREQ(info.info.name, kParm);
    EXPECT_STREQ(info.info.defaultValue, "128");
    cfgDbcInfoRequest unknown;
    unknown.parameter = parameter("DIAGLEVEL", "");  // the manager's, not a database's
    EXPECT_EQ(call(207, &unknown).rc, CFGICA_RC_INTERNAL);
    EXPECT_TRUE(cfgatest::lastStatusIs(CFGICA_RC_INTERNAL, "cfggDbmI"));
}

TEST_F(CfgDbCfg, RemoteRequestsCarryCopiesOfTheConnectionOrTheCallersRecord) {
    ASSERT_EQ(call(76).rc, 0);
    RecordingClient& client = RecordingClient::instance();
    cfgDbcListRequest load;
    setConnection(load.connection, "REMOTEDB", {"user1", "secret1"}, 3);
    std::vector<std::string> seen;
    auto answer = [&](const char* value) {
        return [&seen, value](void* data) {
            auto* request = static_cast<cfgDbcListRequest*>(data);
            seen.push_back(std::string(request->connection.dbName.text()) + "/" + request->connection.userID.text() +
                           "/" + request->connection.userPW.text() + "/" +
                           std::to_string(request->connection.nodeNumber));
            request->result = cfgList<cfgDBCCFG>::create();
            *request->result->append() = parameter(kParm, value);
        };
    };
    client.script({.fill = answer("10")});
    ASSERT_EQ(call(209, &load).rc, 0);
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "10");
    client.script({.fill = answer("20")});
    ASSERT_EQ(call(232, &load).rc, 0);
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "20");
    client.script({.rc = -1, .sqlcode = -1, .fill = answer("30")});
    EXPECT_EQ(call(203, &load).rc, -1);
    EXPECT_EQ(load.result, nullptr);  // what a failed request answered is released
    EXPECT_EQ(seen, (std::vector<std::string>(3, "REMOTEDB/user1/secret1/3")));

    // The change and the reads at a node go with the caller's own record.
    cfgDbcParmChange change;
    change.parameter = parameter(kParm, "40");
    setConnection(change.connection, "REMOTEDB", {});
    ASSERT_EQ(call(228, &change).rc, 0);
    EXPECT_EQ(valueIn(session().dbConfigList, kParm), "40");
    ASSERT_EQ(call(226, &load).rc, 0);
    const auto& calls = client.calls();
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].task, 209);
    EXPECT_EQ(calls[1].task, 232);
    EXPECT_NE(calls[0].data, &load);
    EXPECT_EQ(calls[3].task, 228);
    EXPECT_EQ(calls[3].data, &change);
    EXPECT_EQ(calls[4].task, 226);
    EXPECT_EQ(calls[4].data, &load);
}

}  // namespace
