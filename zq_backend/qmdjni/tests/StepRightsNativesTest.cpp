// The natives of kvt_zq_qmd.QMDBVAlias and QMDBVSecurity in the real
// virtual machine beside a control database: an alias's life cycle and its
// view statements, a step security link's three rights as a table, its
// step and group (null handed on as a null pointer). And their sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "BVAlias.h"
#include "DIRBase.h"
#include "NativeSweep.h"
#include "SecurityGroup.h"
#include "ZQOdbc.h"
#include "dirtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBVAlias.h"
#include "kvt_zq_qmd_QMDBVSecurity.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::IsEmpty;

// This fixture keeps no list of wrappers: each test finalises its own in its closing lines, so a
// wrapper added to a test has to be added there too.
class QmdjniStepAlias : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    jobject newAlias() { return owner("kvt_zq_qmd/QMDBVAlias", &Java_kvt_1zq_1qmd_QMDBVAlias_peerInitialize); }
    jobject newLink() { return owner("kvt_zq_qmd/QMDBVSecurity", &Java_kvt_1zq_1qmd_QMDBVSecurity_peerInitialize); }
    // Writes a relation row straight into the relationship table, for links that a test does not
    // make through a native. The ASSERTs leave this helper only; the calling test runs on after a
    // failure.
    void relate(const char* relation, const std::string& source, const std::string& target) {
        ASSERT_EQ(db().exec("INSERT INTO " + db().table("relationship") +
                            " (relation_name, source_rztid, target_rztid) VALUES ('" + ZQSTRING(relation) + "', '" +
                            ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
                  0);
        // Committed at once, so the row does not hang on a transaction left open on this
        // connection.
        ASSERT_EQ(db().connection().commit(), 0);
    }
};

TEST_F(QmdjniStepAlias, CreatedLoadedUpdatedAndRemoved) {
    jclass aliasClass = findClass("kvt_zq_qmd/QMDBVAlias");
    jobject a = newAlias();
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBVAlias_isValid(jenv, a));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, a, jstr("ZQJNIV"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVAlias_create(jenv, a, JNI_TRUE)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBVAlias_isValid(jenv, a));
    // The id is read after create, and it is what the load by name is compared with.
    const std::string id = idOf(a);
    jobject byName = newAlias();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVAlias_retrieve(jenv, byName, jstr("ZQJNIV"))), 0);
    EXPECT_EQ(idOf(byName), id);
    // The change is made on the object loaded by name and read through a third one loaded by id,
    // so "second" can only have come by way of the database.
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setShortDescription(jenv, byName, jstr("second"))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVAlias_update(jenv, byName)), 0);
    jobject wanted = idWrapper(id);
    jobject byId = newAlias();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVAlias_retrieveId(jenv, byId, wanted)), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getShortDescription(jenv, byId)), "second");

    // No step: the view has a drop statement only, the step is null.
    jobject rc = newRc();
    // Dropping needs just the alias's name, so it works without a step; creating needs the step's
    // statement and gives an empty text with kAliasWithoutStep.
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBVAlias_getDropStmt(jenv, byId, rc)), "DROP VIEW ZQJNIV");
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDBVAlias_getCreateStmt(jenv, byId, rc)), "");
    EXPECT_EQ(codeOf(rc), qmd::kAliasWithoutStep);
    // A static native: it receives the class and an id instead of a wrapper, so a row can be
    // removed without loading it.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVAlias_destroyId(jenv, aliasClass, wanted, JNI_TRUE)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVAlias_retrieveId(jenv, byId, wanted)), qmd::kNotFound);
    // Removing the row does not release the native objects. All three wrappers still have to be
    // finalised, and so does the id.
    for (jobject o : {a, byName, byId}) Java_kvt_1zq_1qmd_QMDBVAlias_peerFinalize(jenv, o);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
}

