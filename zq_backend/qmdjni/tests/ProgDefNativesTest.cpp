// The natives of kvt_zq_qmd.QMDProgFunc, QMDProgType and QMDProgParm in the
// real virtual machine beside a control database: a group with two
// definitions, their parameters (one a password) and an agent site; the
// lists to their end, the interned program type cells, the 32-bit numbers,
// the parameter lists that the library fills, a password in no trace line,
// foreign Vector elements refused, and the sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "DIRBase.h"
#include "NativeSweep.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "ZQOdbc.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAgentSite.h"
#include "kvt_zq_qmd_QMDApp.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDProgFunc.h"
#include "kvt_zq_qmd_QMDProgParm.h"
#include "kvt_zq_qmd_QMDProgType.h"
#include "kvt_zq_qmd_QMDProgramType.h"
#include "kvt_zq_qmd_QMDUDPBaseFunc.h"
#include "programtesting.h"
#include "qmdfailure.h"
#include "qmdjni.h"
#include "qmdtrace.h"

namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// The shift is done on a jlong because shifting a 32-bit int by 32 is undefined.
constexpr jlong kTwoTo32 = jlong{1} << 32;
// The trace test searches all output for this text, so it must not occur in a name or other value
// that the tests use. It must also be short enough for the library to store as a password.
constexpr const char* kSecret = "r8Vq";

// The tests build the stored programs with makePrograms and not in a SetUp, so that those which
// need a bare database, such as the numbers test, can do without them.
class QmdjniProgDef : public qmdjnitest::ProgramNativesTest {
protected:
    // The fixture: a group with two definitions of one type; the first has
    // two parameters, the second a password parameter.
    void makePrograms() {
        // The group and the type are stored before the definitions because both definitions are
        // created with them.
        group = storedGroup("ZQJNI programs", 1, false);
        // The program number 1 and the delimiter. The cell that getProgType gives for either
        // definition must read this same 1.
        type = storedType("ZQJNI command", 1, ",");
        first = storedDefinition("ZQJNI first", group, type);
        second = storedDefinition("ZQJNI second", group, type);
        // The call writes the parameters itself: the tests find two linked rows for first without
        // a create or an update after it.
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(
                      jenv, first, vectorOf({parm(1, "alpha"), parm(2, "beta")}))),
                  0);
        ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(jenv, second,
                                                                            vectorOf({parm(1, kSecret, PASSWORD)}))),
                  0);
    }
    // Stores an agent site by name alone and registers its wrapper for finalising.
    jobject storedSite(const char* name) {
        jobject s = kept(owner("kvt_zq_qmd/QMDAgentSite", &Java_kvt_1zq_1qmd_QMDAgentSite_peerInitialize));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, s, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAgentSite_create(jenv, s, JNI_TRUE)), 0);
        return s;
    }
    // Gives the names in a returned Vector and checks that each element has the flag 0, which
    // marks a wrapper that does not own its object. A wrapper that the GUI owns has 1, as the
    // populate test shows.
    std::vector<std::string> namesIn(jobject vector) {
        std::vector<std::string> names;
        for (jobject e : elements(vector)) {
            EXPECT_EQ(flagsOf(e), 0) << "borrowed";
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, e)));
        }
        return names;
    }
    // The library's own count of the parameter objects that exist now. It tells nothing by itself:
    // a test takes it before and after, and the difference shows what a call left behind.
    jint liveParms() { return static_cast<jint>(DIRBase::getInstCounter(DIRBase::ProgParmType)); }

    // Wrappers of the stored objects, null until makePrograms has run.
    jobject group = nullptr, type = nullptr, first = nullptr, second = nullptr;
};

