// UWConnection's natives, the buffers and the context binding, called as the
// machine calls them, against a peer of the test's own over the TCP/IP
// driver (ScriptedPeer.h): the connect paths and the cuts of their values,
// the outputs, disconnect and release, stale handles, sendBuff and recvBuff
// with their buffers, CreateCCB, the cancel and the context binding.
// `ctest -R 'JdbcDbConnect|JdbcDisconnect|JdbcSendRecv|JdbcCreateCcb|JdbcCancel|JdbcContextBinding'`.
#include <gtest/gtest.h>

#include <sys/syscall.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <atomic>
#include <filesystem>
#include <thread>
#include <vector>

#include "JavaText.h"
#include "JdbcNativesTesting.h"
#include "JvmTestHost.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "ScriptedPeer.h"
#include "boundedwait.h"
#include "com_jqz_kvt_vnx_uw_UWConnection.h"
#include "com_jqz_kvt_vnx_uw_UWReply.h"
#include "com_jqz_kvt_vnx_uw_UWRequest.h"
#include "connections.h"
#include "dssframe.h"
#include "jdbcconnect.h"
#include "kvtxa.h"
#include "sqlt.h"
#include "targetpaths.h"

namespace {

using namespace jdbctest;
namespace drda = kvt::drda;

std::string textOf(std::string_view data) {
    std::string out;
    (void)drda::getText(data, out);
    return out;
}

// Base of the fixtures below: it holds one UWConnection object, and its helpers build the Java
// arguments, call a native and unpack the outputs. The XA recording is emptied before and after
// each test, so that no test sees another's calls.
class JdbcNativeTest : public jni::testhost::JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        jclass cls = findClass("com/jqz/kvt/vnx/uw/UWConnection");
        // AllocObject runs no constructor, so the fields start at Java's defaults, 0 for
        // returnErrorCode_ and pCmnMgr_.
        self = jenv->AllocObject(cls);
        kvtXaResetRecording();
    }
    void TearDown() override {
        kvtXaResetRecording();
        JvmTest::TearDown();
    }
    jobjectArray strings(const std::vector<std::string>& values) {
        jobjectArray a = jenv->NewObjectArray(jsize(values.size()), jenv->FindClass("java/lang/String"), nullptr);
        // An empty value leaves its element null; the XA case "an empty user" reaches the native
        // in this way.
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!values[i].empty())
                jenv->SetObjectArrayElement(a, jsize(i), jni::createJavaString(jenv, values[i]));
        return a;
    }
    struct Connect {
        jlong handle = 0;
        jint error = 0;
        jintArray attributes = nullptr;
        jobjectArray strings = nullptr;
    };
    Connect connect(const std::string& database, const std::vector<std::string>& names,
                    const std::vector<std::string>& values, bool xa = false, jsize attributeCount = 19,
                    jsize stringCount = 5) {
        Connect c;
        c.attributes = jenv->NewIntArray(attributeCount);
        c.strings = jenv->NewObjectArray(stringCount, jenv->FindClass("java/lang/String"), nullptr);
        jclass cls = jenv->GetObjectClass(self);
        // The same object serves several connects in one test, so the error of the last one must
        // be cleared or a later success would still read as -1.
        jenv->SetIntField(self, jenv->GetFieldID(cls, "returnErrorCode_", "I"), 0);
        // The 7 is the resource manager id; the XA cases find it again in the rmid of the recorded
        // call.
        c.handle = Java_com_jqz_kvt_vnx_uw_UWConnection_DBConnect(jenv, self, jni::createJavaString(jenv, database),
                                                                  c.attributes, c.strings, strings(names),
                                                                  strings(values), 7, xa ? JNI_TRUE : JNI_FALSE);
        c.error = jenv->GetIntField(self, jenv->GetFieldID(cls, "returnErrorCode_", "I"));
        return c;
    }
    // Passes both serverName and serviceName, which is what selects the remote path; with only one
    // of them the connect is local.
    Connect remote(ScriptedPeer& peer, const std::string& database = "JDBCDB", const std::string& user = "u",
                   const std::string& password = "p") {
        return connect(database, {"user", "password", "serverName", "serviceName"},
                       {user, password, "127.0.0.1", peer.service()});
    }
    jint disconnect(jlong handle) { return Java_com_jqz_kvt_vnx_uw_UWConnection_DBDisconnect(jenv, self, handle, 7, JNI_FALSE); }
    jint send(jlong handle, const std::string& bytes) {
        jbyteArray data = byteArray(jenv, std::vector<unsigned char>(bytes.begin(), bytes.end()));
        return Java_com_jqz_kvt_vnx_uw_UWRequest_sendBuff(jenv, self, data, jint(bytes.size()), handle);
    }
    struct Received {
        jint result = 0;
        jint error = 0;
        std::string bytes;
    };
    // An arraySize of -1 makes the array just large enough: offset 3 and capacity 50 give 53
    // elements. Another size lets a test pass lengths that do not fit the array. The bytes are
    // taken from the offset on, and only for a positive result, so after a failure they stay
    // empty.
    Received receive(jlong handle, jint capacity, jint minimum, jint offset = 0, jint arraySize = -1) {
        jbyteArray buffer = jenv->NewByteArray(arraySize < 0 ? offset + capacity : arraySize);
        jobject error = newInteger(jenv, 0);
        Received r;
        r.result = Java_com_jqz_kvt_vnx_uw_UWReply_recvBuff(jenv, self, offset, buffer, capacity, minimum, handle, error);
        r.error = integerValue(jenv, error);
        if (r.result > 0) {
            const std::vector<unsigned char> all = bytesOf(jenv, buffer);
            r.bytes.assign(all.begin() + offset, all.begin() + offset + r.result);
        }
        return r;
    }

    // The TCP/IP driver the client layer loads from the install's lib folder.
    zqtest::KvtTestInstall install{1, {}, {TCPPROTO_LIBRARY}, "JNAT"};
    jobject self = nullptr;
};