// The step of an alias that no step holds is null, with rc as the member left it.
TEST_F(QmdjniStepAlias, TheStepOfAnUnrelatedAliasIsNullWithTheMembersRc) {
    jobject fresh = newAlias();
    jobject stored = newAlias();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, stored, jstr("LONE"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVAlias_create(jenv, stored, JNI_TRUE)), 0);
    // The expected codes are taken from the C++ member itself, called on an alias in the same
    // state: one loaded from the stored row, one never stored. The native is then held to whatever
    // the member reports.
    BVAlias same;
    DIRId id;
    id.setValue(idOf(stored).c_str());
    ASSERT_EQ(same.retrieveId(id), 0);
    // Starts at 3999, the value the Java rc is given below. If the member leaves its rc untouched,
    // both sides stay at 3999 and still agree.
    ZQRC reported(3999, 0, ZQRC::WhsSrv);
    ASSERT_EQ(same.getBusinessView(reported), nullptr);
    BVAlias never;
    // Starts at its default while the Java rc starts at 3999, so the two can agree only if the
    // member writes its code in this case.
    ZQRC neverReported;
    ASSERT_EQ(never.getBusinessView(neverReported), nullptr);
    const struct {
        jobject alias;
        int code;
    } cases[] = {{stored, reported.GetCode()}, {fresh, neverReported.GetCode()}};
    for (const auto& c : cases) {
        jobject rc = newRc();
        Java_kvt_1zq_1com_ZQRC_setCode(jenv, rc, 3999);
        EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBVAlias_getBusinessView(jenv, c.alias, rc), nullptr);
        EXPECT_EQ(codeOf(rc), c.code);
    }
    // Pins the expected value too; otherwise the comparison above would accept any code that both
    // sides share.
    EXPECT_EQ(neverReported, qmd::kNotStored);
    for (jobject o : {fresh, stored}) Java_kvt_1zq_1qmd_QMDBVAlias_peerFinalize(jenv, o);
}

TEST_F(QmdjniStepAlias, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBVAlias"}), IsEmpty());
}

using QmdjniStepRights = QmdjniStepAlias;

// Each right on its own flag: add, has, remove, with the other two as they were.
TEST_F(QmdjniStepRights, EachRightChangesItsOwnFlagOnly) {
    using Change = void (*)(JNIEnv*, jobject);
    using Has = jboolean (*)(JNIEnv*, jobject);
    // One row per right, with the natives held as function pointers, so the same steps run for
    // each. A new right needs only a new row, plus the count of other rights expected below.
    const struct {
        const char* right;
        Change add, remove;
        Has has;
    } rights[] = {
        {"AESview", &Java_kvt_1zq_1qmd_QMDBVSecurity_addAESviewAuthority,
         &Java_kvt_1zq_1qmd_QMDBVSecurity_removeAESviewAuthority, &Java_kvt_1zq_1qmd_QMDBVSecurity_hasAESviewAuthority},
        {"read", &Java_kvt_1zq_1qmd_QMDBVSecurity_addReadAuthority,
         &Java_kvt_1zq_1qmd_QMDBVSecurity_removeReadAuthority, &Java_kvt_1zq_1qmd_QMDBVSecurity_hasReadAuthority},
        {"update", &Java_kvt_1zq_1qmd_QMDBVSecurity_addUpdateAuthority,
         &Java_kvt_1zq_1qmd_QMDBVSecurity_removeUpdateAuthority, &Java_kvt_1zq_1qmd_QMDBVSecurity_hasUpdateAuthority},
    };
    // Two starting states for three rights make six rounds. With the others held and "read" under
    // test, AESview and update are added first and must both stay true while read is added and
    // removed.
    for (bool othersHeld : {false, true}) {
        for (const auto& r : rights) {
            SCOPED_TRACE(std::string(r.right) + (othersHeld ? ", the others held" : ", the others not"));
            // A new link for each round, so no flag is carried over from the one before.
            jobject link = newLink();
            for (const auto& other : rights)
                if (othersHeld && &other != &r) other.add(jenv, link);
            // Reads the rights other than the tested one, in table order. Rows are told apart by
            // address, which works because the loops go over the array by reference.
            const auto others = [&] {
                std::vector<bool> held;
                for (const auto& other : rights)
                    if (&other != &r) held.push_back(other.has(jenv, link) == JNI_TRUE);
                return held;
            };
            const std::vector<bool> before = others();
            // Checks the starting state itself, two equal values. Without it, an add that did
            // nothing would leave the round with the others held testing the same as the other
            // round.
            EXPECT_EQ(before, std::vector<bool>(2, othersHeld));
            // Read after the others were added, so it also shows that adding those did not switch
            // this right on.
            EXPECT_FALSE(r.has(jenv, link));
            r.add(jenv, link);
            EXPECT_TRUE(r.has(jenv, link));
            EXPECT_EQ(others(), before);
            r.remove(jenv, link);
            EXPECT_FALSE(r.has(jenv, link));
            EXPECT_EQ(others(), before);
            Java_kvt_1zq_1qmd_QMDBVSecurity_peerFinalize(jenv, link);
        }
    }
}

