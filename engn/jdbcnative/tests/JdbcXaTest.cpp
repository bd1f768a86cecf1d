// The XA natives over the product's XA switch in its recording mode
// (`ctest -R JdbcXa`): the XID built from its Java parts and bounded, the
// flags and the extra rollback each native gives the switch, the state
// report, xaRecover's chunks of 10, xaIsSameRM and the time-outs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "JdbcNativesTesting.h"
#include "JvmTestHost.h"
#include "com_jqz_kvt_vnx_uw_UWXAResource.h"
#include "kvtxa.h"

namespace {

using namespace jdbctest;

// Each test scripts the switch's answers, runs a native, mostly through call(), and then reads
// back with calls() or entries() what reached the switch. The state a native reports lands in
// holder.
class JdbcXa : public jni::testhost::JvmTest {
protected:
    void SetUp() override {
        JvmTest::SetUp();
        // The recording belongs to the switch and not to the fixture, so it is cleared before and
        // after each test to keep one test's calls and answers out of the next.
        kvtXaResetRecording();
        const int ok = XA_OK;
        kvtXaScript(KVTXA_OPEN, &ok, 1);  // recording mode from here on
        resource = newObject(jenv, "java/lang/Object");  // the natives do not use it
        holder = newInteger(jenv, -77);
        // State word 1 is the one reported as 0, which the rollback test relies on.
        record.block.transactionState = 1;
    }
    void TearDown() override {
        kvtXaResetRecording();
        JvmTest::TearDown();
    }
    std::vector<kvtxa_call> calls() {
        // With no buffer the function gives only the number of calls; the second call then fills a
        // vector of just that size.
        std::vector<kvtxa_call> out(kvtXaRecorded(nullptr, 0));
        kvtXaRecorded(out.data(), out.size());
        return out;
    }
    std::vector<int> entries() {
        std::vector<int> out;
        for (const kvtxa_call& c : calls()) out.push_back(c.entry);
        return out;
    }
    void script(int entry, std::vector<int> results) { kvtXaScript(entry, results.data(), int(results.size())); }

    // The six XID natives by their entry.
    jint call(int entry, jint flags, jint gtridLength = 3, jint bqualLength = 2, jlong handle = -1) {
        // The array is as long as the length claims, so 200 is refused for the bound and not for a
        // short array. A negative length gets an empty array, while the native still receives the
        // negative number.
        jbyteArray g = byteArray(jenv, std::vector<unsigned char>(size_t(std::max(gtridLength, 0)), 'g'));
        jbyteArray b = byteArray(jenv, std::vector<unsigned char>(size_t(std::max(bqualLength, 0)), 'b'));
        // -1 stands for the fixture's own record, so a test cannot send -1 itself as a bad handle.
        if (handle == -1) handle = record.handle;
        switch (entry) {
            case KVTXA_START:
                // The 7 is the format id, which the first test finds again in the recorded XID.
                return Java_com_jqz_kvt_vnx_uw_UWXAResource_xaStart(jenv, resource, 7, 1, gtridLength, g, bqualLength,
                                                                    b, flags, handle, holder);
            case KVTXA_END:
                return Java_com_jqz_kvt_vnx_uw_UWXAResource_xaEnd(jenv, resource, 7, 1, gtridLength, g, bqualLength, b,
                                                                  flags, handle, holder);
            case KVTXA_PREPARE:
                // Prepare, rollback and forget take no flags from Java, so the flags argument is
                // dropped here and the switch is expected to see TMNOFLAGS.
                return Java_com_jqz_kvt_vnx_uw_UWXAResource_xaPrepare(jenv, resource, 7, 1, gtridLength, g,
                                                                      bqualLength, b, handle, holder);
            case KVTXA_COMMIT:
                return Java_com_jqz_kvt_vnx_uw_UWXAResource_xaCommit(jenv, resource, 7, 1, gtridLength, g,
                                                                     bqualLength, b, flags, handle, holder);
            case KVTXA_ROLLBACK:
                return Java_com_jqz_kvt_vnx_uw_UWXAResource_xaRollback(jenv, resource, 7, 1, gtridLength, g,
                                                                       bqualLength, b, handle, holder);
            default:
                return Java_com_jqz_kvt_vnx_uw_UWXAResource_xaForget(jenv, resource, 7, 1, gtridLength, g,
                                                                     bqualLength, b, handle, holder);
        }
    }