TEST_F(QmdjniProgDef, DefinitionsCreatedRetrievedAndListedToTheEnd) {
    makePrograms();
    jobject loaded = newDefinition();
    jobject wanted = kept(idCopy(first));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_retrieveId(jenv, loaded, wanted)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, loaded)), "ZQJNI first");
    // The helper that stores a definition gives it its name with .exe added as the program name,
    // which retrieveByProgramName relies on below.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgramName(jenv, loaded)), "ZQJNI first.exe");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_isValid(jenv, loaded));
    jobject rc = newRc();
    jobject owningGroup = Java_kvt_1zq_1qmd_QMDProgFunc_getUDPGrouping(jenv, loaded, rc);
    ASSERT_NE(owningGroup, nullptr) << recordTexts(rc);
    // The group is handed out as borrowed. It is compared by id and not by peer, since loaded was
    // read anew and need not share the object of group.
    EXPECT_EQ(flagsOf(owningGroup), 0);
    EXPECT_EQ(idOf(owningGroup), idOf(group));
    jobject ofType = Java_kvt_1zq_1qmd_QMDProgFunc_getProgTypeObj(jenv, loaded, rc);
    ASSERT_NE(ofType, nullptr) << recordTexts(rc);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgType_getProgramType(jenv, ofType)), "ZQJNI command");

    // The cursor is the receiver: both definitions of the group, then 3142.
    jobject cursor = newDefinition();
    jobject groupId = kept(idCopy(group));
    std::vector<std::string> listed;
    // The name is read before listNext moves the cursor to the next definition. The loop stops at
    // the first code other than 0, which is used up in the condition and not kept.
    for (jobject r = Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByGrp(jenv, cursor, groupId); resultCode(r) == 0;
         r = Java_kvt_1zq_1qmd_QMDProgFunc_listNext(jenv, cursor))
        listed.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, cursor)));
    // The set is checked and not the order, unlike the parameter lists below.
    EXPECT_THAT(listed, testing::UnorderedElementsAre("ZQJNI first", "ZQJNI second"));
    // The loop has already taken the end of the list, so one more step answers that there is no
    // listing, a code other than the 3142 of the end.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_listNext(jenv, cursor)), qmd::kNoListing);

    // The wrapper that just served as cursor takes a retrieve at once; each retrieve replaces what
    // it held, as the changing ids show.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_retrieve(jenv, cursor, jstr("ZQJNI second"))), 0);
    EXPECT_EQ(idOf(cursor), idOf(second));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_retrieveByProgramName(jenv, cursor, jstr("ZQJNI first.exe"))),
              0);
    EXPECT_EQ(idOf(cursor), idOf(first));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_retrieve(jenv, cursor, jstr("no such program"))),
              qmd::kNotFound);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_isInUse(jenv, first)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_validateRelationships(jenv, first)), 0);
}

TEST_F(QmdjniProgDef, TheAgentSiteListIsEmptyWithoutSitesAndHoldsTheSiteInserted) {
    makePrograms();
    jobject sites = Java_kvt_1zq_1qmd_QMDProgFunc_getAgentSiteList(jenv, first);
    ASSERT_NE(sites, nullptr) << "empty, not null";
    EXPECT_THAT(elements(sites), IsEmpty());
    jobject site = storedSite("ZQJNI program site");
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_insertAgentSite(jenv, first, site)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_insertAgentSite(jenv, first, nullptr)), qmd::kNullObject)
        << "null passes no site: the library's own answer";
    // The site shows on the same wrapper without an update or a new retrieve after the insert.
    EXPECT_THAT(namesIn(Java_kvt_1zq_1qmd_QMDProgFunc_getAgentSiteList(jenv, first)),
                ElementsAre("ZQJNI program site"));
    jobject cursor = newDefinition();
    jobject siteId = kept(idCopy(site));
    // The same link seen from the other side: the site's id leads back to the definition, and to
    // that one alone, as the next step gives 3142.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_listFirstByAgent(jenv, cursor, siteId)), 0);
    EXPECT_EQ(idOf(cursor), idOf(first));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_listNext(jenv, cursor)), qmd::kNotFound);
    // Three list natives of the same shape, for relations that the fixture does not fill. Each
    // must give an empty Vector, so that the GUI can walk it without a null check.
    for (auto* list : {&Java_kvt_1zq_1qmd_QMDProgFunc_getAggreFunc_1List, &Java_kvt_1zq_1qmd_QMDProgFunc_getTrigFunc_1List,
                       &Java_kvt_1zq_1qmd_QMDProgFunc_getStoreProcIRList}) {
        jobject none = list(jenv, first);
        ASSERT_NE(none, nullptr);
        EXPECT_THAT(elements(none), IsEmpty());
    }
}

