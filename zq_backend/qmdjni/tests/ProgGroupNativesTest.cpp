// The natives of kvt_zq_qmd.QMDUDPGrouping and QMDUDPBaseFunc in the real
// virtual machine beside a control database: groups listed by kind in their
// order, a group in use, the maker-defined flag from a Java boolean, the
// program-definition id as an owning copy per call, the delimiter of each
// class through the one native, the parameter lists, and the sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "NativeSweep.h"
#include "ProgParm.h"
#include "UDPGrouping.h"
#include "ZQOdbc.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDProgFunc.h"
#include "kvt_zq_qmd_QMDProgParm.h"
#include "kvt_zq_qmd_QMDUDPBaseFunc.h"
#include "kvt_zq_qmd_QMDUDPGrouping.h"
#include "programtesting.h"
#include "qmdfailure.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The tests call the natives directly as C functions, passing jenv and a wrapper object, or a
// class for the static ones, and then check the code of the returned record and what the getters
// give. Rows come from the stored helpers of the base fixture, while the new helpers give
// receivers to load into or to try unstored. Where a test is about stored values, it reads them
// back through a second wrapper, so that the answer comes from the database and not from the
// object that was set.
class QmdjniProgGroup : public qmdjnitest::ProgramNativesTest {
protected:
    // Walks a listing to its end and gives the names in order. The cursor is both the receiver and
    // the place each row is loaded into, so the name is read from it and not from the result. The
    // caller has already run the listFirst call that made first, so the first row is loaded on
    // entry. The walk ends at the first nonzero code.
    std::vector<std::string> listed(jobject cursor, jobject first) {
        std::vector<std::string> names;
        for (jobject r = first; resultCode(r) == 0; r = Java_kvt_1zq_1qmd_QMDUDPGrouping_listNext(jenv, cursor))
            names.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, cursor)));
        return names;
    }
};

TEST_F(QmdjniProgGroup, ListFirstByTypeListsOneKindByOrderingThenName) {
    // The rows are stored so that neither the order of storing (b, a, c) nor the names alone (a,
    // b, c) give the expected c, a, b. Ordering 1 puts c first, and the tie at 2 is settled by
    // name.
    storedGroup("ZQJNI b", 2, true);
    storedGroup("ZQJNI user", 0, false);
    storedGroup("ZQJNI a", 2, true);
    storedGroup("ZQJNI c", 1, true);
    jobject cursor = newGroup();
    EXPECT_THAT(listed(cursor, Java_kvt_1zq_1qmd_QMDUDPGrouping_listFirstByType(jenv, cursor, JNI_TRUE)),
                ElementsAre("ZQJNI c", "ZQJNI a", "ZQJNI b"));
    // The listNext that ended the walk must leave the cursor as it was, still holding ZQJNI b,
    // which was stored with true.
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDUDPGrouping_getJQZDefined(jenv, cursor)) << "the last row loaded";
    // The same cursor serves again, because each listFirst call starts a new listing whatever was
    // walked before.
    EXPECT_THAT(listed(cursor, Java_kvt_1zq_1qmd_QMDUDPGrouping_listFirstByType(jenv, cursor, JNI_FALSE)),
                ElementsAre("ZQJNI user"));
    // Without a kind both sorts come in one list, and the user group leads only because its
    // ordering is 0.
    EXPECT_THAT(listed(cursor, Java_kvt_1zq_1qmd_QMDUDPGrouping_listFirst(jenv, cursor)),
                ElementsAre("ZQJNI user", "ZQJNI c", "ZQJNI a", "ZQJNI b"));
}

TEST_F(QmdjniProgGroup, AGroupStoredLoadedInUseAndDestroyed) {
    jobject g = storedGroup("ZQJNI group", 4, false);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_setContact(jenv, g, jstr("ops"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_setIcon(jenv, g, jstr("folder.gif"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_setGroupType(jenv, g, WEB_GROUP)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_setZQdefaultGroup(jenv, g, JNI_TRUE)), 0);
    // The four setters above must reach the row through this update, since the checks below read
    // another wrapper.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_update(jenv, g)), 0);

    jobject loaded = newGroup();
    // The id is taken while the group exists and is used again after the group is destroyed, to
    // show that the row is gone.
    jobject id = kept(idCopy(g));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_retrieveId(jenv, loaded, id)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDUDPGrouping_isValid(jenv, loaded));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPGrouping_getContact(jenv, loaded)), "ops");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPGrouping_getIcon(jenv, loaded)), "folder.gif");
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDUDPGrouping_getOrdering(jenv, loaded), 4);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDUDPGrouping_getGroupType(jenv, loaded), WEB_GROUP);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDUDPGrouping_isDefaultUDPGroup(jenv, loaded));
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDUDPGrouping_canHaveProgFuncs(jenv, loaded));
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDUDPGrouping_isKVTProgramGroup(jenv, loaded));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_retrieve(jenv, loaded, jstr("ZQJNI group"))), 0);

    // Storing a definition in the group is what puts the group in use.
    jobject member = storedDefinition("ZQJNI member", g, nullptr);
    jclass groupClass = findClass("kvt_zq_qmd/QMDUDPGrouping");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_isInUse(jenv, g)), qmd::kGroupInUse);
    // The destroy must refuse for itself, with the code isInUse gives. A caller that never asked
    // isInUse first is stopped too.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_destroyId(jenv, groupClass, id, JNI_TRUE)),
              qmd::kGroupInUse);
    jobject memberId = kept(idCopy(member));
    // The member has to go before its group. This is an assertion because the destroy of the group
    // below can succeed only after it.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_destroyId(jenv, findClass("kvt_zq_qmd/QMDProgFunc"), memberId,
                                                                 JNI_TRUE)),
              0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_destroyId(jenv, groupClass, id, JNI_TRUE)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_retrieveId(jenv, loaded, id)), qmd::kNotFound);
    // The count covers the whole table, so this test relies on no other group being stored in the
    // control database.
    EXPECT_EQ(count("UDPGroup"), 0);
}