    TestRecord record;
    jobject resource = nullptr, holder = nullptr;
};

TEST_F(JdbcXa, TheXidHoldsBothPartsAndOutOfBoundLengthsAreRefused) {
    // Both parts at their limit of 64 fill 128 bytes. The comparison below covers all of them, so
    // a terminator written after the gtrid would replace the first 'b' and fail it.
    ASSERT_EQ(call(KVTXA_START, TMNOFLAGS, 64, 64), XA_OK);
    const kvtxa_call c = calls().back();
    EXPECT_EQ(c.xid.formatID, 7);
    EXPECT_EQ(c.xid.gtrid_length, 64);
    EXPECT_EQ(c.xid.bqual_length, 64);
    EXPECT_EQ(std::string(c.xid.data, 128), std::string(64, 'g') + std::string(64, 'b')) << "no zero byte";

    struct Case {
        jint gtrid, bqual;
    };
    // 65/0 and 0/65 have a sum well below 128, so they show that each part is bounded on its own
    // and not only the total.
    for (const Case k : {Case{200, 2}, Case{-1, 2}, Case{3, -1}, Case{65, 0}, Case{0, 65}}) {
        SCOPED_TRACE(std::to_string(k.gtrid) + "/" + std::to_string(k.bqual));
        // The valid start above is already recorded, so the test compares counts instead of
        // expecting an empty recording.
        const size_t before = calls().size();
        EXPECT_EQ(call(KVTXA_START, TMNOFLAGS, k.gtrid, k.bqual), XAER_INVAL);
        EXPECT_EQ(calls().size(), before) << "the switch is not called";
    }
    // An array shorter than its length is refused the same way.
    jbyteArray shortArray = byteArray(jenv, {'g'});
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWXAResource_xaStart(jenv, resource, 7, 1, 5, shortArray, 0, nullptr, 0,
                                                           record.handle, holder),
              XAER_INVAL);
}