TEST_F(QmdjniProgDef, GetProgTypeGivesOneCellPerNumberAlsoWhenTheCallFails) {
    makePrograms();
    jobject rc = newRc();
    // Two different definitions are asked, both of the type with the number 1, so an equal peer
    // shows that the cell belongs to the number and not to the definition.
    jobject once = Java_kvt_1zq_1qmd_QMDProgFunc_getProgType(jenv, first, rc);
    jobject again = Java_kvt_1zq_1qmd_QMDProgFunc_getProgType(jenv, second, rc);
    ASSERT_NE(once, nullptr);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    EXPECT_NE(peerOf(once), 0);
    EXPECT_EQ(peerOf(again), peerOf(once)) << "the same cell for the same number";
    EXPECT_EQ(flagsOf(once), 1);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgramType_getValue(jenv, once), 1);

    // Without a type the library fails and answers PROG_NOTSET: that cell.
    jobject untyped = storedDefinition("ZQJNI untyped", nullptr, nullptr);
    jobject failed = newRc();
    // An object comes back although the call failed, so a caller must look at rc and cannot take a
    // result other than null for success.
    jobject notSet = Java_kvt_1zq_1qmd_QMDProgFunc_getProgType(jenv, untyped, failed);
    ASSERT_NE(notSet, nullptr);
    EXPECT_EQ(codeOf(failed), qmd::kNoProgramType) << recordTexts(failed);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgramType_getValue(jenv, notSet), PROG_NOTSET);
    // PROG_NOTSET has a cell of its own, and asking again on the next line gives that same cell
    // and not a new one.
    EXPECT_NE(peerOf(notSet), peerOf(once));
    EXPECT_EQ(peerOf(Java_kvt_1zq_1qmd_QMDProgFunc_getProgType(jenv, untyped, failed)), peerOf(notSet));
    // A QMDProgramType of no cell reads 0.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgramType_getValue(jenv, allocWrapper("kvt_zq_qmd/QMDProgramType")), 0);
}

TEST_F(QmdjniProgDef, LongsPassTheirLowThirtyTwoBitsAndStoredNumbersReadSignExtended) {
    // 2^32 + 3 stores 3.
    jobject p = parm(kTwoTo32 + 3, "three");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgParm_getOrderNo(jenv, p), 3);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_create(jenv, p, JNI_TRUE)), 0);
    // Looks at the column itself, so that a number cut only on reading back would not pass.
    EXPECT_EQ(count("ProgParm", "orderno = 3"), 1);

    // A stored -1 reads back as -1, as order number and as type number.
    jobject minus = parm(-1, "minus");
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_create(jenv, minus, JNI_TRUE)), 0);
    jobject readParm = newParm();
    jobject parmId = kept(idCopy(minus));
    // Read into a new wrapper by id, so the -1 comes from the database and not from the object on
    // which it was set.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_retrieveId(jenv, readParm, parmId)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgParm_getOrderNo(jenv, readParm), -1);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgParm_getParmData(jenv, readParm)), "minus");

    // 2^32 - 1 is 4294967295; its low 32 bits are all ones, which read as a signed number are -1.
    jobject t = storedType("ZQJNI minus", kTwoTo32 - 1, ";");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgType_getProgNum(jenv, t), -1);
    jobject readType = newType();
    // 3 * 2^32 - 1 is 12884901887. Its low 32 bits are again all ones, so the search runs for -1
    // and finds the type stored from 2^32 - 1.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgType_retrieveProgramNum(jenv, readType, 3 * kTwoTo32 - 1)), 0);
    EXPECT_EQ(idOf(readType), idOf(t));
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgType_getProgNum(jenv, readType), -1);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgType_getDelimiter(jenv, readType)), ";");
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDProgType_isValid(jenv, readType));
    // Set on the wrapper only, without an update: 2^32 + 7 leaves 7.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgType_setProgNum(jenv, readType, kTwoTo32 + 7)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgType_getProgNum(jenv, readType), 7);
}