class JdbcDbConnect : public JdbcNativeTest {};

TEST_F(JdbcDbConnect, ARemoteConnectGivesItsOutputsAndCutsItsValues) {
    ScriptedPeer peer;
    // 2000 and 300 characters, a database of 20.
    const Connect c = remote(peer, "ABCDEFGHIJKLMNOPQRST", std::string(2000, 'u'), std::string(300, 'p'));
    ASSERT_EQ(c.error, 0);
    ASSERT_NE(c.handle, 0);
    SQLEUC_CONNECTION* record = jdbcnative::connectionOf(c.handle);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->state, SQLEUC_CONNECTED);
    EXPECT_EQ(record->localMarker, 0);
    ASSERT_NE(record->targetRecord, nullptr);
    // The target record is read as raw bytes at fixed offsets: the host at 97, the service at 353
    // and the database name at 502. A change of its layout has to be followed here.
    const auto* target = reinterpret_cast<const unsigned char*>(record->targetRecord);
    EXPECT_EQ(target[0], '1');
    EXPECT_EQ(target[3], 2);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target + 97)), "127.0.0.1");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target + 353)), peer.service());
    EXPECT_EQ(target[368], '0');
    EXPECT_EQ(target[501], 0xFF);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(target + 502)), "ABCDEFGHIJKLMNOPQR") << "18, blank-padded";
    EXPECT_EQ(std::string(record->interfaceBlock->databaseName), "ABCDEFGHIJKLMNOPQR");
    const auto request = peer.connectRequest();
    ASSERT_EQ(request.size(), 3u);
    std::string_view secchk(request[1].data);
    std::string user, password;
    // Each getText takes one text off the front of secchk, and && runs its left side first, so the
    // user has to be read before the password.
    ASSERT_TRUE(drda::getText(secchk, user) && drda::getText(secchk, password));
    EXPECT_EQ(user, std::string(1024, 'u'));
    EXPECT_EQ(password, std::string(255, 'p'));
    EXPECT_EQ(textOf(request[2].data), "ABCDEFGHIJKLMNOPQR");

    jint values[19];
    jenv->GetIntArrayRegion(c.attributes, 0, 19, values);
    EXPECT_EQ(values[0], 7) << "flags 0x100: the level at 20 goes to index 0";
    EXPECT_EQ(values[17], 0);
    EXPECT_EQ(values[18], 0);
    EXPECT_EQ(values[7], 1208);
    auto stringAt = [&](jobjectArray a, jsize i) {
        auto s = static_cast<jstring>(jenv->GetObjectArrayElement(a, i));
        return s ? jni::utf8FromUnits(unitsOf(s)) : std::string("(null)");
    };
    EXPECT_EQ(stringAt(c.strings, 0), "SQL08015");
    EXPECT_EQ(stringAt(c.strings, 2), "LINUX   ");
    EXPECT_EQ(stringAt(c.strings, 4), "KVTINST");
    jclass cls = jenv->GetObjectClass(self);
    // The field holds a handle from the table and not an address, so the test can only ask that it
    // is not 0, the value that means none was handed out.
    EXPECT_NE(jenv->GetLongField(self, jenv->GetFieldID(cls, "pCmnMgr_", "J")), 0);
    EXPECT_EQ(jenv->GetCharField(self, jenv->GetFieldID(cls, "serverFlag_", "C")), 1);
    EXPECT_TRUE(Java_com_jqz_kvt_vnx_uw_UWConnection_isAlive(jenv, self, c.handle));
    EXPECT_EQ(disconnect(c.handle), 0);
    // The peer notices the close in its own time, so the test waits for it instead of looking
    // once.
    EXPECT_TRUE(zqtest::waitUntil([&] { return peer.closedByClient(); }, "the connection's end at the peer"));
}

