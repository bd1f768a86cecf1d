// promote in the test's process on the fixture servers of both stores,
// with generators of the test put in the library's step table: every CLI
// failure of the set-up, the generators run by request kind, the warning
// and the processed-object list, and both connections rolled back on every
// path with the outputs and the sqlca written.
#include <functional>

#include "PromoteCallTesting.h"
#include "PromoteSqlda.h"

namespace {

using namespace satpromote;
using satpromotetest::PromoteSqlda;

// What the test's generators saw and do; one call at a time.
struct Seen {
    std::vector<std::string> calls;  // one line per generator call
    std::function<int(int call)> answer = [](int) { return 0; };
    bool inserted = true;            // every insert of the test ran
    int16_t subscriptionFlag = -1;
    bool listGiven = false;
};
Seen g_seen;

void record(const std::string& line) { g_seen.calls.push_back(line); }

int registrations(SQLHENV, SQLHDBC, ProcessedObjectList** list, const char* server, const char* p3, const char* owner,
                  const char* table, char* productId, PromoteScript* script, StepCode& code, sqlca&) {
    record(std::string("reg ") + server + " " + p3 + " " + owner + "." + table + " " + productId + " " +
           std::to_string(script->capacity) + (list ? " list" : ""));
    const int rc = g_seen.answer(static_cast<int>(g_seen.calls.size()));
    if (rc) code.set("REG001");
    return rc;
}

int subscriptionSet(SQLHENV, SQLHDBC, ProcessedObjectList** list, const char* controlServerAlias, const char*,
                    const char*, const char* qualifier, const char*, const char* set, const char*, const char*,
                    const char*, const char*, const char*, const char* whos, const char*, const char* sourcePassword,
                    const char*, const char*, const char*, const char*, int32_t group, const char* version, char*,
                    PromoteScript* s1, PromoteScript* s2, PromoteScript* s3, PromoteScript* s4, StepCode& code, sqlca&) {
    record(std::string("set ") + controlServerAlias + " " + qualifier + " " + set + " " + whos + " " + sourcePassword +
           " " + std::to_string(group) + (version ? " version" : "") + (s1 || s2 || s4 ? " others" : "") +
           (s3 && s3->capacity ? " script3" : ""));
    g_seen.listGiven = list && *list;
    if (list && *list) g_seen.subscriptionFlag = (*list)->subscription;
    const int rc = g_seen.answer(static_cast<int>(g_seen.calls.size()));
    if (rc) code.set("SUB002");
    return rc;
}

int appVersion(SQLHENV, SQLHDBC, ProcessedObjectList** list, const char* server, const char* alias, const char*,
               const char*, int32_t group, const char* version, char* productId, PromoteScript* fk,
               PromoteScript* groupText, StepCode&, sqlca&) {
    record(std::string("app ") + server + " " + alias + " " + std::to_string(group) + " " + version + " " + productId +
           (list && *list ? " list" : "") + (fk && groupText ? " scripts" : ""));
    return 0;
}

// Inserts a marked row of the unit-of-work table through a connection.
void insertMarked(SQLHDBC dbc) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
    const char* sql = "INSERT INTO JVB.JQZSNAP_UOW VALUES ('ROLLEDBACK', '0000000001', CURRENT_TIMESTAMP, 'T', 'T', "
                      "NULL, 'AQ9')";
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS);
    if (!SQL_SUCCEEDED(rc)) g_seen.inserted = false;
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
}