TEST_F(QmdjniStepRights, StoredWithItsStepAndGroup) {
    const qmdjnitest::StoredObjects stored = qmdjnitest::storeTableAndStep(db());
    jclass securityClass = findClass("kvt_zq_qmd/QMDBVSecurity");
    jobject link = newLink();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, link, jstr("rights"))), 0);
    // Set before create, so the right is part of the first stored row; update is left off, and
    // both are checked on the loaded link.
    Java_kvt_1zq_1qmd_QMDBVSecurity_addReadAuthority(jenv, link);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_create(jenv, link, JNI_TRUE)), 0);

    // A null step or group reaches the member as a null pointer.
    for (auto set : {&Java_kvt_1zq_1qmd_QMDBVSecurity_setBusinessView, &Java_kvt_1zq_1qmd_QMDBVSecurity_setSecurityGroup}) {
        jobject rc = set(jenv, link, nullptr);
        EXPECT_EQ(codeOf(rc), qmd::kNullObject);
        // Tells who refused. The name of the member and a comment other than "invalid native
        // handle" show that the call got through to BVSecurity and was not stopped at the handle
        // check.
        EXPECT_THAT(text(Java_kvt_1zq_1com_ZQRC_getMethodName(jenv, rc)), testing::StartsWith("BVSecurity::set"));
        EXPECT_NE(text(Java_kvt_1zq_1com_ZQRC_getComment(jenv, rc)), "invalid native handle");
    }
    // This wrapper is the one finalised at the end. The alias made from it serves only to pass the
    // step as a QMDBusinessView.
    jobject stepOwner = retrieve(stored.step, DIRBase::BusinessViewType);
    ASSERT_NE(stepOwner, nullptr);
    jobject step = aliasAs("kvt_zq_qmd/QMDBusinessView", stepOwner);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_setBusinessView(jenv, link, step)), 0);
    SecurityGroup group;
    ASSERT_EQ(group.setName("ZQJNI group"), 0);
    ASSERT_EQ(group.create(1), 0);
    // The setter for the group is called in this test with null only, so the real link from group
    // to security object is entered as a row. It has to be there before the link is loaded below.
    relate("SecGrp_TO_BVSecurity", group.getDIRId().toString().toAscii(), idOf(link));

    jobject wanted = idWrapper(idOf(link));
    jobject loaded = newLink();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_retrieveId(jenv, loaded, wanted)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBVSecurity_hasReadAuthority(jenv, loaded));
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBVSecurity_hasUpdateAuthority(jenv, loaded));
    jobject rc = newRc();
    jobject ownStep = Java_kvt_1zq_1qmd_QMDBVSecurity_getBusinessView(jenv, loaded, rc);
    ASSERT_NE(ownStep, nullptr);
    EXPECT_EQ(codeOf(rc), 0);
    // The step and the group belong to the loaded link, so they are looked at before it is
    // finalised and are missing from the list of wrappers finalised below.
    EXPECT_EQ(flagsOf(ownStep), 0) << "borrowed";
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, ownStep)), "ZQJNI step");
    jobject ownGroup = Java_kvt_1zq_1qmd_QMDBVSecurity_getSecurityGroup(jenv, loaded, rc);
    ASSERT_NE(ownGroup, nullptr);
    EXPECT_EQ(flagsOf(ownGroup), 0) << "borrowed";
    EXPECT_NE(peerOf(ownGroup), 0);

    // copy, then update of the copy's changed flags.
    jobject copied = newLink();
    // The first wrapper receives, the second is the source. It is called before the update right
    // is added, so only the read right is checked on the copy.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_copy(jenv, copied, loaded)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBVSecurity_hasReadAuthority(jenv, copied));
    Java_kvt_1zq_1qmd_QMDBVSecurity_addUpdateAuthority(jenv, loaded);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_update(jenv, loaded)), 0);
    // A separate link reads the row back, as the loaded one would show the flag whether or not the
    // update had stored it.
    jobject again = newLink();
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_retrieveId(jenv, again, wanted)), 0);
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDBVSecurity_hasUpdateAuthority(jenv, again));

    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_destroyId(jenv, securityClass, wanted, JNI_TRUE)), 0);
    // The wrapper has held this object before; the code must still report that the row is gone.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBVSecurity_retrieveId(jenv, again, wanted)), qmd::kNotFound);
    for (jobject o : {link, loaded, copied, again}) Java_kvt_1zq_1qmd_QMDBVSecurity_peerFinalize(jenv, o);
    // Finalised after the links, one of which was given this step.
    Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, stepOwner);
    Java_kvt_1zq_1qmd_QMDDIRId_peerFinalize(jenv, wanted);
}

TEST_F(QmdjniStepRights, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBVSecurity"}), IsEmpty());
}

TEST_F(QmdjniStepRights, SweepWithoutALogOn) {
    // Ends the log-on that the fixture set up, before the first native is called. Both classes are
    // swept again, as their natives must also cope when there is no database to reach.
    ZQOdbc::free();
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDBVAlias", "kvt_zq_qmd.QMDBVSecurity"}), IsEmpty());
}

}  // namespace