// A Java boolean reaches a native as an unsigned byte, so values other than 0 and 1 can arrive. A
// plain test for nonzero would take 2 and 255 as true, whereas these natives take 1 alone.
TEST_F(QmdjniProgGroup, SetJQZDefinedPassesOneOnlyForTheByteOne) {
    const jobject receivers[] = {newGroup(), newBase(), newDefinition()};
    struct Case {
        jboolean given;
        bool stored;
    };
    for (jobject r : receivers) {
        // The group has natives of its own. The base program and the definition share those of
        // QMDUDPBaseFunc, so the position in the array picks the pair to call.
        const bool isGroup = r == receivers[0];
        // The order matters: 1 sets the flag, and 2 must then clear it. If 2 came first, a setter
        // that ignored it would pass as well.
        for (Case c : {Case{1, true}, Case{2, false}, Case{0, false}, Case{255, false}}) {
            SCOPED_TRACE(testing::Message() << "jboolean " << int{c.given} << (isGroup ? " on a group" : " on a program"));
            jobject rc = isGroup ? Java_kvt_1zq_1qmd_QMDUDPGrouping_setJQZDefined(jenv, r, c.given)
                                 : Java_kvt_1zq_1qmd_QMDUDPBaseFunc_setJQZDefined(jenv, r, c.given);
            EXPECT_EQ(resultCode(rc), 0);
            EXPECT_EQ(isGroup ? Java_kvt_1zq_1qmd_QMDUDPGrouping_getJQZDefined(jenv, r)
                              : Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getJQZDefined(jenv, r),
                      c.stored ? JNI_TRUE : JNI_FALSE);
        }
    }
}

TEST_F(QmdjniProgGroup, EachGetProgFuncIdIsAnIndependentOwningCopy) {
    jobject definition = storedDefinition("ZQJNI copies", nullptr, nullptr);
    jobject step = storedStep("ZQJNI copies step");
    // The trigger is made for the definition, so the program id it gives out is the id of the
    // definition.
    jobject trigger = storedTrigger(definition, step);
    jobject one = kept(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgFuncId(jenv, trigger));
    jobject two = kept(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgFuncId(jenv, trigger));
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    // A flag of 1 marks a wrapper that owns its native object, unlike the borrowed parameters
    // further down, whose flag is 0.
    EXPECT_EQ(flagsOf(one), 1);
    EXPECT_EQ(flagsOf(two), 1);
    EXPECT_NE(peerOf(one), peerOf(two));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, one)), idOf(definition));
    // Changing one copy must reach neither the other copy nor the id inside the trigger. The third
    // copy, taken afterwards, shows the latter.
    Java_kvt_1zq_1qmd_QMDDIRId_setValue(jenv, one, jstr("X000000001"));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, two)), idOf(definition));
    jobject three = kept(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgFuncId(jenv, trigger));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, three)), idOf(definition)) << "the program's id unchanged";
    // Frees the object of the first copy only. If the two shared one object, the next line would
    // read freed memory.
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, one);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRId_getValue(jenv, two)), idOf(definition));
}

TEST_F(QmdjniProgGroup, GetDelimiterAnswersTheReceiversOwnClass) {
    jobject type = storedType("ZQJNI semicolons", 1, ";");
    jobject definition = storedDefinition("ZQJNI delimited", nullptr, type);
    jobject step = storedStep("ZQJNI delimited step");
    jobject trigger = storedTrigger(definition, step);
    struct Case {
        const char* name;
        jobject receiver;
        const char* delimiter;
        int code;
    };
    // One native gives four answers: the base row has a fixed text, the definition takes the
    // delimiter of its type, the trigger takes that of its definition, and the unstored instance
    // gives an empty text with an error code.
    const Case cases[] = {
        {"a program row of no kind", newBase(), "BASE", 0},
        {"a definition of the type", definition, ";", 0},
        {"a triggered program of the definition", trigger, ";", 0},
        {"an instance never stored", newInstance(), "", qmd::kNotStored},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new record, so that a code left by one case cannot pass for the result
        // of the next.
        jobject rc = newRc();
        EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getDelimiter(jenv, c.receiver, rc)), c.delimiter);
        EXPECT_EQ(codeOf(rc), c.code) << recordTexts(rc);
    }
}