class PromoteEntry : public satpromotetest::PromoteCallTest {
protected:
    void SetUp() override {
        PromoteCallTest::SetUp();
        make({"LOCALDB", "CTLSRV", "SRCSRV"});
        g_seen = Seen{};
        PromoteSteps& steps = promoteSteps();
        steps.registrations = registrations;
        steps.subscriptionSet = subscriptionSet;
        steps.appVersion = appVersion;
    }
    static void kind50(PromoteSqlda& da, const char* qualifier = "AQ1") {
        da.withOutputs().integer(1, 50).text(2, "CTLSRV").text(7, qualifier).integer(16, 4).text(17, "V2").text(22, "");
    }
    static void kind49(PromoteSqlda& da, const char* set, const char* whos) {
        da.withOutputs().integer(1, 49).text(2, "CTLSRV").text(3, "CTLSRV").text(4, "CTLALIAS").text(7, "AQ1");
        da.text(8, "AQ1").text(9, set).text(10, set).text(11, "SRCSRV").text(12, "SRCSRV").text(13, "TGTSRV");
        da.text(14, "TGTSRV").text(15, whos).text(22, "SRCSRV su spw");
    }
    static void kind48(PromoteSqlda& da, const char* schema, const char* table) {
        da.withOutputs().integer(1, 48).text(2, "SRCSRV").text(3, "SRCSRVNM").text(5, schema).text(6, table);
    }
    // promote as the server calls it; the caller's sqlca filled with a
    // pattern first, so that its overwriting shows.
    sqlca call(PromoteSqlda& da) {
        sqlca ca;
        memset(&ca, 0x5A, sizeof ca);
        EXPECT_EQ(promote(nullptr, nullptr, da.da(), &ca), 1);
        return ca;
    }
    int markedRows(const std::string& alias) {
        return std::stoi(rowsOn(alias, "SELECT COUNT(*) FROM JVB.JQZSNAP_UOW WHERE UOWID = 'ROLLEDBACK'"));
    }
    std::string calls() const {
        std::string out;
        for (const std::string& line : g_seen.calls) out += line + "\n";
        return out;
    }
};

TEST_F(PromoteEntry, ReportsEachFailureOfTheCliSetUp) {
    const struct {
        const char* call;
        unsigned n;
        const char* code;
    } cases[] = {{"SQLAllocHandle", 1, "CLI006"},    {"SQLAllocHandle", 2, "CLI005"}, {"SQLAllocHandle", 3, "CLI005"},
                 {"SQLSetConnectAttr", 1, "CLI004"}, {"SQLSetConnectAttr", 2, "CLI004"}, {"SQLConnect", 1, "CLI003"},
                 {"SQLGetInfo", 1, "CLI002"},        {"kvtcliSetConnection", 1, "CLI001"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.call) + " " + std::to_string(c.n));
        PromoteSqlda da;
        kind50(da);
        kvtFaultFailCli(c.call, c.n, "08S01", -30081, 1);
        const sqlca ca = call(da);
        kvtFaultReset();
        EXPECT_EQ(da.stepCode(), c.code);
        EXPECT_EQ(da.result(), 800);
        EXPECT_EQ(da.indicator(24), 0);
        EXPECT_EQ(da.indicator(18), -128) << "no script was sized";
        if (std::string(c.code) == "CLI006") {
            EXPECT_EQ(std::string(ca.sqlstate, 5), "00000") << "no handle to read the diagnostics from";
            EXPECT_EQ(ca.sqlcode, 0);
        } else {
            EXPECT_EQ(std::string(ca.sqlstate, 5), "08S01");
            EXPECT_LT(ca.sqlcode, 0);
        }
        EXPECT_EQ(calls(), "");
    }
    // The handles were all given back: a call afterwards runs normally.
    PromoteSqlda da;
    kind50(da);
    call(da);
    EXPECT_EQ(da.stepCode(), "NO_ERR");
}