TEST_F(QmdjniProgDef, ParameterTextsFlagsAndTypes) {
    jobject p = parm(1, "kept");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_setParmData(jenv, p, nullptr)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgParm_getParmData(jenv, p)), "") << "null is the empty text";
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDProgParm_getZQProgKey(jenv, p));
    // A jboolean is a byte and can hold 2. The setter takes it with the code 0, so a caller does
    // not learn from the code that the key will read as false.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_setZQProgKey(jenv, p, 2)), 0);
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDProgParm_getZQProgKey(jenv, p)) << "true only for the byte 1";
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_setZQProgKey(jenv, p, JNI_TRUE)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDProgParm_getZQProgKey(jenv, p));

    // The make, reset and is natives of one condition, so that the three conditions go through the
    // same steps.
    struct Condition {
        void (*make)(JNIEnv*, jobject);
        void (*reset)(JNIEnv*, jobject);
        jboolean (*is)(JNIEnv*, jobject);
    };
    const Condition conditions[] = {
        {&Java_kvt_1zq_1qmd_QMDProgParm_makeSuccessCondition, &Java_kvt_1zq_1qmd_QMDProgParm_resetSuccessCondition,
         &Java_kvt_1zq_1qmd_QMDProgParm_isSuccessCondition},
        {&Java_kvt_1zq_1qmd_QMDProgParm_makeFailureCondition, &Java_kvt_1zq_1qmd_QMDProgParm_resetFailureCondition,
         &Java_kvt_1zq_1qmd_QMDProgParm_isFailureCondition},
        {&Java_kvt_1zq_1qmd_QMDProgParm_makeCompletionCondition,
         &Java_kvt_1zq_1qmd_QMDProgParm_resetCompletionCondition, &Java_kvt_1zq_1qmd_QMDProgParm_isCompletionCondition},
    };
    // Nothing is reset in this loop, so each later condition is found false while the earlier ones
    // are set: making one does not make the others. The second loop then clears them.
    for (const Condition& c : conditions) {
        EXPECT_FALSE(c.is(jenv, p));
        c.make(jenv, p);
        EXPECT_TRUE(c.is(jenv, p));
    }
    for (const Condition& c : conditions) {
        c.reset(jenv, p);
        EXPECT_FALSE(c.is(jenv, p));
    }

    jclass parmClass = findClass("kvt_zq_qmd/QMDProgParm");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgParm_parmTypeToString(jenv, parmClass, PASSWORD)), "PASSWORD");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgParm_parmTypeFromString(jenv, parmClass, jstr("NUMERIC")), NUMERIC);
    // A null name is answered with 0 and no failure.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgParm_parmTypeFromString(jenv, parmClass, nullptr), 0);
    std::vector<std::string> types;
    // This list gives texts and no result codes: an empty text is its end, and p is the cursor.
    for (std::string t = text(Java_kvt_1zq_1qmd_QMDProgParm_listFirstParmType(jenv, p)); !t.empty();
         t = text(Java_kvt_1zq_1qmd_QMDProgParm_listNextParmType(jenv, p)))
        types.push_back(t);
    EXPECT_THAT(types, testing::Contains("CHARACTER"));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_setParmDataType(jenv, p, NUMERIC)), 0);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgParm_getParmDataType(jenv, p), NUMERIC);
}

TEST_F(QmdjniProgDef, PopulateProgParmListLeavesTheVectorAndFreesWhatTheLibraryAppended) {
    makePrograms();
    // Taken after makePrograms, so that the objects which the fixture itself keeps alive are
    // already in the count.
    const jint before = liveParms();
    jobject empty = vectorOf({});
    // The definition has two stored parameters and the Vector stays empty all the same: what the
    // library adds goes to its own list and not back to the GUI.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_populateProgParmList(jenv, newParm(), empty, first)), 0);
    EXPECT_THAT(elements(empty), IsEmpty());
    // newParm made one more; the two the library read for the call are gone.
    EXPECT_EQ(liveParms(), before + 1);

    jobject given = parm(9, "given");
    jobject one = vectorOf({given});
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_populateProgParmList(jenv, given, one, first)), 0);
    const std::vector<jobject> held = elements(one);
    ASSERT_EQ(held.size(), 1u);
    // Two JNI references to one object need not be equal as pointers, so IsSameObject has to
    // compare them.
    EXPECT_TRUE(jenv->IsSameObject(held[0], given));
    EXPECT_EQ(flagsOf(given), 1);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDProgParm_getParmData(jenv, given)), "given") << "still the GUI's";
    // One for the newParm of the first call and one for given; the two that the library read in
    // the second call are gone again.
    EXPECT_EQ(liveParms(), before + 2);
    // No owner and no list are the library's to answer (its 3106).
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_populateProgParmList(jenv, given, empty, nullptr)),
              qmd::kNullObject);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_populateProgParmList(jenv, given, nullptr, first)),
              qmd::kNullObject);
    // The refused calls leave no object behind either.
    EXPECT_EQ(liveParms(), before + 2);
}

