// The connection thread over a real data source of the back end that
// ZQ_TEST_DB chooses: the hand-off refuses callers no connection serves,
// codes without a worker, and other clients; a second Connect replaces the
// first, also when two come at once; statements, fetches and frees run on
// the thread; rows read ahead in a block are fetched and freed as a
// statement's; many clients of two identities at once.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "CliSession.h"
#include "ServerTesting.h"
#include "TestReader.h"
#include "connection.h"
#include "kvtfault.h"

namespace {

using namespace mgmtprovtest;

// Group id and group list repeat the user id, so the two clients below have neither a user nor a
// group in common.
win::LogonToken identity(uid_t uid, const char* user) {
    win::LogonToken t;
    t.uid = uid;
    t.gid = uid;
    t.user = user;
    t.groups = {gid_t(uid)};
    return t;
}
const win::LogonToken kClientA = identity(52001, "clienta");
const win::LogonToken kClientB = identity(52002, "clientb");

// The calling thread serves a call of the client, impersonating it.
class AsClient {
public:
    // call_ is a member and so is set up before this body runs: there has to be a client call
    // before CoImpersonateClient can take on its identity. The destructor reverts first and ends
    // the call afterwards. Both act on the calling thread, so an object must be made and destroyed
    // on the thread that it is meant for.
    explicit AsClient(const win::LogonToken& who) : call_(who) { EXPECT_EQ(CoImpersonateClient(), S_OK); }
    ~AsClient() { CoRevertToSelf(); }

private:
    kvt::wbem::ClientCall call_;
};

// One call's outcome: the result, the sqlca and the record.
struct Outcome {
    int16_t result = 0;
    struct sqlca ca {};
    wmiErrorRecord err{};
    Outcome() = default;
    // The destructor releases what the record holds; a copy would release it a second time. The
    // tests take a fresh Outcome for each call, so nothing of an earlier error can pass for a new
    // one.
    Outcome(const Outcome&) = delete;
    ~Outcome() { wmiResetErrorRecord(err); }
    std::u16string operation() const { return str(err.operation); }
    std::u16string parameter() const { return str(err.parameterInfo); }
};

class ConnectionThread : public testing::Test {
protected:
    // Puts the tests' reader in the place of request kReaderCode and keeps the worker that was
    // there for TearDown.
    void SetUp() override {
        ASSERT_TRUE(session_.connected());
        previous_ = wmiSetRequestWorker(kReaderCode, testReader);
    }
    void TearDown() override {
        // A test may end with its connection open. It is closed here, before session_ is destroyed
        // and removes the schema or file the connection works on.
        if (wmiConnectionState == wmiConnected) {
            Outcome o;
            wmiDisconnect(&o.ca, &o.err);
        }
        wmiSetRequestWorker(kReaderCode, previous_);
        // A fault that a test left set would otherwise strike in the next one.
        kvtFaultReset();
    }
    void connect(Outcome& o, const std::string& password) {
        o.result = DB_Connect(session_.dataSource().c_str(), session_.user().c_str(), password.c_str(), &o.ca, &o.err);
    }
    void connect(Outcome& o) { connect(o, session_.password()); }
    // The code chooses the worker, and the worker decides what data points to: statement text for
    // 1, a statement for 8, a free request for 9, the query structure for kReaderCode.
    void send(Outcome& o, int32_t code, void* data) { o.result = DB_SendRequest(code, data, &o.ca, &o.err); }
    void exec(Outcome& o, const std::string& sql) { send(o, 1, const_cast<char*>(sql.c_str())); }
    std::string table(const std::string& name) const { return session_.postgres() ? name : name; }