TEST_F(PromoteEntry, RunsTheGeneratorsOfEachKind) {
    // Kinds 48 and 49 read no group number or application version.
    const struct {
        const char* name;
        std::function<void(PromoteSqlda&)> request;
        std::function<int(int)> answer;
        int result;
        const char* code;
        std::string calls;
    } cases[] = {
        {"48, three tables in list order", [](PromoteSqlda& d) { kind48(d, "%", "%"); }, [](int) { return 0; }, 0,
         "NO_ERR",
         "reg SRCSRV SRCSRVNM ADM.CUSTOMERS SQL08015 100000 list\nreg SRCSRV SRCSRVNM ADM.ORDERS SQL08015 100000 list\n"
         "reg SRCSRV SRCSRVNM ADM.PRICES SQL08015 100000 list\napp SRCSRV  0  SQL08015 list scripts\n"},
        {"48, the second call failing", [](PromoteSqlda& d) { kind48(d, "%", "%"); },
         [](int n) { return n == 2 ? 200 : 0; }, 200, "REG001",
         "reg SRCSRV SRCSRVNM ADM.CUSTOMERS SQL08015 100000 list\nreg SRCSRV SRCSRVNM ADM.ORDERS SQL08015 100000 list\n"},
        {"48, one table of the patterns", [](PromoteSqlda& d) { kind48(d, "ADM", "%ICE%"); }, [](int) { return 0; }, 0,
         "NO_ERR", "reg SRCSRV SRCSRVNM ADM.PRICES SQL08015 100000 list\napp SRCSRV  0  SQL08015 list scripts\n"},
        {"48, no table", [](PromoteSqlda& d) { kind48(d, "ZZ%", "%"); }, [](int) { return 0; }, 0, "NO_ERR",
         "reg SRCSRV SRCSRVNM . SQL08015 100000 list\napp SRCSRV  0  SQL08015 list scripts\n"},
        {"48, no pattern", [](PromoteSqlda& d) { kind48(d, "ADM", "ORDERS"); }, [](int) { return 0; }, 0, "NO_ERR",
         "reg SRCSRV SRCSRVNM ADM.ORDERS SQL08015 100000 list\napp SRCSRV  0  SQL08015 list scripts\n"},
        {"49 with S", [](PromoteSqlda& d) { kind49(d, "SET1", "S"); }, [](int) { return 0; }, 0, "NO_ERR",
         "set CTLSRV AQ1 SET1 S spw 0 script3\napp CTLSRV TGTSRV 0  SQL08015 list scripts\n"},
        {"49 with % and one row", [](PromoteSqlda& d) { kind49(d, "SET2", "%"); }, [](int) { return 0; }, 0, "NO_ERR",
         "set CTLSRV AQ1 SET2 S spw 0 script3\napp CTLSRV TGTSRV 0  SQL08015 list scripts\n"},
        {"49 with % and two rows", [](PromoteSqlda& d) { kind49(d, "SET1", "%"); }, [](int) { return 0; }, 0, "NO_ERR",
         "set CTLSRV AQ1 SET1 % spw 0 script3\nset CTLSRV AQ1 SET1 F spw 0 script3\n"
         "app CTLSRV TGTSRV 0  SQL08015 list scripts\n"},
        {"49, the first call failing", [](PromoteSqlda& d) { kind49(d, "SET1", "%"); }, [](int) { return 100; }, 100,
         "SUB002", "set CTLSRV AQ1 SET1 % spw 0 script3\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_seen = Seen{};
        g_seen.answer = c.answer;
        PromoteSqlda da;
        c.request(da);
        call(da);
        EXPECT_EQ(da.result(), c.result);
        EXPECT_EQ(da.stepCode(), c.code);
        EXPECT_EQ(calls(), c.calls);
    }
    // Kind 49 has the call's own processed-object list, flagged 0.
    g_seen = Seen{};
    PromoteSqlda da;
    kind49(da, "SET1", "S");
    call(da);
    EXPECT_TRUE(g_seen.listGiven);
    EXPECT_EQ(g_seen.subscriptionFlag, 0);
}

TEST_F(PromoteEntry, TurnsAMemberWarningIntoMinusOneAndStopsForWantOfMemory) {
    promoteSteps().memberLoop = [](PromoteCall& c) {
        record("loop " + std::to_string(c.members.count) + " " + std::to_string(c.processed->subscription));
        c.warning = true;
        return 0;
    };
    PromoteSqlda da;
    kind50(da);
    call(da);
    EXPECT_EQ(da.result(), -1);
    EXPECT_EQ(da.stepCode(), "NO_ERR");
    EXPECT_EQ(calls(), "loop 3 1\napp CTLSRV TGTSRV 4 V2 SQL08015 list scripts\n");
    // The caller's connection is the thread's current one again.
    kvtstoretest::StoreSession server;
    ASSERT_TRUE(server.connect("LOCALDB"));
    g_seen = Seen{};
    call(da);
    EXPECT_EQ(kvtcliCurrentConnection(), server.dbc());

    // No memory for the processed-object list: the first allocation after the set-up.
    g_seen = Seen{};
    promoteSteps().prepare = [](SQLHENV env, SQLHDBC dbc, PromoteRequest& r, TableList& t, MemberList& m, sqlca& ca,
                                StepCode& code) {
        const int rc = preparePromotion(env, dbc, r, t, m, ca, code);
        kvtFaultFailAllocation(1, nullptr, 0);
        return rc;
    };
    PromoteSqlda memory;
    kind50(memory);
    call(memory);
    kvtFaultReset();
    EXPECT_EQ(memory.stepCode(), "TABMEM");
    EXPECT_EQ(memory.result(), 600);
    EXPECT_EQ(calls(), "");
}

// A row through connection A and one through B before each way out: none
// of them is in the databases after the call.
TEST_F(PromoteEntry, RollsBothConnectionsBackOnEveryPath) {
    PromoteSteps& steps = promoteSteps();
    const PromoteSteps library = defaultPromoteSteps();
    const struct {
        const char* name;
        std::function<void(PromoteSqlda&)> request;
        std::function<void()> install;
        int result;
        const char* code;
    } cases[] = {
        {"success", [](PromoteSqlda& d) { kind50(d); },
         [&] {
             steps.memberLoop = [](PromoteCall& c) {
                 insertMarked(c.a);
                 insertMarked(c.b);
                 return 0;
             };
         },
         0, "NO_ERR"},
        {"a failing generator", [](PromoteSqlda& d) { kind50(d); },
         [&] {
             steps.memberLoop = [](PromoteCall& c) {
                 insertMarked(c.a);
                 insertMarked(c.b);
                 c.code.set("PROLO0");
                 return 500;
             };
         },
         500, "PROLO0"},
        {"a parameter error", [](PromoteSqlda& d) { kind50(d); d.integer(1, 52); },
         [&] {
             steps.readParameters = [](sqlda& d, PromoteRequest& r, TableList& t, MemberList& m, PromoteScripts& s,
                                       StepCode& code) {
                 insertMarked(kvtcliCurrentConnection());  // A, current for static SQL
                 return readPromoteParameters(d, r, t, m, s, code);
             };
         },
         400, "GDA500"},
        {"a set-up failure", [](PromoteSqlda& d) { kind50(d, "AQ2"); },
         [&] {
             steps.prepare = [](SQLHENV env, SQLHDBC dbc, PromoteRequest& r, TableList& t, MemberList& m, sqlca& ca,
                                StepCode& code) {
                 insertMarked(kvtcliCurrentConnection());
                 const int rc = preparePromotion(env, dbc, r, t, m, ca, code);
                 insertMarked(dbc);
                 return rc;
             };
         },
         100, "SPPNSU"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        steps = library;
        steps.appVersion = appVersion;
        g_seen = Seen{};
        c.install();
        PromoteSqlda da;
        c.request(da);
        const sqlca ca = call(da);
        EXPECT_TRUE(g_seen.inserted) << "a row of the test was not written";
        EXPECT_EQ(da.result(), c.result);
        EXPECT_EQ(da.stepCode(), c.code);
        EXPECT_EQ(std::string(ca.sqlwarn, sizeof ca.sqlwarn).find('\x5A'), std::string::npos) << "the sqlca is written";
        EXPECT_EQ(markedRows("LOCALDB"), 0);
        EXPECT_EQ(markedRows("CTLSRV"), 0);
    }
}

}  // namespace
