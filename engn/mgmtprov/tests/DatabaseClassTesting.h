// Test support of the database class: a store database SAMPLE of the back
// end that ZQ_TEST_DB chooses, catalog calls, the list, method calls on a
// path (or on the class), and the store's tables as its own client shows
// them (sqlite3 on the schema files, psql on the server).
#pragma once

#include <filesystem>

#include "ConfigClassTesting.h"
#include "connection.h"
#include "databaseclass.h"
#include "kvtstorebackend.h"
#include "programrun.h"
#include "targetpaths.h"

namespace mgmtprovtest {

namespace fs = std::filesystem;

inline std::u16string databasePath(const std::string& alias) { return u"JQZKVT_Database.Name=\"" + wide(alias) + u"\""; }

class DatabaseClassTest : public ConfigClassTest {
protected:
    void SetUp() override {
        zqtest::chooseStoreBackend(backend_, scratch_);
        sqlca ca{};
        sqlecrea_api("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca);
        ASSERT_EQ(ca.sqlcode, 0);
    }
    void TearDown() override {
        (void)wmiDisconnect(&ca_, &err_);
        wmiResetErrorRecord(err_);
        sqlca ca{};
        sqledrpd_api("SAMPLE", nullptr, &ca);
        zqtest::forgetStoreBackend();
        ConfigClassTest::TearDown();
    }
    using Texts = std::vector<std::pair<const char16_t*, std::u16string>>;
    using Numbers = std::vector<std::pair<const char16_t*, LONG>>;
    Call catalog(LONG flags, const Texts& texts, const Numbers& numbers = {}) {
        ComRef<IWbemClassObject> instance = instanceOf(ns_.get(), u"JQZKVT_Database");
        for (const auto& [name, text] : texts) putText(instance.get(), name, text);
        for (const auto& [name, number] : numbers) putInt(instance.get(), name, number);
        return callOn([&](IWbemObjectSink* s) { return provider_->PutInstanceAsync(instance.get(), flags, nullptr, s); });
    }
    std::map<std::u16string, ComRef<IWbemClassObject>> listed() {
        const Call c = callOn([&](IWbemObjectSink* s) {
            return provider_->CreateInstanceEnumAsync(Text(u"JQZKVT_Database"), 0, nullptr, s);
        });
        EXPECT_EQ(c.status, S_OK);
        EXPECT_TRUE(c.violations.empty());
        std::map<std::u16string, ComRef<IWbemClassObject>> out;
        for (const auto& o : c.objects) {
            o->AddRef();
            out[property(o.get(), u"Name")] = ComRef<IWbemClassObject>(o.get());
        }
        return out;
    }
    Call exec(const std::string& alias, const std::u16string& method,
              std::initializer_list<std::pair<const char16_t*, std::u16string>> texts = {}, bool withIn = true) {
        ComRef<IWbemClassObject> in;
        if (withIn) in = inParameters(ns_.get(), u"JQZKVT_Database", method.c_str());
        for (const auto& [name, text] : texts) putText(in.get(), name, text);
        const std::u16string path = alias.empty() ? u"JQZKVT_Database" : databasePath(alias);
        return callOn([&](IWbemObjectSink* s) {
            return provider_->ExecMethodAsync(Text(path), Text(method), 0, nullptr, in.get(), s);
        });
    }
    // The tables of the store database of SAMPLE, as the store's own client shows them.
    std::string storeTables() {
        zqtest::ProgramRun program(scratch_, "store" + std::to_string(++runs_));
        if (backend_ == zqtest::Backend::SQLite) {
            // A schema's tables are in a file of their own in the database's folder.
            std::string all;
            for (const auto& file : fs::recursive_directory_iterator(install_.layout().databaseFolder(0, 1)))
                if (file.path().extension() == ".db")
                    all += program.run({"/usr/bin/sqlite3", file.path().string(), ".tables"}, {}, "").out;
            return all;
        }
        const zqtest::PostgresServer server = zqtest::postgresServer();
        std::string name = "kvt_" + install_.layout().name() + "_sample";
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return program
            .run({"/usr/bin/psql", "-h", server.host, "-p", server.port, "-U", server.user, "-d", name, "-At", "-c",
                  "SELECT table_name FROM information_schema.tables WHERE table_schema NOT IN ('pg_catalog', "
                  "'information_schema')"},
                 {{"PGPASSWORD", server.password}}, "")
            .out;
    }

    // Rows of a catalog table as the store's own client shows them
    // ("a|b" lines): sqlite3 on SYSCAT.db, psql on schema syscat.
    std::string catalogRows(const std::string& columns, const std::string& table, const std::string& where = "") {
        zqtest::ProgramRun program(scratch_, "catalog" + std::to_string(++runs_));
        const std::string tail = (where.empty() ? "" : " WHERE " + where) + " ORDER BY 1";
        if (backend_ == zqtest::Backend::SQLite)
            return program
                .run({"/usr/bin/sqlite3", install_.layout().databaseFolder(0, 1) + "/SYSCAT.db",
                      "SELECT " + columns + " FROM " + table + tail},
                     {}, "")
                .out;
        const zqtest::PostgresServer server = zqtest::postgresServer();
        std::string name = "kvt_" + install_.layout().name() + "_sample";
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        return program
            .run({"/usr/bin/psql", "-h", server.host, "-p", server.port, "-U", server.user, "-d", name, "-At", "-c",
                  "SELECT " + columns + " FROM syscat." + table + tail},
                 {{"PGPASSWORD", server.password}}, "")
            .out;
    }
    // Connects the provider's connection to SAMPLE.
    void connectSample() {
        const Call c = exec("SAMPLE", u"Connect");
        ASSERT_EQ(c.returned_(u"StatusCode"), u"0") << narrow(c.returned_(u"Description"));
    }

    zqtest::Backend backend_ = zqtest::testBackend();
    zqtest::ScratchFolder scratch_{"mgmtdatabase"};
    int runs_ = 0;
    struct sqlca ca_ {};
    wmiErrorRecord err_{};
};

}  // namespace mgmtprovtest