    // The code the tests' reader serves, one whose row is still empty.
    static constexpr int32_t kReaderCode = 20;
    // Supplies the data source and its log-on. Its own connection is separate from the one that
    // DB_Connect opens on the thread.
    CliSession session_;
    wmiRequestWorker previous_ = nullptr;
};

TEST_F(ConnectionThread, ARequestNoConnectionServesIsRefusedWithoutReachingTheThread) {
    AsClient a(kClientA);
    Outcome before;
    // No connect has happened yet. The operation checked below names the calling side, which shows
    // that the request was turned down before the thread was involved.
    exec(before, "CREATE TABLE never (a INTEGER)");
    EXPECT_EQ(before.result, -1);
    EXPECT_EQ(before.ca.sqlcode, kSqlNoConnection);
    EXPECT_EQ(before.operation(), u"DB_SendRequest");
    EXPECT_EQ(before.err.kind, wmiEngineError);
    Outcome reset;
    EXPECT_EQ(wmiDisconnect(&reset.ca, &reset.err), -1);
    EXPECT_EQ(reset.ca.sqlcode, kSqlNoConnection);
    // A refused disconnect has the same code but its own operation name.
    EXPECT_EQ(reset.operation(), u"wmiDisconnect");

    Outcome connected;
    connect(connected);
    ASSERT_EQ(connected.result, 0) << narrow(connected.operation()) << " " << connected.err.text;
    EXPECT_EQ(wmiConnectionState, wmiConnected);
    Outcome done;
    exec(done, "CREATE TABLE served (a INTEGER)");
    EXPECT_EQ(done.result, 0) << done.err.text;
    {
        // B calls while A's connection is open. The connection serves only the identity that
        // opened it, so B gets the same answer as if there were none.
        AsClient b(kClientB);
        Outcome other;
        exec(other, "DROP TABLE served");
        EXPECT_EQ(other.result, -1);
        EXPECT_EQ(other.ca.sqlcode, kSqlNoConnection);
        EXPECT_EQ(other.operation(), u"DB_SendRequest");
    }
    // The table is still there: B's statement never ran.
    TestQuery count{"SELECT COUNT(*) FROM served"};
    // Runs as A again, since B's scope has ended. The query would fail if the table were gone.
    Outcome read;
    send(read, kReaderCode, &count);
    EXPECT_EQ(read.result, 0) << read.err.text;
    // The reader leaves its statement open and hands it back in the query; request 9 frees it on
    // the thread.
    wmiFreeHandleRequest free{statementHandleType(), count.statement};
    Outcome freed;
    send(freed, 9, &free);
    EXPECT_EQ(freed.result, 0);

    Outcome end;
    EXPECT_EQ(wmiDisconnect(&end.ca, &end.err), 0);
    EXPECT_EQ(wmiConnectionState, wmiNotConnected);
    Outcome after;
    // After the disconnect A is refused just as before its connect.
    exec(after, "DROP TABLE served");
    EXPECT_EQ(after.ca.sqlcode, kSqlNoConnection);
}

TEST_F(ConnectionThread, CodesWithoutAWorkerAreRefusedAndTheThreadServesOn) {
    AsClient a(kClientA);
    Outcome connected;
    connect(connected);
    ASSERT_EQ(connected.result, 0) << connected.err.text;
    // 25: a row whose worker is taken away for the test's time.
    const wmiRequestWorker import = wmiSetRequestWorker(25, nullptr);
    // The negative and the very large code show that a code is checked before it picks a worker.
    for (int32_t code : {33, -1, 25, 1000000}) {
        Outcome o;
        send(o, code, nullptr);
        EXPECT_EQ(o.result, -1) << code;
        EXPECT_EQ(o.ca.sqlcode, -1042) << code;
        // Unlike the refusals of an unserved caller, this one comes from the thread itself, so the
        // request did get there.
        EXPECT_EQ(o.operation(), u"wmiConnectThreadEntry") << code;
        EXPECT_EQ(o.err.kind, wmiEngineError) << code;
        Outcome next;
        // An ordinary statement after each refused code proves that the thread is still serving.
        exec(next, "SELECT 1");
        EXPECT_EQ(next.result, 0) << code << next.err.text;
    }
    // The workers outlive the fixture, so later tests need this one back.
    wmiSetRequestWorker(25, import);
}

TEST_F(ConnectionThread, StatementsFetchesAndFreesRunOnTheThread) {
    AsClient a(kClientA);
    Outcome connected;
    connect(connected);
    ASSERT_EQ(connected.result, 0) << connected.err.text;
    // The UPDATE matches no row. ODBC 3 reports that as 100 (SQL_NO_DATA), but request 1 has to
    // answer 0 and leave no error in the record.
    for (const char* sql : {"CREATE TABLE rows1 (a INTEGER)", "INSERT INTO rows1 VALUES (1)",
                            "INSERT INTO rows1 VALUES (2)", "UPDATE rows1 SET a = 3 WHERE a = 99"}) {
        Outcome o;
        exec(o, sql);
        EXPECT_EQ(o.result, 0) << sql << o.err.text;
        EXPECT_FALSE(wmiHoldsError(o.err)) << sql;
    }
    // The reader runs the query and fetches the first row in one request; request 8 then fetches
    // each further row into the same structure. It must therefore stay alive until the statement
    // is freed.
    TestQuery rows{"SELECT a FROM rows1 ORDER BY a"};
    Outcome first;
    send(first, kReaderCode, &rows);
    ASSERT_EQ(first.result, 0) << first.err.text;
    EXPECT_EQ(rows.value, 1);
    Outcome second, end;
    send(second, 8, rows.statement);
    EXPECT_EQ(second.result, 0);
    EXPECT_EQ(rows.value, 2);
    send(end, 8, rows.statement);
    // 100 marks the end of the rows and does not free the statement.
    EXPECT_EQ(end.result, 100);
    wmiFreeHandleRequest free{statementHandleType(), rows.statement};
    Outcome freed;
    send(freed, 9, &free);
    EXPECT_EQ(freed.result, 0);

    // A first fetch without a row still leaves a statement to free.
    TestQuery none{"SELECT a FROM rows1 WHERE a > 100"};
    Outcome empty;
    send(empty, kReaderCode, &none);
    EXPECT_EQ(empty.result, 100);
    ASSERT_NE(none.statement, nullptr);
    free = {statementHandleType(), none.statement};
    Outcome freedEmpty;
    send(freedEmpty, 9, &free);
    EXPECT_EQ(freedEmpty.result, 0);

    // A failing statement of 300 characters shows its first 257, a password's literal masked.
    const std::string failing = "INSERT INTO nosuch VALUES ('" + std::string(300 - 30, 'x') + "')";
    // The text around the literal is 30 characters long, 28 before it and 2 after, so 270 times x
    // makes 300.
    ASSERT_EQ(failing.size(), 300u);
    Outcome bad;
    exec(bad, failing);
    EXPECT_LT(bad.result, 0);
    EXPECT_EQ(bad.operation(), u"SQLExecDirect");
    EXPECT_EQ(bad.err.kind, wmiDiagnosticText);
    EXPECT_EQ(bad.parameter(), wide(failing.substr(0, 257)));
    Outcome secret;
    exec(secret, "CONNECT TO nosuch USER u USING 'hush-hush'");
    EXPECT_LT(secret.result, 0);
    // The mask has a fixed width: nine characters of password show as three asterisks.
    EXPECT_EQ(secret.parameter(), u"CONNECT TO nosuch USER u USING '***'");
}

// A cursor over rows read ahead gives each row as the CLI's fetch would
// (a value cut to its buffer answers 1 with its whole length, a NULL leaves
// the buffer and gives SQL_NULL_DATA), then 100; request 9 frees it, and
// the disconnect frees one still open. A value wider than the block's
// room leaves no block.
TEST_F(ConnectionThread, RowsReadAheadAreFetchedAndFreedAsAStatementsAre) {
    AsClient a(kClientA);
    Outcome connected;
    connect(connected);
    ASSERT_EQ(connected.result, 0) << connected.err.text;
    for (const char* sql : {"CREATE TABLE rows2 (a INTEGER, b VARCHAR(10))", "INSERT INTO rows2 VALUES (1, 'abc')",
                            "INSERT INTO rows2 VALUES (2, NULL)", "INSERT INTO rows2 VALUES (3, 'abcdef')"}) {
        Outcome o;
        exec(o, sql);
        ASSERT_EQ(o.result, 0) << sql << o.err.text;
    }
    // Takes the place of testReader, which is handed back and set again at the end of the test.
    wmiRequestWorker reader = wmiSetRequestWorker(kReaderCode, testBlockReader);
    // The 8 is the room for one value in the block. 'abcdef' fits into that, so the third row is
    // held whole and cut only on its way into the shorter buffer of the query.
    TestBlockQuery rows{"SELECT a, b FROM rows2 ORDER BY a", 8};
    Outcome first;
    send(first, kReaderCode, &rows);
    ASSERT_EQ(first.result, 0);
    EXPECT_EQ(std::string(rows.text), "abc");
    EXPECT_EQ(rows.indicator, 3);
    // Row 2 is NULL: result 0, the old "abc" stays in the buffer and the indicator is -1. Row 3
    // holds 'abcdef': result 1, the first three characters and the whole length 6. The fetch after
    // the last row gives 100 and changes neither text nor indicator.
    const struct {
        int16_t result;
        const char* text;
        int64_t indicator;
    } fetches[] = {{0, "abc", -1}, {1, "abc", 6}, {100, "abc", 6}};
    for (const auto& f : fetches) {
        Outcome o;
        send(o, 8, rows.statement);
        EXPECT_EQ(o.result, f.result) << f.indicator;
        EXPECT_EQ(std::string(rows.text), f.text) << f.indicator;
        EXPECT_EQ(rows.indicator, f.indicator) << f.result;
    }
    // A cursor over a block is freed with the same handle type and request as a real statement.
    wmiFreeHandleRequest free{statementHandleType(), rows.statement};
    Outcome freed;
    send(freed, 9, &free);
    EXPECT_EQ(freed.result, 0);

    TestBlockQuery narrow{"SELECT a, b FROM rows2 ORDER BY a", 5};
    Outcome refused;
    send(refused, kReaderCode, &narrow);
    EXPECT_EQ(refused.result, -1) << "'abcdef' passes 5 bytes";
    // With no cursor handed out there is nothing to free after the refusal.
    EXPECT_EQ(narrow.statement, nullptr);

    TestBlockQuery left{"SELECT a, b FROM rows2 WHERE a = 3", 8};
    Outcome open;
    send(open, kReaderCode, &left);
    // The very first row is already cut, so the reader's own request answers 1. The cursor is left
    // open on purpose for the disconnect to free.
    EXPECT_EQ(open.result, 1);
    EXPECT_EQ(std::string(left.text), "abc");
    Outcome ended;
    ended.result = wmiDisconnect(&ended.ca, &ended.err);
    EXPECT_EQ(ended.result, 0);
    wmiSetRequestWorker(kReaderCode, reader);
}

TEST_F(ConnectionThread, ASecondConnectReplacesTheFirstUnderItsOwnIdentity) {
    {
        AsClient a(kClientA);
        Outcome first;
        connect(first);
        ASSERT_EQ(first.result, 0) << first.err.text;
    }
    {
        // A's impersonation has ended but its connection has not, so this connect finds one in
        // place and has to replace it.
        AsClient b(kClientB);
        Outcome second;
        connect(second);
        ASSERT_EQ(second.result, 0) << second.err.text;
        Outcome served;
        exec(served, "SELECT 1");
        EXPECT_EQ(served.result, 0);
    }
    AsClient a(kClientA);
    Outcome refused;
    // A connected first and is refused all the same, because B's later connect took the connection
    // over.
    exec(refused, "SELECT 1");
    EXPECT_EQ(refused.ca.sqlcode, kSqlNoConnection);
}

TEST_F(ConnectionThread, TwoConnectsAtOnceLeaveOneConnectionOfOneOfThem) {
    // Which thread wins differs from run to run, hence several rounds. From the second on, each
    // starts with the connection of the round before still open.
    for (int round = 0; round < 5; ++round) {
        std::atomic<int> connected{0};
        std::vector<std::thread> threads;
        for (const win::LogonToken* who : {&kClientA, &kClientB})
            threads.emplace_back([&, who] {
                // Impersonation belongs to a thread, so it has to be set up inside the lambda and
                // not before the thread starts.
                AsClient as(*who);
                Outcome o;
                connect(o);
                if (o.result == 0) ++connected;
            });
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(connected.load(), 2) << round;  // each opened it in turn
        EXPECT_EQ(wmiConnectionState, wmiConnected);
        // Either identity may be the one served, so the sum is checked and not who it was.
        int served = 0;
        for (const win::LogonToken* who : {&kClientA, &kClientB}) {
            AsClient as(*who);
            Outcome o;
            exec(o, "SELECT 1");
            served += o.result == 0;
        }
        EXPECT_EQ(served, 1) << round;  // the connection is the last Connect's alone
    }
}

TEST_F(ConnectionThread, EightClientsOfTwoIdentitiesAtOnce) {
    {
        AsClient a(kClientA);
        Outcome connected;
        connect(connected);
        ASSERT_EQ(connected.result, 0) << connected.err.text;
        Outcome made;
        exec(made, "CREATE TABLE busy (a INTEGER)");
        ASSERT_EQ(made.result, 0) << made.err.text;
    }
    std::atomic<int> servedA{0}, refusedB{0}, wrong{0};
    constexpr int kRounds = 20;
    std::vector<std::thread> threads;
    // Even numbers are A and odd ones B, which gives four threads of each.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            const bool isA = t % 2 == 0;
            AsClient as(isA ? kClientA : kClientB);
            for (int i = 0; i < kRounds; ++i) {
                Outcome o;
                // Each thread has a range of its own, since 20 rounds stay below 100: thread 3
                // uses 300 to 319.
                exec(o, "INSERT INTO busy VALUES (" + std::to_string(t * 100 + i) + ")");
                if (isA && o.result == 0) ++servedA;
                else if (!isA && o.result == -1 && o.ca.sqlcode == kSqlNoConnection) ++refusedB;
                else ++wrong;
            }
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(servedA.load(), 4 * kRounds);
    EXPECT_EQ(refusedB.load(), 4 * kRounds);
    EXPECT_EQ(wrong.load(), 0);
    AsClient a(kClientA);
    TestQuery count{"SELECT COUNT(*) FROM busy"};
    Outcome read;
    send(read, kReaderCode, &count);
    // The table itself confirms the counters: 4 threads times 20 rounds leave 80 rows, so none of
    // B's inserts got through.
    EXPECT_EQ(count.value, 4 * kRounds);
    wmiFreeHandleRequest free{statementHandleType(), count.statement};
    Outcome freed;
    send(freed, 9, &free);
}

TEST_F(ConnectionThread, AConnectThatFailsLeavesNoConnection) {
    {
        // Without an impersonation token: the token step fails.
        Outcome o;
        // There is no AsClient in this scope, so the thread has no token to hand on and the
        // connect ends before it reaches the database.
        connect(o);
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.operation(), u"DB_Connect");
        EXPECT_EQ(o.err.kind, wmiSystemError);
        EXPECT_EQ(wmiSystemCode(o.err), ERROR_NO_TOKEN);
        EXPECT_EQ(wmiConnectionState, wmiNotConnected);
    }
    AsClient a(kClientA);
    {
        Outcome o;
        // The token step passes now, and the unknown data source fails in the driver manager; the
        // operation and the diagnostic text show how far the connect came.
        o.result = DB_Connect("NOSUCHSOURCE", nullptr, nullptr, &o.ca, &o.err);
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.operation(), u"SQLConnect");
        EXPECT_EQ(o.err.kind, wmiDiagnosticText);
        EXPECT_EQ(wmiConnectionState, wmiNotConnected);
    }
    // Only the server checks the log-on. The SQLite driver ignores it, so a wrong password would
    // connect there.
    if (session_.postgres()) {
        Outcome o;
        connect(o, "not-the-password");
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.operation(), u"SQLConnect");
        EXPECT_EQ(o.err.kind, wmiDiagnosticText);
        EXPECT_NE(std::string(o.err.text), "");
        EXPECT_EQ(wmiConnectionState, wmiNotConnected);
    }
    {
        // A fault in the region ends the connect with -1042 and no connection.
        ASSERT_EQ(kvtFaultSet("region:1"), 0);
        Outcome o;
        connect(o);
        // Reset before the checks, so that the fault covers this one connect and not the last one
        // below.
        kvtFaultReset();
        EXPECT_EQ(o.result, -1);
        EXPECT_EQ(o.ca.sqlcode, -1042);
        EXPECT_EQ(wmiConnectionState, wmiNotConnected);
    }
    Outcome o;
    // A good connect right after the failures shows that none of them left the state stuck.
    connect(o);
    EXPECT_EQ(o.result, 0) << o.err.text;
}

}  // namespace