// In this table the answers 100 to 103 and 107 bring a rollback after the call, while 108,
// XA_RDONLY and XAER_NOTA do not. An end that reaches the switch as TMFAIL gets none either, even
// when it answers 100. A rollback that answers 102 is itself followed by a second rollback.
TEST_F(JdbcXa, ARollbackCodeIsFollowedByARollbackButForTheThreeCases) {
    struct Case {
        const char* what;
        int entry;
        jint flags;
        int answer;
        std::vector<int> expected;  // the entries the switch sees
        long flagsSeen;
    };
    const Case cases[] = {
        {"commit -4", KVTXA_COMMIT, TMNOFLAGS, XAER_NOTA, {KVTXA_COMMIT}, TMNOFLAGS},
        {"commit 100", KVTXA_COMMIT, TMONEPHASE, 100, {KVTXA_COMMIT, KVTXA_ROLLBACK}, TMONEPHASE},
        {"prepare 3", KVTXA_PREPARE, 0, XA_RDONLY, {KVTXA_PREPARE}, TMNOFLAGS},
        {"prepare 100", KVTXA_PREPARE, 0, 100, {KVTXA_PREPARE, KVTXA_ROLLBACK}, TMNOFLAGS},
        {"start 107", KVTXA_START, TMJOIN, 107, {KVTXA_START, KVTXA_ROLLBACK}, TMJOIN},
        {"start 108", KVTXA_START, TMNOFLAGS, 108, {KVTXA_START}, TMNOFLAGS},
        {"end 0x100|TMSUCCESS 100", KVTXA_END, 0x100 | TMSUCCESS, 100, {KVTXA_END}, TMFAIL},
        {"end TMSUCCESS 101", KVTXA_END, TMSUCCESS, 101, {KVTXA_END, KVTXA_ROLLBACK}, TMSUCCESS},
        {"rollback 102", KVTXA_ROLLBACK, 0, 102, {KVTXA_ROLLBACK, KVTXA_ROLLBACK}, TMNOFLAGS},
        {"forget 103", KVTXA_FORGET, 0, 103, {KVTXA_FORGET, KVTXA_ROLLBACK}, TMNOFLAGS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears the calls of the case before, so that entries() can be compared with this case's
        // list as a whole.
        kvtXaResetRecording();
        script(c.entry, {c.answer});
        // The native must return the answer of the first call, not that of the rollback it adds.
        EXPECT_EQ(call(c.entry, c.flags), c.answer);
        EXPECT_EQ(entries(), c.expected);
        // Stops here when nothing was recorded, since front() on an empty vector is undefined.
        ASSERT_FALSE(calls().empty());
        // Only the first call's flags are checked. The end with 0x100|TMSUCCESS must arrive as
        // TMFAIL, whereas plain TMSUCCESS passes unchanged.
        EXPECT_EQ(calls().front().flags, c.flagsSeen);
        EXPECT_EQ(integerValue(jenv, holder), 0) << "state 1 reports 0";
    }
}

TEST_F(JdbcXa, TheStateWordIsReported) {
    struct Case {
        uint32_t word;
        jint reported;
    };
    // 2, 5 and 8 are reported as they are, 1 becomes 0, and the words 0 and 9 both become 10. No
    // answer is scripted for the start, and the recording switch then gives XA_OK.
    for (const Case c : {Case{1, 0}, Case{2, 2}, Case{5, 5}, Case{8, 8}, Case{9, 10}, Case{0, 10}}) {
        record.block.transactionState = c.word;
        EXPECT_EQ(call(KVTXA_START, TMNOFLAGS), XA_OK);
        EXPECT_EQ(integerValue(jenv, holder), c.reported) << "state word " << c.word;
    }
}

TEST_F(JdbcXa, AHandleWithoutRecordIsRefused) {
    TestRecord gone;
    // The number is kept before the release, so the loop can offer a handle that was valid once
    // beside ones that never were.
    const jlong stale = gone.handle;
    gone.release();
    for (jlong handle : {jlong(0), stale, jlong(12345), jlong(-7)}) {
        EXPECT_EQ(call(KVTXA_COMMIT, TMNOFLAGS, 3, 2, handle), XAER_INVAL) << handle;
        EXPECT_TRUE(calls().empty());
    }
}

TEST_F(JdbcXa, RecoverGathersChunksOfTen) {
    std::vector<XID> branches(25);
    // Every branch can be told apart: format ids run from 100 to 124 and the gtrids from "gtra" to
    // "gtry". The qualifier sits directly behind the four gtrid bytes.
    for (size_t i = 0; i < branches.size(); ++i) {
        branches[i].formatID = int32_t(100 + i);
        branches[i].gtrid_length = 4;
        branches[i].bqual_length = 2;
        std::memcpy(branches[i].data, "gtr", 3);
        branches[i].data[3] = char('a' + i);
        std::memcpy(branches[i].data + 4, "bq", 2);
    }
    kvtXaScriptXids(branches.data(), int(branches.size()));
    struct Case {
        const char* what;
        std::vector<int> answers;
        jint length, count;
    };
    // The count is the last call's answer and not the total: 10, 10, 5 gives 25 elements and a
    // count of 5. An error in the first call gives an empty array, not null, and the count carries
    // the error code.
    for (const Case& c : {Case{"25 branches", {10, 10, 5}, 25, 5}, Case{"exactly 10", {10, 0}, 10, 0},
                          Case{"an error first", {XAER_RMERR}, 0, XAER_RMERR}}) {
        SCOPED_TRACE(c.what);
        kvtXaResetRecording();
        // The branches are scripted again in each round because the reset comes just before.
        kvtXaScriptXids(branches.data(), int(branches.size()));
        script(KVTXA_RECOVER, c.answers);
        jobject count = newInteger(jenv, -77);
        auto xids = Java_com_jqz_kvt_vnx_uw_UWXAResource_xaRecover(jenv, resource, 1, count, jint(TMSTARTRSCAN));
        ASSERT_NE(xids, nullptr);
        EXPECT_EQ(jenv->GetArrayLength(xids), c.length);
        EXPECT_EQ(integerValue(jenv, count), c.count);
        const std::vector<kvtxa_call> made = calls();
        // One call per scripted answer: a chunk of 5 ends the gathering at once, while a full 10
        // must be followed by another call.
        ASSERT_EQ(made.size(), c.answers.size());
        for (size_t i = 0; i < made.size(); ++i)
            EXPECT_EQ(made[i].flags, i == 0 ? TMSTARTRSCAN : TMNOFLAGS) << "call " << i;
        if (c.length > 0) {
            jobject first = jenv->GetObjectArrayElement(xids, 0);
            EXPECT_EQ(callInt(jenv, first, "getFormatId"), 100);
            jbyteArray gtrid = callBytes(jenv, first, "getGlobalTransactionId");
            jbyteArray bqual = callBytes(jenv, first, "getBranchQualifier");
            EXPECT_EQ(bytesOf(jenv, gtrid), (std::vector<unsigned char>{'g', 't', 'r', 'a'}));
            EXPECT_EQ(bytesOf(jenv, bqual), (std::vector<unsigned char>{'b', 'q'}));
        }
    }
}

TEST_F(JdbcXa, RecoverBoundsTheLengthsTheSwitchGives) {
    XID bad{};
    bad.formatID = 1;
    // Both lengths lie outside what an XID can hold. The branch must still be returned, with 5000
    // cut to 64 and -3 raised to 0, so that no byte outside its data is read.
    bad.gtrid_length = 5000;
    bad.bqual_length = -3;
    kvtXaScriptXids(&bad, 1);
    script(KVTXA_RECOVER, {1});
    jobject count = newInteger(jenv, 0);
    auto xids = Java_com_jqz_kvt_vnx_uw_UWXAResource_xaRecover(jenv, resource, 1, count, 0);
    ASSERT_NE(xids, nullptr);
    ASSERT_EQ(jenv->GetArrayLength(xids), 1);
    jobject first = jenv->GetObjectArrayElement(xids, 0);
    jbyteArray gtrid = callBytes(jenv, first, "getGlobalTransactionId");
    jbyteArray bqual = callBytes(jenv, first, "getBranchQualifier");
    EXPECT_EQ(jenv->GetArrayLength(gtrid), 64);
    EXPECT_EQ(jenv->GetArrayLength(bqual), 0);
}

TEST_F(JdbcXa, SameResourceManagerAndTimeOuts) {
    TestRecord other;
    // Two different records with the same database name count as the same resource manager;
    // changing the name of one is enough to make the answer false.
    std::strcpy(record.block.databaseName, "SAMPLE            ");
    std::strcpy(other.block.databaseName, "SAMPLE            ");
    EXPECT_TRUE(Java_com_jqz_kvt_vnx_uw_UWXAResource_xaIsSameRM(jenv, resource, record.handle, other.handle));
    std::strcpy(other.block.databaseName, "OTHER             ");
    EXPECT_FALSE(Java_com_jqz_kvt_vnx_uw_UWXAResource_xaIsSameRM(jenv, resource, record.handle, other.handle));
    // A handle without a record gives false here, where the XID natives answer XAER_INVAL.
    EXPECT_FALSE(Java_com_jqz_kvt_vnx_uw_UWXAResource_xaIsSameRM(jenv, resource, record.handle, 0));
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWXAResource_xaSetTransTimeOut(jenv, resource, 30), 0);
    // The get still answers 0 after a set of 30 that also answered 0.
    EXPECT_EQ(Java_com_jqz_kvt_vnx_uw_UWXAResource_xaGetTransTimeOut(jenv, resource, 0), 0);
}

}  // namespace