TEST_F(QmdjniProgDef, ParametersListedCreatedAndRemovedByOwner) {
    makePrograms();
    jobject cursor = newParm();
    std::vector<std::string> values;
    // The owner is passed as a wrapper and not as an id, and the cursor is a parameter that steps
    // through that owner's list.
    for (jobject r = Java_kvt_1zq_1qmd_QMDProgParm_listFirstByRef(jenv, cursor, first); resultCode(r) == 0;
         r = Java_kvt_1zq_1qmd_QMDProgParm_listNext(jenv, cursor))
        values.push_back(text(Java_kvt_1zq_1qmd_QMDProgParm_getParmData(jenv, cursor)));
    EXPECT_THAT(values, ElementsAre("alpha", "beta"));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_listFirstByRef(jenv, cursor, nullptr)), qmd::kNullObject);

    jobject third = storedDefinition("ZQJNI third", group, type);
    // The order numbers run against the Vector on purpose: the pair (2, y) comes before (1, x).
    // The rows then read y, x, so they are written as the Vector has them and not sorted by
    // number.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_createProgParms(jenv, cursor, vectorOf({parm(2, "y"), parm(1, "x")}),
                                                                      third)),
              0);
    EXPECT_THAT(linkedValues("ProgParm_TO_ProgFunc", third), ElementsAre("y", "x")) << "in the Vector's order";
    // One call takes both links of the definition. The receiver is just the cursor from above; the
    // owner argument says whose parameters go.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_removeProgParm(jenv, cursor, third)), 0);
    EXPECT_EQ(linkedParms("ProgParm_TO_ProgFunc", third), 0);
    EXPECT_EQ(linkedParms("ProgParm_TO_ProgFunc", first), 2) << "the other definition's stay";
}

TEST_F(QmdjniProgDef, APasswordValueReachesTheGuiButNoTraceLineOrRecord) {
    jclass app = findClass("kvt_zq_qmd/QMDApp");
    // The variable is read by setQMDTrace, so it is needed for that one call and removed at once,
    // before it can reach other tests.
    setenv("QMDTRACE", "1", 1);
    Java_kvt_1zq_1qmd_QMDApp_setQMDTrace(jenv, app);
    unsetenv("QMDTRACE");
    ASSERT_EQ(getDebugQMD(), 5);
    // The capture begins before makePrograms, so that storing the password is traced as well as
    // reading it.
    testing::internal::CaptureStdout();
    std::string records;
    makePrograms();
    jobject rc = newRc();
    jobject loaded = newDefinition();
    // The texts of the result records are gathered beside the trace, since a value could reach the
    // GUI's messages by that way too.
    records += recordTexts(Java_kvt_1zq_1qmd_QMDProgFunc_retrieve(jenv, loaded, jstr("ZQJNI second")));
    const std::vector<jobject> parms = elements(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmList(jenv, loaded, rc));
    records += recordTexts(rc);
    // Reads the element only if there is exactly one. Otherwise the text stays empty and the
    // comparison with the secret fails, instead of an access past the end.
    const std::string read = parms.size() == 1 ? text(Java_kvt_1zq_1qmd_QMDProgParm_getParmData(jenv, parms[0])) : "";
    (void)Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParms(jenv, loaded, rc);
    (void)Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsHUVEK(jenv, loaded, rc);
    records += recordTexts(rc);
    // A value too long for a password, refused by the library.
    jobject tooLong = parm(2, std::string(80, 'r').c_str(), PASSWORD);
    records += recordTexts(Java_kvt_1zq_1qmd_QMDProgParm_create(jenv, tooLong, JNI_TRUE));
    // The capture ends and the trace is switched off before the first expectation, so that a
    // failed check is printed normally and the next test starts without the trace.
    const std::string out = testing::internal::GetCapturedStdout();
    debugQMD = 0;
    setDebugQMD(0);
    EXPECT_EQ(read, kSecret);
    EXPECT_THAT(out, HasSubstr("qmd: ts=")) << "the trace ran";
    // The password did reach the GUI, as read shows, so its absence here cannot come from its not
    // having been read at all.
    EXPECT_THAT(out, Not(HasSubstr(kSecret)));
    // Eight letters and not all 80, so that a value cut short in the trace is found too.
    EXPECT_THAT(out, Not(HasSubstr("rrrrrrrr")));
    EXPECT_THAT(records, Not(HasSubstr(kSecret)));
    EXPECT_THAT(records, Not(HasSubstr("rrrrrrrr")));
}

