// The replication natives of kvt_zq_qmd.QMDBusinessView in the real virtual
// machine beside a control database: every getter against the library's own
// answer for the same step, the defaults of a step without a program
// instance, the flag and number parameters, the owning end-of-period stamps
// and a password that no trace line holds.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "AggreFunc.h"
#include "BusinessView.h"
#include "PeerFields.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "businessviewtesting.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "qmdjni.h"
#include "qmdtrace.h"

namespace {

using testing::HasSubstr;
using testing::Not;

#define ZQ_TEXT(jname, member)                                                                                    \
    {                                                                                                             \
#member, [](JNIEnv * e,                                                                                   \
                    jobject s) { return Java_kvt_1zq_1qmd_QMDBusinessView_##jname(e, s); }, &BusinessView::member \
    }
#define ZQ_TEXTS(member) ZQ_TEXT(member, member)

struct TextGetter {
    const char* name;
    jstring (*native)(JNIEnv*, jobject);
    ZQSTRING (BusinessView::*member)();
};
const TextGetter kTexts[] = {
    ZQ_TEXTS(getActivateJRSubscriptionSQL),
    ZQ_TEXTS(getCheckJRApplyQualSQL),
    ZQ_TEXTS(getCheckJREventNameSQL),
    ZQ_TEXTS(getCheckJRSubscriptionSQL),
    ZQ_TEXTS(getCreateJRControlSubscriptionSQL),
    ZQ_TEXTS(getCreateJRPruneControlSQL),
    ZQ_TEXTS(getCreateJRRegisterTableSQL),
    ZQ_TEXTS(getCreateJRSourceSubscriptionSQL),
    ZQ_TEXTS(getCreateJRSubsColsSQL),
    ZQ_TEXTS(getCreateJRSubsEventSQL),
    ZQ_TEXTS(getCreateJRSubsMemberSQL),
    ZQ_TEXTS(getCreateJRSubsSetSQL),
    ZQ_TEXTS(getCreateJRSubscriptionSQL),
    ZQ_TEXTS(getDeleteJRControlSubscriptionSQL),
    ZQ_TEXTS(getDeleteJRSourceSubscriptionSQL),
    ZQ_TEXTS(getDeleteJRSubscriptionSQL),
    ZQ_TEXTS(getRunJRSubscriptionCommand),
    ZQ_TEXTS(getRunJRSubscriptionPWFile),
    ZQ_TEXTS(getRunJRSubscriptionSQL),
    ZQ_TEXTS(getJRApplyQual),
    ZQ_TEXT(getJRBlockingFactor_1Text, getJRBlockingFactor_Text),
    ZQ_TEXTS(getJRControlDbName),
    ZQ_TEXTS(getJRControlODBCConnectString),
    ZQ_TEXTS(getJRControlPassword),
    ZQ_TEXTS(getJRControlServerName),
    ZQ_TEXTS(getJRControlUserId),
    ZQ_TEXT(getJREndOfPeriod_1Text, getJREndOfPeriod_Text),
    ZQ_TEXTS(getJREventName),
    ZQ_TEXTS(getJRSourceServerName),
    ZQ_TEXTS(getJRSubscriptionSetName),
    ZQ_TEXTS(getJRTargetDBMSServerName),
    ZQ_TEXTS(getJRTargetServerName),
    ZQ_TEXT(getJRxCCDComplete_1Text, getJRxCCDComplete_Text),
    ZQ_TEXT(getJRxCCDCondensed_1Text, getJRxCCDCondensed_Text),
    ZQ_TEXTS(getJRxSourceTableName),
    ZQ_TEXTS(getJRxSourceTableSchema),
    ZQ_TEXT(getJRxSourceViewQual_1Text, getJRxSourceViewQual_Text),
    ZQ_TEXTS(getJRxTargetTableName),
    ZQ_TEXTS(getJRxTargetTableSchema),
    ZQ_TEXT(getJRxTargetTableType_1Text, getJRxTargetTableType_Text),
    ZQ_TEXTS(getJRxWhereClause),
};

#define ZQ_NUMBER(jname, member)                                                                                    \
    {                                                                                                               \
#member, [](JNIEnv* e, jobject s) { return static_cast<long>(Java_kvt_1zq_1qmd_QMDBusinessView_##jname(e, s)); }, \
     [](BusinessView& v) { return static_cast<long>(v.member()); } \
    }

struct NumberGetter {
    const char* name;
    long (*native)(JNIEnv*, jobject);
    long (*member)(BusinessView&);
};
const NumberGetter kNumbers[] = {
    ZQ_NUMBER(getJRBlockingFactor, getJRBlockingFactor),
    ZQ_NUMBER(getJRControlCodePage, getJRControlCodePage),
    ZQ_NUMBER(getJRControlSubdbType, getJRControlSubdbType),
    ZQ_NUMBER(getJRxSourceViewQual, getJRxSourceViewQual),
    ZQ_NUMBER(getJRxTargetTableType, getJRxTargetTableType),
    ZQ_NUMBER(getJRxCCDComplete, getJRxCCDComplete),
    ZQ_NUMBER(getJRxCCDCondensed, getJRxCCDCondensed),
    ZQ_NUMBER(getJRxRegisterAsExternalSource, getJRxRegisterAsExternalSource),
    ZQ_NUMBER(getJRxRegisterAsInternalCCD, getJRxRegisterAsInternalCCD),
};

// Parameters 1 to 13 of a replication program, the password fourth.
std::vector<std::string> parms() {
    return {"ctlsrv01x", "", "ctluser", "pw-Secret9", "SET1", "AQ1", "EV1", "30", "", "Y", "Y", "N", "Y"};
}

class QmdjniStepRepl : public qmdjnitest::StepNativesTest {
protected:
    void TearDown() override {
        instances.clear();
        parmObjects.clear();
        definitions.clear();
        StepNativesTest::TearDown();
    }
    // A stored step with a program instance of the parameters, loaded into a
    // new wrapper.
    jobject replicationStep(const char* name, const std::vector<std::string>& values) {
        jobject made = storedStep(name);
        BusinessView step;
        DIRId id(ZQSTRING(idOf(made)));
        EXPECT_EQ(step.retrieveId(id), 0);
        auto def = std::make_unique<ProgFunc>();
        EXPECT_EQ(def->setName((std::string("ZQJNI replication ") + name).c_str()), 0);
        EXPECT_EQ(def->setProgramName("RZT.STAGING_TABLE"), 0);
        EXPECT_EQ(def->setJQZDefined(1), 0);
        EXPECT_EQ(def->create(true), 0);
        ZQLIST<ProgParm*> list;
        for (std::size_t i = 0; i < values.size(); ++i) {
            auto parm = std::make_unique<ProgParm>();
            EXPECT_EQ(parm->setName(("parm " + std::to_string(i + 1)).c_str()), 0);
            EXPECT_EQ(parm->setOrderNo(static_cast<std::int32_t>(i + 1)), 0);
            EXPECT_EQ(parm->setParmDataType(i == 3 ? PASSWORD : CHARACTER), 0);
            EXPECT_EQ(parm->setParmData(values[i]), 0);
            list.append(parm.get());
            parmObjects.push_back(std::move(parm));
        }
        EXPECT_EQ(def->setProgParmList(&list), 0);
        auto instance = std::make_unique<AggreFunc>();
        EXPECT_EQ(step.createBVAggreFunc(instance.get(), def.get()), 0);
        definitions.push_back(std::move(def));
        instances.push_back(std::move(instance));
        jobject loaded = loadedStep(idOf(made));
        finalize(made);
        return loaded;
    }
    // Every getter of the wrapper against the library's answer for a step
    // loaded from the same row; the names of those that differ.
    std::vector<std::string> differences(jobject wrapper) {
        BusinessView step;
        DIRId id(ZQSTRING(idOf(wrapper)));
        EXPECT_EQ(step.retrieveId(id), 0);
        std::vector<std::string> out;
        for (const auto& g : kTexts)
            if (text(g.native(jenv, wrapper)) != (step.*g.member)().toAscii()) out.push_back(g.name);
        for (const auto& g : kNumbers)
            if (g.native(jenv, wrapper) != g.member(step)) out.push_back(g.name);
        return out;
    }

