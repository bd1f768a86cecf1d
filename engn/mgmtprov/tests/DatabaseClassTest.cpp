// The database class over a store database of the back end that
// ZQ_TEST_DB chooses: the directory as instances, catalog and uncatalog
// (a failed replacement keeps the old entry), and the connection methods
// whose statement sqlite3 or psql then sees; through the provider in this
// process and through the real kvtwmic.
#include "DatabaseClassTesting.h"
#include "TestDataSources.h"

namespace {

using namespace mgmtprovtest;

class DatabaseClass : public DatabaseClassTest {};

TEST_F(DatabaseClass, CataloguedAliasesAreListedWithTheirEntrysProperties) {
    const Call created = catalog(2, {{u"Name", u"SECOND"}, {u"DatabaseName", u"SAMPLE"}, {u"Comment", u"second"}});
    EXPECT_EQ(created.status, S_OK) << narrow(statusOf(created, u"Description"));
    const Call updated = catalog(1, {{u"Name", u"third"}, {u"DatabaseName", u"SAMPLE"}});
    EXPECT_EQ(updated.status, S_OK) << "flags 1 catalogues a new alias too: " << narrow(statusOf(updated, u"Description"));
    const Call duplicate = catalog(2, {{u"Name", u"SECOND"}, {u"DatabaseName", u"SAMPLE"}});
    EXPECT_EQ(duplicate.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(duplicate, u"Operation"), u"sqlecadb_api");

    auto all = listed();
    ASSERT_EQ(all.size(), 3u);
    for (const char16_t* alias : {u"SAMPLE", u"SECOND", u"THIRD"}) {
        ASSERT_TRUE(all.count(alias)) << narrow(alias);
        IWbemClassObject* o = all[alias].get();
        EXPECT_EQ(property(o, u"DatabaseName"), u"SAMPLE");
        EXPECT_EQ(property(o, u"DirectoryEntryType"), u"0");
        EXPECT_NE(property(o, u"Path"), u"<null>") << "a local database's path";
        EXPECT_EQ(property(o, u"NodeName"), u"<null>");
        EXPECT_EQ(property(o, u"GlobalDatabaseName"), u"<null>");
        EXPECT_EQ(property(o, u"CatalogNodeNumber"), u"0");
    }
    EXPECT_EQ(property(all[u"SECOND"].get(), u"Comment"), u"second");
    EXPECT_EQ(property(all[u"THIRD"].get(), u"Comment"), u"<null>") << "the engine pads a comment with blanks";

    const Call one = get(provider_.get(), databasePath("second"));
    ASSERT_EQ(one.objects.size(), 1u);
    EXPECT_EQ(property(one.objects[0].get(), u"Name"), u"SECOND");
    EXPECT_EQ(get(provider_.get(), databasePath("NOSUCH")).status, WBEM_E_NOT_FOUND);
    EXPECT_EQ(get(provider_.get(), u"JQZKVT_Database").status, WBEM_E_NOT_FOUND) << "a class path";

    const Call removed = callOn([&](IWbemObjectSink* s) {
        return provider_->DeleteInstanceAsync(Text(databasePath("THIRD")), 0, nullptr, s);
    });
    EXPECT_EQ(removed.status, S_OK);
    const Call again = callOn([&](IWbemObjectSink* s) {
        return provider_->DeleteInstanceAsync(Text(databasePath("THIRD")), 0, nullptr, s);
    });
    EXPECT_EQ(again.status, WBEM_E_INVALID_OPERATION);
    EXPECT_EQ(statusOf(again, u"Operation"), u"sqleuncd_api");
    EXPECT_EQ(statusOf(again, u"StatusCode"), u"-1013");
    EXPECT_EQ(listed().size(), 2u);
}

TEST_F(DatabaseClass, AFailedReplacementKeepsTheOldEntry) {
    ASSERT_EQ(catalog(2, {{u"Name", u"SECOND"}, {u"DatabaseName", u"SAMPLE"}, {u"Comment", u"kept"}}).status, S_OK);
    for (LONG flags : {0, 1}) {
        const Call failed = catalog(flags, {{u"Name", u"SECOND"}, {u"DatabaseName", u"NOSUCHDB"}});
        EXPECT_EQ(failed.status, WBEM_E_INVALID_OPERATION) << flags;
        EXPECT_EQ(statusOf(failed, u"Operation"), u"sqlecadb_api") << flags;
        const Call kept = get(provider_.get(), databasePath("SECOND"));
        ASSERT_EQ(kept.objects.size(), 1u) << "flags " << flags << ": the old entry is gone";
        EXPECT_EQ(property(kept.objects[0].get(), u"DatabaseName"), u"SAMPLE");
        EXPECT_EQ(property(kept.objects[0].get(), u"Comment"), u"kept");
    }
    const Call replaced = catalog(0, {{u"Name", u"SECOND"}, {u"DatabaseName", u"SAMPLE"}, {u"Comment", u"new"}});
    EXPECT_EQ(replaced.status, S_OK);
    EXPECT_EQ(property(get(provider_.get(), databasePath("SECOND")).objects.at(0).get(), u"Comment"), u"new");
}

TEST_F(DatabaseClass, PutInstanceRefusesWhatItCannotCatalogueBeforeTheEngine) {
    struct Case {
        const char* what;
        LONG flags;
        Texts texts;
        Numbers numbers;
        HRESULT status;
        std::u16string parameter;
    } cases[] = {
        {"no Name", 2, {{u"DatabaseName", u"SAMPLE"}}, {}, WBEM_E_INVALID_PARAMETER, u""},
        {"entry type 2", 2, {{u"Name", u"X"}}, {{u"DirectoryEntryType", 2}}, WBEM_E_INVALID_PARAMETER, u""},
        {"flags 5", 5, {{u"Name", u"X"}}, {}, WBEM_E_INVALID_PARAMETER, u""},
        {"a Name over 8", 2, {{u"Name", u"NINECHARS"}}, {}, WBEM_E_FAILED, u"Name"},
        {"a Path over 260", 2, {{u"Name", u"X"}, {u"Path", u"/" + std::u16string(260, u'p')}}, {}, WBEM_E_FAILED,
         u"Path"},
        {"a Comment over 30", 2, {{u"Name", u"X"}, {u"Comment", std::u16string(31, u'c')}}, {}, WBEM_E_FAILED,
         u"Comment"},
        {"a DatabaseName over 8", 2, {{u"Name", u"X"}, {u"DatabaseName", u"SAMPLE123"}}, {}, WBEM_E_FAILED,
         u"DatabaseName"},
        {"a NodeName over 8", 2, {{u"Name", u"X"}, {u"NodeName", u"NODE12345"}}, {{u"DirectoryEntryType", 1}},
         WBEM_E_FAILED, u"NodeName"},
    };
    for (const Case& c : cases) {
        const Call call = catalog(c.flags, c.texts, c.numbers);
        EXPECT_EQ(call.status, c.status) << c.what;
        if (!c.parameter.empty()) {
            EXPECT_EQ(statusOf(call, u"ParameterInfo"), c.parameter) << c.what;
            EXPECT_EQ(statusOf(call, u"StatusCode"), u"87") << c.what;
        }
    }
    EXPECT_EQ(listed().size(), 1u) << "nothing was catalogued";
}

TEST_F(DatabaseClass, ConnectReachesTheAliasAndTheStatementReachesTheStore) {
    ASSERT_EQ(catalog(2, {{u"Name", u"SECOND"}, {u"DatabaseName", u"SAMPLE"}}).status, S_OK);
    const Call before = exec("SECOND", u"SQLExecDirect", {{u"Statement", u"CREATE TABLE T0 (A INT)"}});
    EXPECT_EQ(before.returned_(u"StatusCode"), u"-1024") << "no connection yet";

    const Call connected = exec("second", u"Connect");
    ASSERT_EQ(connected.status, S_OK);
    ASSERT_EQ(connected.returned_(u"StatusCode"), u"0") << narrow(connected.returned_(u"Description"));
    const Call made = exec("SECOND", u"sqlexecdirect", {{u"Statement", u"CREATE TABLE T1 (A INT)"}});
    EXPECT_EQ(made.status, S_OK);
    EXPECT_EQ(made.returned_(u"StatusCode"), u"0") << narrow(made.returned_(u"Description"));
    std::string tables = storeTables();
    for (char& c : tables) c = char(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(tables.find("T1"), std::string::npos) << tables << " in " << install_.layout().databaseFolder(0, 1);

    const Call missing = exec("SECOND", u"SQLExecDirect", {}, false);
    EXPECT_EQ(missing.status, S_OK);
    EXPECT_EQ(missing.returned_(u"Operation"), u"SQLExecDirect");
    EXPECT_EQ(missing.returned_(u"ParameterInfo"), u"Statement");
    EXPECT_EQ(missing.returned_(u"StatusCode"), u"87");

    const Call reset = exec("", u"ConnectReset", {}, false);
    EXPECT_EQ(reset.status, S_OK);
    EXPECT_EQ(reset.returned_(u"StatusCode"), u"0");
    const Call after = exec("SECOND", u"SQLExecDirect", {{u"Statement", u"CREATE TABLE T2 (A INT)"}});
    EXPECT_EQ(after.returned_(u"StatusCode"), u"-1024");
}

TEST_F(DatabaseClass, ConnectRefusesALogonThatDoesNotFitAndNeverTracesThePassword) {
    const std::u16string password = u"Db-s3cret-91";
    startTrace();
    const Call c = exec("SAMPLE", u"Connect", {{u"UserName", u"nosuchuser"}, {u"Password", password}});
    const Call tooLong = exec("SAMPLE", u"Connect", {{u"Password", std::u16string(256, u'p')}});
    sqltSetTraceFlags(120, 0);
    EXPECT_EQ(c.status, S_OK);
    EXPECT_EQ(tooLong.returned_(u"ParameterInfo"), u"Password");
    EXPECT_EQ(tooLong.returned_(u"StatusCode"), u"87");
    const std::string trace = traceText();
    EXPECT_NE(trace.find("0x1BC00047 1BC00047 data probe:2"), std::string::npos) << "the user is traced";
    const std::string plain(password.begin(), password.end());
    for (const std::string& shown : {plain, traceHex(plain), traceHex(password), traceHex(plain.substr(0, 4))})
        EXPECT_EQ(trace.find(shown), std::string::npos) << shown;
}

// The driver manager's own diagnostics carry native error 0: a connect it
// refuses still reaches the client as a failure with a failing code.
TEST_F(DatabaseClass, AConnectTheDriverManagerRefusesReachesTheClientAsAFailure) {
    zqtest::addDataSource("NODRIVER", {{"Driver", (scratch_.path() / "no-such-driver.so").string()}});
    const Call refused = exec("NODRIVER", u"Connect");
    EXPECT_EQ(refused.status, S_OK);
    EXPECT_EQ(refused.returned_(u"Operation"), u"SQLConnect");
    EXPECT_EQ(refused.returned_(u"StatusCode"), u"-9999") << narrow(refused.returned_(u"Description"));
    EXPECT_NE(refused.returned_(u"Description").find(u"no-such-driver.so"), std::u16string::npos);
    const Call after = exec("NODRIVER", u"SQLExecDirect", {{u"Statement", u"CREATE TABLE T1 (A INT)"}});
    EXPECT_EQ(after.returned_(u"StatusCode"), u"-1024") << "no connection was kept";

    std::vector<std::string> argv{KVTWMIC, "exec", "JQZKVT_Database.Name=\"NODRIVER\"", "Connect"};
    zqtest::ProgramRun program(scratch_, "kvtwmic-nodriver");
    ASSERT_EQ(program.run({KVTWMIC, "register", MGMTPROV_LIBRARY}, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, "").status,
              0);
    const zqtest::ProgramEnd end = program.run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, "");
    EXPECT_NE(end.out.find("ExtendedStatus.StatusCode -9999\n"), std::string::npos) << end.out << end.err;
    zqtest::removeDataSource("NODRIVER");
}

TEST_F(DatabaseClass, MethodsMatchWithoutCaseAndTheBackupUtilitiesAnswerTheStoresRefusal) {
    EXPECT_EQ(exec("SAMPLE", u"Vacuum", {}, false).status, WBEM_E_NOT_SUPPORTED);
    for (const char16_t* method : {u"backup", u"Restore", u"ROLLFORWARD"}) {
        const Call c = exec("SAMPLE", method, {}, false);
        EXPECT_EQ(c.status, S_OK) << narrow(method);
        EXPECT_EQ(c.returned_(u"StatusCode"), u"-270") << narrow(method);
    }
    const Call unknown = exec("NOSUCH", u"drop", {}, false);
    EXPECT_EQ(unknown.status, WBEM_E_NOT_FOUND);
    EXPECT_TRUE(unknown.objects.empty()) << "no ReturnValue";
    ASSERT_EQ(catalog(2, {{u"Name", u"SECOND"}, {u"DatabaseName", u"SAMPLE"}}).status, S_OK);
    const Call dropped = exec("SECOND", u"Drop", {}, false);
    EXPECT_EQ(dropped.status, S_OK);
    EXPECT_EQ(dropped.returned_(u"StatusCode"), u"0") << narrow(dropped.returned_(u"Description"));
    EXPECT_TRUE(listed().empty()) << "the database and every alias of it are gone";
}

TEST_F(DatabaseClass, ThroughKvtwmicTheDirectoryIsListedCataloguedAndConnected) {
    auto kvtwmic = [&](const std::vector<std::string>& args, const std::string& input = "") {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        zqtest::ProgramRun program(scratch_, "kvtwmic" + std::to_string(++runs_));
        const std::string inputFile = input.empty() ? "" : scratch_.write("stdin" + std::to_string(runs_), input);
        return program.run(argv, {{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}}, inputFile);
    };
    ASSERT_EQ(kvtwmic({"register", MGMTPROV_LIBRARY}).status, 0);
    const zqtest::ProgramEnd refused = kvtwmic({"put", "--flags", "3", "JQZKVT_Database", "Name=SECOND"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("status 0x80041008"), std::string::npos) << refused.out;
    const zqtest::ProgramEnd put =
        kvtwmic({"put", "--flags", "2", "JQZKVT_Database", "Name=SECOND", "DatabaseName=SAMPLE"});
    EXPECT_EQ(put.status, 0) << put.out << put.err;
    const zqtest::ProgramEnd listed = kvtwmic({"enum", "JQZKVT_Database"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    EXPECT_NE(listed.out.find("Name = \"SECOND\""), std::string::npos) << listed.out;
    EXPECT_NE(listed.out.find("Name = \"SAMPLE\""), std::string::npos) << listed.out;
    // The password from standard input; each run is a process with its own connection.
    // The store's own log-on on PostgreSQL; SQLite takes any.
    const bool postgres = backend_ == zqtest::Backend::PostgreSQL;
    const std::string user = postgres ? zqtest::postgresServer().user : "";
    const std::string password = postgres ? zqtest::postgresServer().password : "kvt-pw-7";
    std::vector<std::string> args{"exec", "JQZKVT_Database.Name=\"SECOND\"", "Connect", "Password=-"};
    if (!user.empty()) args.push_back("UserName=" + user);
    const zqtest::ProgramEnd connect = kvtwmic(args, password + "\n");
    EXPECT_EQ(connect.status, 0) << connect.out << connect.err;
    EXPECT_NE(connect.out.find("ExtendedStatus.StatusCode 0\n"), std::string::npos) << connect.out;
    EXPECT_EQ(connect.out.find(password), std::string::npos) << connect.out;
    const zqtest::ProgramEnd statement =
        kvtwmic({"exec", "JQZKVT_Database.Name=\"SECOND\"", "SQLExecDirect", "Statement=CREATE TABLE T1 (A INT)"});
    EXPECT_EQ(statement.status, 0) << statement.err;
    EXPECT_NE(statement.out.find("-1024"), std::string::npos) << "another process has no connection: " << statement.out;
    const zqtest::ProgramEnd quiesce =
        kvtwmic({"exec", "JQZKVT_Database.Name=\"SECOND\"", "Quiesce", "Immediate=1", "Force=1"});
    EXPECT_EQ(quiesce.status, 0) << quiesce.err;
    EXPECT_NE(quiesce.out.find("ExtendedStatus.Operation kvtDatabaseQuiesce\n"), std::string::npos) << quiesce.out;
    EXPECT_NE(quiesce.out.find("ExtendedStatus.StatusCode -1024\n"), std::string::npos) << quiesce.out;
    sqledinfo_dx entry{};
    sqlca ca{};
    EXPECT_EQ(wmiFindDatabaseEntry("SECOND", &entry, ca, err_), S_OK) << "the directory holds the alias";
    const zqtest::ProgramEnd removed = kvtwmic({"delete", "JQZKVT_Database.Name=\"SECOND\""});
    EXPECT_EQ(removed.status, 0) << removed.err;
    EXPECT_EQ(wmiFindDatabaseEntry("SECOND", &entry, ca, err_), WBEM_E_NOT_FOUND) << "uncatalogued";
}

}  // namespace