TEST_F(QmdjniProgDef, ForeignOrFinalisedVectorElementsFailTheCallWithNoRowRemovedOrCreated) {
    makePrograms();
    jobject finalised = parm(3, "gone");
    // The wrapper stays but its object is gone; the Vector built below therefore holds a reference
    // to a parameter that no longer exists.
    Java_kvt_1zq_1qmd_QMDProgParm_peerFinalize(jenv, finalised);
    jobject live = parm(4, "live");
    struct Case {
        const char* name;
        jobject vector;
    };
    // In the first two cases a good parameter stands before the bad element, so the native must
    // check the whole Vector before it changes anything. Working through it one by one would store
    // live and then fail.
    const Case cases[] = {
        {"a finalised parameter", vectorOf({live, finalised})},
        {"a type among the parameters", vectorOf({live, type})},
        {"a null element", vectorOf({nullptr})},
    };
    // The parameters made above are not stored, so this counts the rows of makePrograms.
    const long long rows = count("ProgParm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        jobject set = Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(jenv, first, c.vector);
        EXPECT_EQ(commentOf(set), "invalid native handle");
        EXPECT_EQ(resultCode(set), qmd::kNullObject);
        jobject made = Java_kvt_1zq_1qmd_QMDProgParm_createProgParms(jenv, live, c.vector, first);
        EXPECT_EQ(resultCode(made), qmd::kNullObject);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_populateProgParmList(jenv, live, c.vector, first)),
                  qmd::kNullObject);
        EXPECT_EQ(count("ProgParm"), rows);
        // setProgParmList replaces nothing here: the two links from makePrograms are still there,
        // so the old list is not taken away before the new one is found good.
        EXPECT_EQ(linkedParms("ProgParm_TO_ProgFunc", first), 2);
    }
    // An invalid receiver: the same refusal, nothing run.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(jenv, finalised, vectorOf({}))),
              qmd::kNullObject);
    EXPECT_EQ(linkedParms("ProgParm_TO_ProgFunc", first), 2);
}

TEST_F(QmdjniProgDef, InvalidReceiversGetTheNeutralResult) {
    makePrograms();
    jobject gone = storedDefinition("ZQJNI gone", group, type);
    // The alias is made while the object is still live, so it keeps the peer number after gone is
    // finalised on the next line.
    jobject stale = aliasAs("kvt_zq_qmd/QMDProgFunc", gone);
    Java_kvt_1zq_1qmd_QMDProgFunc_peerFinalize(jenv, gone);
    jobject forged = allocWrapper("kvt_zq_qmd/QMDProgFunc");
    // A positive 32-bit number that no native gave out, put into the peer field, which is looked
    // up on the base class this time.
    jenv->SetIntField(forged, jenv->GetFieldID(findClass("kvt_zq_qmd/QMDDIRBase"), "peer", "I"), 0x7FFF0001);
    // A live object, but a program type behind the wrapper of a definition.
    jobject otherClass = aliasAs("kvt_zq_qmd/QMDProgFunc", type);
    const long long rows = count("ProgParm");
    // Four ways for a receiver to be wrong: finalised itself, finalised through another wrapper,
    // made up, and of another kind. Each must get the same neutral results: null for objects, the
    // empty text, false and 0, with the code in rc where there is one.
    for (jobject d : {gone, stale, forged, otherClass}) {
        jobject set = Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(jenv, d, vectorOf({parm(1, "never")}));
        EXPECT_EQ(commentOf(set), "invalid native handle");
        EXPECT_EQ(resultCode(set), qmd::kNullObject);
        jobject rc = newRc();
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgFunc_getProgType(jenv, d, rc), nullptr);
        EXPECT_EQ(codeOf(rc), qmd::kNullObject);
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getDelimiter(jenv, d, rc)), "");
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgFunc_getAgentSiteList(jenv, d), nullptr);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmList(jenv, d, rc), nullptr);
        EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_isValid(jenv, d));
        // A native of the parameter class on these receivers. It has no rc to report with, so 0 is
        // all the caller sees.
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDProgParm_getOrderNo(jenv, d), 0);
    }
    EXPECT_EQ(count("ProgParm"), rows) << "no parameter row created";
    // Finalising the wrapper ends the object in memory and leaves the stored definition, and the
    // refused calls have not touched it.
    EXPECT_EQ(count("ProgFunc2", "name = 'ZQJNI gone'"), 1);
}

TEST_F(QmdjniProgDef, Sweep) {
    // getProgType is named under copies because its results carry the flag 1 although calls for
    // the same number share one peer, as the cell test above shows.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDProgFunc", "kvt_zq_qmd.QMDProgType",
                                                "kvt_zq_qmd.QMDProgParm"},
                                         {.copies = {"getProgType"}}),
                IsEmpty());
}

TEST_F(QmdjniProgDef, SweepWithoutALogOn) {
    // The connection is taken away first, so that the same natives are swept in a state where the
    // database cannot answer them.
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDProgFunc", "kvt_zq_qmd.QMDProgType",
                                                "kvt_zq_qmd.QMDProgParm"},
                                         {.copies = {"getProgType"}}),
                IsEmpty());
}

}  // namespace