TEST_F(JdbcDbConnect, ShortOutputArraysTakeWhatFits) {
    ScriptedPeer peer;
    // There is room for 5 of the 19 numbers and 3 of the 5 strings. Writing past either array
    // would leave an ArrayIndexOutOfBoundsException pending in the JVM.
    const Connect c = connect("JDBCDB", {"user", "password", "serverName", "serviceName"},
                              {"u", "p", "127.0.0.1", peer.service()}, false, 5, 3);
    ASSERT_EQ(c.error, 0);
    jint values[5];
    jenv->GetIntArrayRegion(c.attributes, 0, 5, values);
    EXPECT_EQ(values[1], 3);
    for (jsize i = 0; i < 3; ++i) EXPECT_NE(jenv->GetObjectArrayElement(c.strings, i), nullptr) << i;
    EXPECT_EQ(disconnect(c.handle), 0);
}

TEST_F(JdbcDbConnect, ThePathFollowsTheProperties) {
    // serverName without serviceName (and the reverse): local. No database
    // of the name exists here (nor, unless another test loaded it, the peer
    // library), so the local connect is refused, with its record handed out
    // for the error.
    for (const char* name : {"serverName", "serviceName"}) {
        SCOPED_TRACE(name);
        const Connect c = connect("ABCDEFGHIJKLMNOPQRST", {name}, {"somewhere"});
        EXPECT_EQ(c.error, -1);
        SQLEUC_CONNECTION* record = jdbcnative::connectionOf(c.handle);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->localMarker, 1);
        EXPECT_EQ(record->targetRecord, nullptr);
        EXPECT_EQ(record->interfaceBlock, nullptr) << "released at the refusal";
        // The local path keeps the name as given, all 20 characters, where the remote path cuts it
        // to 18.
        EXPECT_STREQ(record->aliasCopy, "ABCDEFGHIJKLMNOPQRST");
        // Either code is right, as the outcome depends on what earlier tests in this process have
        // loaded.
        EXPECT_TRUE(record->ca.sqlcode == -30081 || record->ca.sqlcode == -1013) << record->ca.sqlcode;
        // A refused connect still hands out a record, so it has to be disconnected like any other:
        // the call reports -1 for the state but frees the record and retires its handle.
        EXPECT_EQ(disconnect(c.handle), -1) << "state not 2";
        EXPECT_EQ(jdbcnative::connectionOf(c.handle), nullptr) << "yet released";
    }
    // xa with server and service: XA; the host, service and databaseName are ignored.
    const int ok = XA_OK;
    kvtXaScript(KVTXA_OPEN, &ok, 1);
    struct Case {
        const char* what;
        std::vector<std::string> names, values;
        const char* open;  // the open string the switch got; null: no call
    };
    // The first case shows that the database comes from the argument (XADB) and not from
    // databaseName (OTHER). An empty user drops the password too. The comma in "u,PWD=x" would
    // start a second PWD field, and 300 + 200 characters cannot fit the 400 bytes of the open
    // string, so neither of these reaches the switch.
    const Case cases[] = {
        {"both", {"user", "password", "serverName", "serviceName", "databaseName"},
         {"usr", "pwd", "host", "4711", "OTHER"}, "DB=XADB,UID=usr,PWD=***,TPM=JTA"},
        {"an empty user", {"user", "password"}, {"", "pwd"}, "DB=XADB,TPM=JTA"},
        {"a separator in a value", {"user", "password"}, {"u,PWD=x", "pwd"}, nullptr},
        {"too long", {"user", "password"}, {std::string(300, 'u'), std::string(200, 'p')}, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // The recording starts empty in each case, so calls[0] can only be this case's own open.
        kvtXaResetRecording();
        kvtXaScript(KVTXA_OPEN, &ok, 1);
        const Connect c = connect("XADB", k.names, k.values, true);
        // The connect ends in -1 even where the open succeeds, so the error alone cannot tell the
        // cases apart; the recorded calls do.
        EXPECT_EQ(c.error, -1) << "no interface block on this thread's context";
        // The first call, with no room, only asks for the number of recorded calls; the second
        // fills the vector made to that size.
        std::vector<kvtxa_call> calls(kvtXaRecorded(nullptr, 0));
        kvtXaRecorded(calls.data(), calls.size());
        if (k.open) {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_STREQ(calls[0].info, k.open);
            EXPECT_EQ(calls[0].rmid, 7);
        } else {
            EXPECT_TRUE(calls.empty()) << "refused before the switch";
            SQLEUC_CONNECTION* record = jdbcnative::connectionOf(c.handle);
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->ca.sqlcode, -1);
        }
        EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWConnection_DBDisconnect(jenv, self, c.handle, 7, JNI_TRUE), -1);
    }
}