    std::vector<std::unique_ptr<ProgFunc>> definitions;
    std::vector<std::unique_ptr<ProgParm>> parmObjects;
    std::vector<std::unique_ptr<AggreFunc>> instances;
};

TEST_F(QmdjniStepRepl, WithoutAProgramInstanceEveryGetterIsItsDefault) {
    jobject made = storedStep("ZQJNI no program");
    jobject step = loadedStep(idOf(made));
    EXPECT_THAT(differences(step), testing::IsEmpty());
    for (auto get :
         {&Java_kvt_1zq_1qmd_QMDBusinessView_getJRApplyQual, &Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlPassword,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlUserId,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getJRSubscriptionSetName,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getJREventName,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getJRBlockingFactor_1Text})
        EXPECT_EQ(text(get(jenv, step)), " ");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getJRBlockingFactor(jenv, step), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlCodePage(jenv, step), 0);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDComplete(jenv, step));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDComplete_1Text(jenv, step)), "N");
    finalize(step);
    finalize(made);
}

TEST_F(QmdjniStepRepl, EveryGetterIsTheLibrarysAnswerForAProgramsStep) {
    jobject step = replicationStep("parms", parms());
    EXPECT_THAT(differences(step), testing::IsEmpty());
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getJRApplyQual(jenv, step)), "AQ1");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlServerName(jenv, step)), "CTLSRV01X");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlPassword(jenv, step)), "pw-Secret9");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getJRControlODBCConnectString(jenv, step)),
              "DSN=CTLSRV01X;UID=ctluser;PWD=pw-Secret9");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDComplete(jenv, step));
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBusinessView_getJRxRegisterAsExternalSource(jenv, step));
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBusinessView_getJRxRegisterAsInternalCCD(jenv, step));
    finalize(step);
}

