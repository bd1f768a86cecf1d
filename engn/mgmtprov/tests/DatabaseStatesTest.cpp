// The database class's state methods over a store database: Quiesce and
// UnQuiesce on the connection thread (another user's connect refused
// while the quiesce stands, the requests answering 0 whatever the engine
// said), Activate, Deactivate and Restart as the client, the logon's
// refusals, and the password never traced.
#include "DatabaseClassTesting.h"
#include "StoreConnect.h"
#include "cliwork.h"

namespace {

using namespace mgmtprovtest;

// The worker of request 31 is swapped in some tests so that the request can be looked at before
// the engine gets it. spyQuiesce is static and has no fixture to reach, so what it records and the
// worker it calls on are static too. saved31_ is read as the fixture is built, before a test body
// can swap the worker.
class DatabaseStates : public DatabaseClassTest {
protected:
    void TearDown() override {
        // The worker set by a test would otherwise outlast it and later tests would run through
        // the spy. TearDown also runs when an ASSERT ends the body early; a test that swapped
        // nothing puts back the same worker.
        wmiSetRequestWorker(31, saved31_);
        DatabaseClassTest::TearDown();
    }
    // Request 31 as the thread runs it, its request seen on the way.
    static int16_t spyQuiesce(void* connection, void* data, struct sqlca* ca, wmiErrorRecord* err) {
        const auto* request = static_cast<const kvtDatabaseQuiesceRequest*>(data);
        // Recorded before the real worker runs, so the fields are the ones sent, whatever the
        // engine then answers.
        seen_ = {request->alias, request->immediate, request->force};
        return real31_(connection, data, ca, err);
    }
    // The -1 values are ones the test never sends: a 0 found here was written by the spy, not left
    // from the start.
    static inline struct {
        std::string alias;
        int32_t immediate, force;
    } seen_{"", -1, -1};
    static inline wmiRequestWorker real31_ = nullptr;
    wmiRequestWorker saved31_ = wmiRequestWorkerOf(31);
};

TEST_F(DatabaseStates, AQuiesceRefusesAnotherUsersConnectUntilItEnds) {
    // Must be set before the spy goes in, since the spy calls through this pointer; the ASSERT
    // keeps a null one from being called.
    real31_ = wmiRequestWorkerOf(31);
    ASSERT_NE(real31_, nullptr) << "request 31 has its worker";
    ASSERT_NE(wmiRequestWorkerOf(32), nullptr) << "request 32 has its worker";
    wmiSetRequestWorker(31, spyQuiesce);
    const Call connected = exec("SAMPLE", u"Connect");
    ASSERT_EQ(connected.returned_(u"StatusCode"), u"0") << narrow(connected.returned_(u"Description"));

    // The connection was opened as SAMPLE, yet the lower-case alias finds it, and it reaches the
    // request as typed.
    const Call quiesced = exec("sample", u"Quiesce", {}, false);
    EXPECT_EQ(quiesced.status, S_OK);
    EXPECT_EQ(quiesced.returned_(u"StatusCode"), u"0") << narrow(quiesced.returned_(u"Description"));
    EXPECT_EQ(seen_.alias, "sample");
    EXPECT_EQ(seen_.immediate, 0) << "absent in-parameters send 0";
    EXPECT_EQ(seen_.force, 0);
    EXPECT_EQ(connectOnce("SAMPLE", "kvtotheruser", ""), -20157) << "another user is refused";
    EXPECT_NE(connectOnce("SAMPLE", "", ""), -20157) << "the quiescer is served";
    const Call made = exec("SAMPLE", u"SQLExecDirect", {{u"Statement", u"CREATE TABLE Q1 (A INT)"}});
    EXPECT_EQ(made.returned_(u"StatusCode"), u"0") << "the open connection runs on";

    ComRef<IWbemClassObject> in = inParameters(ns_.get(), u"JQZKVT_Database", u"Quiesce");
    putInt(in.get(), u"Immediate", 1);
    putInt(in.get(), u"Force", 1);
    // A second Quiesce while the first still stands also answers 0. Its 1s differ from the earlier
    // 0s, so the spy must have seen this call.
    const Call again = callOn([&](IWbemObjectSink* s) {
        return provider_->ExecMethodAsync(Text(databasePath("SAMPLE")), Text(u"Quiesce"), 0, nullptr, in.get(), s);
    });
    EXPECT_EQ(again.returned_(u"StatusCode"), u"0");
    EXPECT_EQ(seen_.immediate, 1);
    EXPECT_EQ(seen_.force, 1);

    // The method name is matched without regard to case, and one UnQuiesce ends the state after
    // two Quiesce calls.
    const Call ended = exec("SAMPLE", u"unquiesce", {}, false);
    EXPECT_EQ(ended.returned_(u"StatusCode"), u"0") << narrow(ended.returned_(u"Description"));
    EXPECT_NE(connectOnce("SAMPLE", "kvtotheruser", ""), -20157) << "no quiesce stands";
}

TEST_F(DatabaseStates, TheRequestsAnswerZeroWhenTheEngineRefusesAndTheMethodCarriesTheCode) {
    const Call unconnected = exec("SAMPLE", u"Quiesce", {}, false);
    EXPECT_EQ(unconnected.returned_(u"StatusCode"), u"-1024");
    EXPECT_EQ(unconnected.returned_(u"Operation"), u"kvtDatabaseQuiesce");

    ASSERT_EQ(exec("SAMPLE", u"Connect").returned_(u"StatusCode"), u"0");
    char alias[] = "NOSUCH";
    kvtDatabaseQuiesceRequest quiesce{alias, 0, 0};
    struct sqlca ca {};
    wmiErrorRecord err{};
    wmiImpersonation asTheClient;  // the connection serves its owner only
    EXPECT_EQ(DB_SendRequest(31, &quiesce, &ca, &err), 0);
    EXPECT_EQ(ca.sqlcode, -1013);
    kvtDatabaseUnquiesceRequest unquiesce{alias};
    // Cleared so that the -1013 left by the quiesce can't pass for the unquiesce's own answer.
    ca = {};
    EXPECT_EQ(DB_SendRequest(32, &unquiesce, &ca, &err), 0);
    EXPECT_EQ(ca.sqlcode, -1013);
    wmiResetErrorRecord(err);

    const Call refused = exec("NOSUCH", u"Quiesce", {}, false);
    EXPECT_EQ(refused.status, S_OK);
    EXPECT_EQ(refused.returned_(u"StatusCode"), u"-1013");
    EXPECT_EQ(refused.returned_(u"Operation"), u"kvtDatabaseQuiesce");
    const Call unrefused = exec("NOSUCH", u"UnQuiesce", {}, false);
    EXPECT_EQ(unrefused.returned_(u"Operation"), u"kvtDatabaseUnQuiesce");
}

TEST_F(DatabaseStates, ActivateDeactivateAndRestartCallTheEngineAsTheClient) {
    struct Case {
        const char16_t* method;
        std::u16string operation;
    } cases[] = {{u"Activate", u"sqle_activate_db_api"}, {u"Deactivate", u"sqle_deactivate_db_api"},
                 {u"Restart", u"sqlerstd_api"}};
    for (const Case& c : cases) {
        const Call known = exec("SAMPLE", c.method, {}, false);
        EXPECT_EQ(known.status, S_OK) << narrow(c.method);
        EXPECT_EQ(known.returned_(u"StatusCode"), u"0") << narrow(c.method) << narrow(known.returned_(u"Description"));
        // A user name without a password still gets as far as the engine: the code is the unknown
        // alias's -1013, under the engine function's name.
        const Call unknown = exec("NOSUCH", c.method, {{u"UserName", u"someone"}});
        EXPECT_EQ(unknown.returned_(u"StatusCode"), u"-1013") << narrow(c.method);
        EXPECT_EQ(unknown.returned_(u"Operation"), c.operation);
        // The alias is a good one here, so the refusal can come only from the 256-character
        // password.
        const Call tooLong = exec("SAMPLE", c.method, {{u"Password", std::u16string(256, u'p')}});
        EXPECT_EQ(tooLong.returned_(u"ParameterInfo"), u"Password") << narrow(c.method);
        EXPECT_EQ(tooLong.returned_(u"StatusCode"), u"87");
    }
}

TEST_F(DatabaseStates, TheUserIsTracedAndThePasswordNever) {
    const std::u16string password = u"St-s3cret-55";
    startTrace();
    for (const char16_t* method : {u"Activate", u"Deactivate", u"Restart"})
        (void)exec("SAMPLE", method, {{u"UserName", u"kvtuser"}, {u"Password", password}});
    // Tracing stops before the text is read, so the search runs over a finished trace.
    sqltSetTraceFlags(120, 0);
    const std::string trace = traceText();
    // These probes must be present first: in an empty trace the password would be missing too, and
    // the test would prove nothing.
    for (const char* id : {"0x1BC00045 1BC00045 data probe:2", "0x1BC0004B 1BC0004B data probe:2",
                           "0x1BC00056 1BC00056 data probe:2"})
        EXPECT_NE(trace.find(id), std::string::npos) << id;
    EXPECT_NE(trace.find(traceHex(std::string_view("kvtuser"))), std::string::npos);
    const std::string plain(password.begin(), password.end());
    // The password is looked for as text, as hex of its bytes, as hex of its UTF-16 units, and as
    // hex of its first four characters, which also finds a dump that cuts it short.
    for (const std::string& shown : {plain, traceHex(plain), traceHex(password), traceHex(plain.substr(0, 4))})
        EXPECT_EQ(trace.find(shown), std::string::npos) << shown;
}

}  // namespace