class JdbcDisconnect : public JdbcNativeTest {};

TEST_F(JdbcDisconnect, StatesReleaseAndStaleHandles) {
    ScriptedPeer peer;
    Connect c = remote(peer);
    ASSERT_EQ(c.error, 0);
    // Setting the state by hand plays a connection that has already ended, without any traffic
    // with the peer.
    jdbcnative::connectionOf(c.handle)->state = SQLEUC_DISCONNECTED;
    EXPECT_EQ(disconnect(c.handle), -1);
    EXPECT_EQ(jdbcnative::connectionOf(c.handle), nullptr) << "released all the same";

    ScriptedPeer second;
    c = remote(second);
    ASSERT_EQ(c.error, 0);
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWConnection_DBDisconnect2(jenv, self, c.handle, 7, JNI_FALSE, JNI_TRUE), 0);
    const jlong stale = c.handle;
    // Every native refuses the stale handle (and forged ones) without an access.
    for (jlong h : {stale, jlong(0), jlong(0x12345), jlong(-1), jlong(1) << 40}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(Java_com_jqz_kvt_vnx_uw_UWConnection_isAlive(jenv, self, h));
        EXPECT_EQ(disconnect(h), -1);
        EXPECT_EQ(send(h, "abc"), -1);
        const Received r = receive(h, 10, 1);
        EXPECT_EQ(r.result, -1);
        EXPECT_NE(r.error, 0);
        jbyteArray reply = jenv->NewByteArray(10);
        // CreateCCB reports a refused handle as SQLEUC_RC_NO_REPLY, where the other natives here
        // return -1 or false.
        EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWConnection_CreateCCB(jenv, self, h, nullptr, 0, nullptr, 0, nullptr, 0,
                                                                 reply, 10, 0x2205, 0),
                  SQLEUC_RC_NO_REPLY);
        EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWConnection_StatementCancel(jenv, self, h), -1);
    }
    // A connection can hold two handles, its record's and its slot's, and both must be gone. The
    // table is one per process, so a connection left open by an earlier test in the same run would
    // show here too.
    EXPECT_EQ(jdbcnative::liveHandles(), 0u);
}

