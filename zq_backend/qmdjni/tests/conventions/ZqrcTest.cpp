// The ZQRC result (kind R) and the exception barrier: the member's record in
// a new owning wrapper, allocated before the member runs; every C++
// exception a record (a thrown ZQRC as it is, std::bad_alloc the runtime's
// 5001, anything else the 3106 with what it said), in the result or the rc
// argument; nothing unwinds into the virtual machine.
#include <gtest/gtest.h>

#include <string>

#include "NothrowFault.h"
#include "ProbeTest.h"
#include "QmdjniProbe.h"
#include "failures.h"
#include "qmdfailure.h"
#include "zqcodes.h"

namespace {

using QmdjniConventionsZqrc = qmdjnitest::ProbeTest;

TEST_F(QmdjniConventionsZqrc, TheMembersRecordArrivesInANewOwningWrapper) {
    jobject probe = newProbe();
    for (const jint code : {0, 3142, -803}) {
        jobject rc = callObject(probe, "outcome", "(I)Lkvt_zq_com/ZQRC;", code);
        ASSERT_NE(rc, nullptr);
        EXPECT_EQ(flagsOf(rc), 1);
        ASSERT_NE(recordOf(rc), nullptr);
        EXPECT_EQ(recordOf(rc)->GetCode(), code);
        EXPECT_EQ(recordOf(rc)->GetDomain(), ZQRC::WhsQMD);
        // Each result is a record of its own, freed by its peerFinalize.
        const std::size_t before = probePeers().size();
        callStatic("finalizeRc", "(Lkvt_zq_com/ZQRC;)V", rc);
        EXPECT_EQ(peerOf(rc), 0);
        EXPECT_EQ(probePeers().size(), before - 1);
    }
}

TEST_F(QmdjniConventionsZqrc, AFailedAllocationGivesPeerZeroWithoutCallingTheMember) {
    jobject probe = newProbe();
    ProbeTarget* target = targetOf(probe);
    target->number = 5;
    const int calls = target->calls;
    qmdjnitest::failNextNothrowNew();
    jobject rc = Java_QmdjniProbe_setNumber(jenv, probe, 9);
    EXPECT_FALSE(qmdjnitest::nothrowFailureWasMissed());
    ASSERT_NE(rc, nullptr);
    EXPECT_EQ(peerOf(rc), 0);
    EXPECT_EQ(flagsOf(rc), 1);
    EXPECT_EQ(target->calls, calls);
    EXPECT_EQ(target->number, 5);
}

TEST_F(QmdjniConventionsZqrc, EveryExceptionOfTheMemberArrivesAsItsResult) {
    jobject probe = newProbe();
    const struct {
        ProbeTarget::Throw what;
        int code, secondary;
        ZQRC::domainType domain;
        std::string comment;
    } cases[] = {
        {ProbeTarget::ThrowRecord, 3142, 7, ZQRC::WhsQMD, ""},
        {ProbeTarget::ThrowBadAlloc, zqcode::kOutOfMemory, 0, ZQRC::WhsSrv, ""},
        {ProbeTarget::ThrowOther, qmd::kNullObject, 0, ZQRC::WhsQMD, "unexpected exception: probe index"},
        {ProbeTarget::ThrowSuccess, qmd::kNullObject, 0, ZQRC::WhsQMD,
         "unexpected exception: a success record was thrown"},
        {ProbeTarget::ThrowInt, qmd::kNullObject, 0, ZQRC::WhsQMD, "unexpected exception: an exception of unknown type"},
    };
    for (const auto& c : cases) {
        jobject rc = callObject(probe, "throwing", "(I)Lkvt_zq_com/ZQRC;", c.what);
        ASSERT_EQ(takeException(), "") << c.what;
        ASSERT_NE(recordOf(rc), nullptr) << c.what;
        EXPECT_EQ(flagsOf(rc), 1) << c.what;
        const ZQRC& record = *recordOf(rc);
        EXPECT_EQ(record.GetCode(), c.code) << c.what;
        EXPECT_EQ(record.GetSecondaryCode(), c.secondary) << c.what;
        EXPECT_EQ(record.GetDomain(), c.domain) << c.what;
        EXPECT_EQ(record.GetComment(), ZQSTRING(c.comment)) << c.what;
        if (c.code != 3142) EXPECT_EQ(record.GetMethodName(), ZQSTRING("QmdjniProbe.throwing")) << c.what;
    }
    EXPECT_EQ(targetOf(probe)->calls, 5);
}

TEST_F(QmdjniConventionsZqrc, AThrownFailureOfAValueNativeIsWrittenIntoItsRc) {
    jobject probe = newProbe();
    const struct {
        ProbeTarget::Throw what;
        int code;
    } cases[] = {{ProbeTarget::ThrowRecord, 3142},
                 {ProbeTarget::ThrowBadAlloc, zqcode::kOutOfMemory},
                 {ProbeTarget::ThrowOther, qmd::kNullObject}};
    for (const auto& c : cases) {
        jobject rc = callObject(probe, "outcome", "(I)Lkvt_zq_com/ZQRC;", 0);
        EXPECT_EQ(callInt(probe, "throwingValue", "(ILkvt_zq_com/ZQRC;)I", c.what, rc), 0) << c.what;
        EXPECT_EQ(takeException(), "") << c.what;
        EXPECT_EQ(codeOf(rc), c.code) << c.what;
    }
    // Without a throw the member's own outcome.
    jobject rc = callObject(probe, "outcome", "(I)Lkvt_zq_com/ZQRC;", 99);
    EXPECT_EQ(callInt(probe, "throwingValue", "(ILkvt_zq_com/ZQRC;)I", 9, rc), 1);
    EXPECT_EQ(codeOf(rc), 0);
}

TEST_F(QmdjniConventionsZqrc, TheMemberWritesItsOutcomeIntoTheRcArgument) {
    jobject probe = newProbe();
    targetOf(probe)->number = 3119;
    jobject rc = callObject(probe, "outcome", "(I)Lkvt_zq_com/ZQRC;", 0);
    const int calls = targetOf(probe)->calls;
    callVoid(probe, "report", "(Lkvt_zq_com/ZQRC;)V", rc);
    EXPECT_EQ(codeOf(rc), 3119);
    EXPECT_EQ(recordOf(rc)->GetSecondaryCode(), calls);
    EXPECT_EQ(targetOf(probe)->calls, calls + 1);
}

}  // namespace