// Parameter 10 counts only as "Y"; parameter 8 is a number when it reads as one.
TEST_F(QmdjniStepRepl, FlagAndNumberParameters) {
    const struct {
        const char* blocking;
        const char* complete;
        jint factor;
        bool completeFlag;
        const char* completeText;
    } cases[] = {{"25", "y", 25, false, "N"}, {"abc", "Y", 0, true, "Y"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.blocking);
        std::vector<std::string> values = parms();
        values[7] = c.blocking;
        values[9] = c.complete;
        jobject step = replicationStep(c.blocking, values);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getJRBlockingFactor(jenv, step), c.factor);
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getJRBlockingFactor_1Text(jenv, step)), c.blocking);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDComplete(jenv, step), c.completeFlag);
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBusinessView_getJRxCCDComplete_1Text(jenv, step)), c.completeText);
        finalize(step);
    }
}

TEST_F(QmdjniStepRepl, EachEndOfPeriodIsItsOwnStamp) {
    jobject step = newStep();
    jobject a = Java_kvt_1zq_1qmd_QMDBusinessView_getJREndOfPeriod(jenv, step);
    jobject b = Java_kvt_1zq_1qmd_QMDBusinessView_getJREndOfPeriod(jenv, step);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(jenv->IsSameObject(a, b));
    EXPECT_NE(peerOf(a), peerOf(b));
    EXPECT_EQ(flagsOf(a), 1);
    EXPECT_EQ(flagsOf(b), 1);
    finalize(step);
}

// The password reaches the GUI through its getters only: no trace line at
// level 5 holds it.
TEST_F(QmdjniStepRepl, ThePasswordIsInNoTraceLineAtLevelFive) {
    jobject step = replicationStep("traced", parms());
    jclass app = findClass("kvt_zq_qmd/QMDApp");
    setenv("QMDTRACE", "1", 1);
    Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(jenv, app);
    unsetenv("QMDTRACE");
    ASSERT_EQ(getDebugQMD(), 5);
    testing::internal::CaptureStdout();
    std::string read;
    for (const auto& g : kTexts) read += text(g.native(jenv, step));
    const std::string out = testing::internal::GetCapturedStdout();
    debugQMD = 0;
    setDebugQMD(0);
    EXPECT_THAT(read, HasSubstr("pw-Secret9"));
    EXPECT_THAT(out, HasSubstr("qmd: ts=")) << "the trace ran";
    EXPECT_THAT(out, Not(HasSubstr("pw-Secret9")));
    finalize(step);
}

}  // namespace