// The null environment works only as long as the native makes no JNI call on this path.
TEST_F(JdbcDisconnect, NestingLevelWithoutStaticData) {
    std::thread([&] {
        // A thread of its own has no static data.
        EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWConnection_currentSPNestLevel(nullptr, nullptr), 0);
    }).join();
}

// Gives each test an open connection to a peer of its own, with the record at hand so that its
// counters and buffers can be checked after each native call.
class JdbcSendRecv : public JdbcNativeTest {
protected:
    void SetUp() override {
        JdbcNativeTest::SetUp();
        c = remote(peer);
        ASSERT_EQ(c.error, 0);
        record = jdbcnative::connectionOf(c.handle);
        room = record->bufferSize;
    }
    // The result of the disconnect is dropped because a test may already have ended or cancelled
    // the connection; the call is still needed to release the record.
    void TearDown() override {
        (void)disconnect(c.handle);
        JdbcNativeTest::TearDown();
    }
    // The owner is declared before the reference, since members are initialised in that order.
    // Holding the peer by pointer lets a test end it in the middle of a connection; after that the
    // reference must not be used.
    std::unique_ptr<ScriptedPeer> peerOwner = std::make_unique<ScriptedPeer>();
    ScriptedPeer& peer = *peerOwner;
    Connect c;
    SQLEUC_CONNECTION* record = nullptr;
    uint32_t room = 0;
};

TEST_F(JdbcSendRecv, SendsGoOutByFullBuffers) {
    struct Case {
        const char* what;
        std::size_t bytes;
        uint32_t sends, waiting;
    };
    // The cases build on each other, as sendCount and the waiting bytes carry over. With a room of
    // 1000, 100 bytes only wait, 900 more fill the buffer for the first send, and 2500 make two
    // further sends and leave 500 waiting.
    const Case cases[] = {{"fewer bytes than the room", 100, 0, 100},
                          {"exactly the room", room - 100, 1, 0},  // with the 100 waiting: the room
                          {"two and a half buffers", room * 5 / 2, 3, room / 2}};
    std::size_t total = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(send(c.handle, std::string(k.bytes, 'x')), 0);
        total += k.bytes;
        EXPECT_EQ(record->sendCount, k.sends);
        EXPECT_EQ(record->sendDescriptor->waiting, k.waiting);
        EXPECT_EQ(record->sendRoom, room - k.waiting);
    }
    // In the same example 3500 bytes were handed over and 3000 have reached the peer.
    ASSERT_TRUE(peer.waitForBytes(total - room / 2));
    EXPECT_EQ(peer.received().size(), total - room / 2) << "the half buffer waits";
    // The next recvBuff sends what waits before it receives.
    peer.send({drda::buildChain(drda::kReply, 1, {{drda::kEnduowrm, ""}})});
    // The peer's reply is there only so that this receive can end. What counts is that the waiting
    // half buffer goes out first: a request kept back here would leave both sides waiting for each
    // other.
    const Received r = receive(c.handle, 64, 1);
    EXPECT_GT(r.result, 0);
    EXPECT_EQ(record->sendDescriptor->waiting, 0u);
    ASSERT_TRUE(peer.waitForBytes(total));
    EXPECT_EQ(peer.received(), std::string(total, 'x'));
    EXPECT_EQ(record->bytesSent, total);
    // A length past the array is refused before any copy.
    jbyteArray small = jenv->NewByteArray(4);
    // The array has 4 elements, so 5 is the smallest length that runs past it; -1 covers the
    // negative side.
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWRequest_sendBuff(jenv, self, small, 5, c.handle), -1);
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWRequest_sendBuff(jenv, self, small, -1, c.handle), -1);
}