TEST_F(QmdjniProgGroup, TheParameterListsNullWithoutACollectionAndEmptyWithoutParameters) {
    // Null means that the receiver has no collection at all. A definition without parameters, as
    // below, gives a list with nothing in it, and callers must tell the two apart.
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsList(jenv, newBase()), nullptr);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsList(jenv, newInstance()), nullptr);
    jobject definition = storedDefinition("ZQJNI parameterless", nullptr, storedType("ZQJNI commas", 1, ","));
    jobject rc = newRc();
    jobject list = Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmList(jenv, definition, rc);
    ASSERT_NE(list, nullptr);
    EXPECT_THAT(elements(list), IsEmpty());
    EXPECT_EQ(codeOf(rc), 0) << recordTexts(rc);
    jobject collection = Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsList(jenv, definition);
    ASSERT_NE(collection, nullptr);
    EXPECT_THAT(elements(collection), IsEmpty());

    // The parameters are handed over in reverse, number 2 before number 1, so that a list kept in
    // the order given would fail below.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setProgParmList(
                  jenv, definition, vectorOf({parm(2, "two", NUMERIC), parm(1, "it's")}))),
              0);
    std::vector<std::string> values;
    for (jobject p : elements(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmList(jenv, definition, rc))) {
        // The wrapper does not own its native object, so the test must not finalize it.
        EXPECT_EQ(flagsOf(p), 0) << "borrowed";
        values.push_back(text(Java_kvt_1zq_1qmd_QMDProgParm_getParmData(jenv, p)));
    }
    EXPECT_THAT(values, ElementsAre("it's", "two")) << "by order number";
    EXPECT_THAT(elements(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsList(jenv, definition)), testing::SizeIs(2));
    // The values are joined with the comma of the definition's type and are not quoted in this
    // form.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParms(jenv, definition, rc)), "it's,two");
    // Here a value that is not numeric is quoted and its apostrophe doubled, so it's becomes
    // 'it''s', while the NUMERIC two stays bare. The leading space is part of the result.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgParmsHUVEK(jenv, definition, rc)), " PARM('it''s',two)");
}

TEST_F(QmdjniProgGroup, TheBaseFieldsOfADefinition) {
    jobject definition = storedDefinition("ZQJNI fields", nullptr, nullptr);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_setUserid(jenv, definition, jstr("runner"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_setBeanClassName(jenv, definition, jstr("zq.Bean"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setFuncName(jenv, definition, jstr("entry"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setContact(jenv, definition, jstr("ops"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setVBForm(jenv, definition, jstr("form"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_update(jenv, definition)), 0);
    // The definition is read back into a plain base wrapper, which shows that the fields set
    // through QMDProgFunc are also open to the getters of QMDUDPBaseFunc.
    jobject loaded = newBase();
    jobject id = kept(idCopy(definition));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_retrieveId(jenv, loaded, id)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getUserid(jenv, loaded)), "runner");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getBeanClassName(jenv, loaded)), "zq.Bean");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getFuncName(jenv, loaded)), "entry");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getContact(jenv, loaded)), "ops");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getVBForm(jenv, loaded)), "form");
    // Though loaded into a base wrapper, the row still answers with the kind it was stored as.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getUniqueKey(jenv, loaded)), "ProgFunc");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_getProgramName(jenv, loaded)), "ZQJNI fields.exe");

    jobject p = parm(1, "linked");
    // The parameter gets a row of its own first, and insertProgParm then adds the link to the
    // definition, which is counted below.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_create(jenv, p, JNI_TRUE)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_insertProgParm(jenv, definition, p)), 0);
    EXPECT_EQ(linkedParms("ProgParm_TO_ProgFunc", definition), 1);
    // A null parameter comes back as a code in the record.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPBaseFunc_insertProgParm(jenv, definition, nullptr)), qmd::kNullObject);
}

TEST_F(QmdjniProgGroup, Sweep) {
    // The sweep passes when it reports nothing. getProgFuncId is named as a copy because its
    // result belongs to the caller, as the test of the independent copies shows.
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDUDPGrouping", "kvt_zq_qmd.QMDUDPBaseFunc"},
                                         {.copies = {"getProgFuncId"}}),
                IsEmpty());
}

TEST_F(QmdjniProgGroup, SweepWithoutALogOn) {
    // Releasing the connection first makes the same natives run with no log on, where they must
    // still give the sweep nothing to report.
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDUDPGrouping", "kvt_zq_qmd.QMDUDPBaseFunc"},
                                         {.copies = {"getProgFuncId"}}),
                IsEmpty());
}

}  // namespace