TEST_F(JdbcSendRecv, OneReceiveFeedsSeveralCallsAndAMinimumTakesSeveral) {
    const std::string first = drda::buildChain(drda::kReply, 1, {{drda::kQrydta, std::string(100, 'a')}});
    const std::string second = drda::buildChain(drda::kReply, 2, {{drda::kQrydta, std::string(60, 'b')}});
    peer.send({first, second});
    Received r = receive(c.handle, 10, 1);
    EXPECT_EQ(r.result, 10);
    EXPECT_EQ(r.bytes, first.substr(0, 10));
    // Only 10 bytes went to the caller, but lastReceiveLength is that of the whole chain: the rest
    // stays buffered for the next calls.
    EXPECT_EQ(record->lastReceiveLength, first.size()) << "one receive took the first chain";
    // Minimum 0 with unread bytes: what the capacity allows, no receive.
    r = receive(c.handle, 50, 0, 3);
    EXPECT_EQ(r.result, 50);
    EXPECT_EQ(r.bytes, first.substr(10, 50));
    EXPECT_EQ(record->lastReceiveLength, first.size());
    // A minimum above what is left: the next receive too.
    const jint want = jint(first.size() - 60 + second.size());
    // The calls before took 10 and 50 bytes, so `want` is what remains of the first chain plus all
    // of the second. The capacity is 100 higher, which shows that the call returns once the
    // minimum is met and does not wait for a full buffer.
    r = receive(c.handle, want + 100, want);
    EXPECT_EQ(r.result, want);
    EXPECT_EQ(r.bytes, first.substr(60) + second);
    EXPECT_EQ(record->lastReceiveLength, second.size());
    // Java's lengths are checked first.
    struct Bad {
        const char* what;
        jint offset, capacity, minimum, arraySize;
    };
    // Offset 8 with capacity 4 ends at 12 in an array of 10; a minimum of 5 can never be met with
    // a capacity of 4; an offset of -1 lies before the array.
    for (const Bad b : {Bad{"offset past", 8, 4, 1, 10}, Bad{"minimum above capacity", 0, 4, 5, 10},
                        Bad{"negative", -1, 4, 1, 10}}) {
        const Received bad = receive(c.handle, b.capacity, b.minimum, b.offset, b.arraySize);
        EXPECT_EQ(bad.result, -1) << b.what;
        EXPECT_NE(bad.error, 0) << b.what;
    }
}

TEST_F(JdbcSendRecv, ALostConnectionWritesTheErrorIntoTheHolder) {
    // The first two bytes announce a length of 10 (0x000A), but only 6 bytes are sent. The
    // explicit 6 is needed because the text starts with a zero byte.
    peer.send({std::string("\x00\x0A\xD0\x02\x00\x01", 6)});  // a chain cut short, then the peer goes
    // Gives the six bytes time to leave before the peer is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    peerOwner.reset();
    const Received r = receive(c.handle, 100, 100);
    EXPECT_EQ(r.result, -1);
    EXPECT_NE(r.error, 0);
}

class JdbcCreateCcb : public JdbcSendRecv {
protected:
    // INT32_MIN and not -1 or another small negative number, because negative lengths such as -2
    // are themselves inputs of the test.
    static constexpr jint kWhole = INT32_MIN;  // the reply's own length
    // Calls CreateCCB with filler names and the given reply. The collection's array and its stated
    // length grow together, so a size of 19 tests the limit of 18 and not a mismatch with the
    // array.
    jint createCcb(const std::string& reply, jint codePoint, jint replyLength = kWhole, jsize collectionSize = 6) {
        jbyteArray bytes = byteArray(jenv, std::vector<unsigned char>(reply.begin(), reply.end()));
        jbyteArray collection = byteArray(jenv, std::vector<unsigned char>(collectionSize, 'C'));
        jbyteArray package = byteArray(jenv, std::vector<unsigned char>(8, 'P'));
        jbyteArray token = byteArray(jenv, std::vector<unsigned char>(8, 'T'));
        return Java_com_jqz_kvt_vnx_uw_UWConnection_CreateCCB(
            jenv, self, c.handle, collection, jshort(collectionSize), package, 8, token, 3, bytes,
            replyLength == kWhole ? jint(reply.size()) : replyLength, codePoint, 0);
    }
};

TEST_F(JdbcCreateCcb, TheReplyGoesToTheParserOfItsCodePoint) {
    SQLEUC_UCINTFC* u = record->interfaceBlock->clientInterface;
    SQLEUC_REPLY* r = u->replyState;
    SQLEUC_SECTION_DESC kept{};
    // Any value but 0 would do: the flags must be 0 after the call, which shows that CreateCCB
    // cleared them.
    kept.flags = 0x1234;
    int keptSection = 0;
    r->currentDescriptor = &kept;
    u->sectionAddress = &keptSection;
    const std::string open = drda::buildChain(drda::kReply, 1, {{drda::kOpnqryrm, ""}, {drda::kQrydta, std::string(8, 0)}});
    struct Case {
        const char* what;
        std::string reply;
        jint codePoint, result;
    };
    // The first two replies hold what their code point asks for. Then come a code point that no
    // parser takes and a reply without the object asked for, both answered with no reply, and last
    // a chain 3 bytes short, which is an error, -1. The restored pointers are checked for the
    // failures as well.
    const Case cases[] = {
        {"open query", open, 0x2205, 0},
        {"result sets", drda::buildChain(drda::kReply, 1, {{drda::kRslsetrm, ""}}), 0x2219, 0},
        {"another code point", open, 0x2201, SQLEUC_RC_NO_REPLY},
        {"the reply lacks it", open, 0x2219, SQLEUC_RC_NO_REPLY},
        {"a chain cut short", open.substr(0, open.size() - 3), 0x2205, -1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        kept.flags = 0x1234;
        EXPECT_EQ(createCcb(k.reply, k.codePoint), k.result);
        EXPECT_EQ(r->currentDescriptor, &kept) << "the kept descriptor restored";
        EXPECT_EQ(kept.flags, 0u);
        EXPECT_EQ(u->sectionAddress, &keptSection) << "the kept section address restored";
        // The reply reaches the layer's buffer in each of these cases, also where no parser takes
        // it or the parse fails.
        EXPECT_EQ(std::string(r->replyBuffer, k.reply.size()), k.reply);
    }
    // Java's lengths: the reply past its array or the layer's buffer, a collection above 18 bytes.
    EXPECT_EQ(createCcb(open, 0x2205, jint(open.size() + 1)), SQLEUC_RC_NO_REPLY);
    EXPECT_EQ(createCcb(open, 0x2205, -2), SQLEUC_RC_NO_REPLY);
    EXPECT_EQ(createCcb(open, 0x2205, kWhole, 19), SQLEUC_RC_NO_REPLY);
    // The array and the stated length agree here, so only the size of the layer's buffer can
    // refuse it, by one byte.
    const std::string huge(r->replyBufferSize + 1, 'h');
    EXPECT_EQ(createCcb(huge, 0x2205), SQLEUC_RC_NO_REPLY) << "past the layer's reply buffer";
    // Both pointers lead to locals of this test and would dangle when TearDown disconnects the
    // record.
    u->sectionAddress = nullptr;
    r->currentDescriptor = nullptr;
}

class JdbcCancel : public JdbcSendRecv {};

TEST_F(JdbcCancel, ACancelEndsAReceiveThatWaits) {
    std::atomic<bool> done{false};
    Received waited;
    std::thread waiter([&] {
        JNIEnv* env = nullptr;
        // A JNIEnv belongs to one thread, so this thread attaches for its own. For the same reason
        // it calls recvBuff directly: the receive helper works with the test thread's jenv.
        jni::testhost::vm()->AttachCurrentThread(reinterpret_cast<void**>(&env), nullptr);
        jbyteArray buffer = env->NewByteArray(64);
        jobject error = newInteger(env, 0);
        waited.result = Java_com_jqz_kvt_vnx_uw_UWReply_recvBuff(env, self, 0, buffer, 64, 1, c.handle, error);
        waited.error = integerValue(env, error);
        jni::testhost::vm()->DetachCurrentThread();
        // Set last, when the result is stored and the thread detached. The test reads `waited`
        // only after the join, so that struct needs no lock.
        done = true;
    });
    // Leaves the receive time to start and block; a cancel sent before it waits would test
    // something else.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(done.load()) << "the peer sent nothing: the receive waits";
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWConnection_StatementCancel(jenv, self, c.handle), 0);
    EXPECT_TRUE(zqtest::waitUntil([&] { return done.load(); }, "the receive's end"));
    waiter.join();
    EXPECT_EQ(waited.result, -1);
    EXPECT_NE(waited.error, 0);
}

class JdbcContextBinding : public JdbcSendRecv {};

TEST_F(JdbcContextBinding, AContextOwnedByAnotherThreadIsNotBound) {
    zqtest::ScratchFolder diag("jdbcdiag");
    sqltSetDiagPath(diag.path().c_str());
    // jdbcBindContext returns nothing, so a refusal shows only in the trace. The trace therefore
    // has to be on, and its folder set, before the call.
    sqltSetTraceFlags(208, 0x84);
    SQLEUC_CONTEXT* context = record->interfaceBlock->attributes->appContext;
    context->flags = SQLEUC_CTX_OWNED;
    context->ownerThread = 1;  // no thread of this process
    SQLEUC_THREAD* thread = sqleucThreadRecord();
    // The connect may have bound this thread already; starting from null makes "not bound"
    // visible.
    thread->currentInterfaceBlock = nullptr;
    jdbcnative::jdbcBindContext(record);
    EXPECT_EQ(thread->currentInterfaceBlock, nullptr) << "not bound";
    sqltSetTraceFlags(208, 0);
    std::string trace;
    // The trace is collected from each file whose name starts with kvttrace, so the test need not
    // know the full names.
    for (const auto& entry : std::filesystem::directory_iterator(diag.path()))
        if (entry.path().filename().string().starts_with("kvttrace")) {
            std::ifstream in(entry.path());
            trace += std::string(std::istreambuf_iterator<char>(in), {});
        }
    EXPECT_NE(trace.find("0x19A0000A"), std::string::npos) << trace;
    EXPECT_NE(trace.find("probe:999"), std::string::npos) << trace;
    // Owned by this thread: bound.
    context->ownerThread = uint64_t(syscall(SYS_gettid));
    // The same record and flags as before: only the owner has changed, to the kernel's id of this
    // thread, so the ownership test alone decides between the two results.
    jdbcnative::jdbcBindContext(record);
    EXPECT_EQ(thread->currentInterfaceBlock, record->interfaceBlock);
    EXPECT_EQ(thread->currentClientInterface, record->interfaceBlock->clientInterface);
    // The record is still to be disconnected in TearDown, which should meet a context without an
    // owner.
    context->flags = 0;
    // The scratch folder goes at the end of this test, so the diagnostic path must not go on
    // naming it.
    sqltSetDiagPath(nullptr);
}

}  // namespace
