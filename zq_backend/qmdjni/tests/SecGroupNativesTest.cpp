// The natives of kvt_zq_qmd.QMDSecurityGroup and QMDUserFunction in the real
// virtual machine beside a control database: the two usage checks with
// their answer written in every call, the member Vectors (borrowed), the two
// forms of listFirstAccess against their library methods, a user function's
// delete stopped by a refused relation delete, and the sweeps.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "InformationResource.h"
#include "NativeSweep.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "kvt_zq_qmd_QMDSecurityGroup.h"
#include "kvt_zq_qmd_QMDUser.h"
#include "kvt_zq_qmd_QMDUserFunction.h"
#include "qmdfailure.h"

// Calls the security group and user function natives through two macros that put the class prefix
// before a method name, and checks them against rows, stored links and the library's own listings.
// Most tests store groups, functions and definitions first, join them with add natives or with
// relationship rows written directly, and then ask the native under test. Owning wrappers are
// registered through kept and finalised together in TearDown. The refused delete and the renamed
// table make the database itself fail, to show what a native answers and leaves behind then.
#define GROUP(name) Java_kvt_1zq_1qmd_QMDSecurityGroup_##name
// Both macros expand to a plain identifier, so the result can be called, have its address taken or
// be used in decltype.
#define FUNCTION(name) Java_kvt_1zq_1qmd_QMDUserFunction_##name

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Adds groups and user functions to the step fixture. The warehouse, target and source objects
// that the usage test reads after makeTables come from the base class.
class QmdjniSecGroup : public qmdjnitest::StepNativesTest {
protected:
    // The logged-on user is static state of ZQUser, set by the access listing test, so it is
    // cleared here to keep it from reaching the next test. The wrappers are then finalised before
    // the base teardown, while jenv can still be used.
    void TearDown() override {
        (void)ZQUser::setLoggedOnUser(nullptr);
        for (jobject o : made_) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, o);
        StepNativesTest::TearDown();
    }
    // Returns its argument, so a wrapper can be registered in the same expression that makes it.
    jobject kept(jobject o) {
        made_.push_back(o);
        return o;
    }
    jobject newGroup() { return kept(owner("kvt_zq_qmd/QMDSecurityGroup", &GROUP(peerInitialize))); }
    // Uses EXPECT, so a group comes back even when storing it failed. The name in the message then
    // tells which one it was.
    jobject storedGroup(const char* name) {
        jobject g = newGroup();
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, g, jstr(name))), 0);
        EXPECT_EQ(resultCode(GROUP(create)(jenv, g, JNI_TRUE)), 0) << name;
        return g;
    }
    jobject storedFunction(const char* name) {
        jobject f = kept(owner("kvt_zq_qmd/QMDUserFunction", &FUNCTION(peerInitialize)));
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, f, jstr(name))), 0);
        EXPECT_EQ(resultCode(FUNCTION(create)(jenv, f, JNI_TRUE)), 0) << name;
        return f;
    }
    // A QMDInformationResource of a stored definition, loaded for the natives.
    jobject definitionWrapper(const InformationResource& ir) {
        jobject owner = retrieve(ir.getDIRId().toString().toAscii(), DIRBase::InformationResourceType);
        EXPECT_NE(owner, nullptr);
        // Only a wrapper that exists is registered, because TearDown finalises whatever is in
        // made_. The registered owner holds the definition; the alias returned gives it the class
        // the natives take.
        return aliasAs("kvt_zq_qmd/QMDInformationResource", owner ? kept(owner) : owner);
    }
    // The names that a listing loads into the receiver, to its end.
    std::vector<std::string> names(jobject cursor, int firstCode) {
        std::vector<std::string> out;
        // The cursor is loaded anew by each listNext, so a name is read before the next step. A
        // nonzero code ends the walk, whether it means the end or an error; an error therefore
        // shows as a list that is too short. The limit of 10 names keeps a listing that never ends
        // from hanging the test.
        for (int code = firstCode; code == 0 && out.size() < 10; code = resultCode(GROUP(listNext)(jenv, cursor)))
            out.push_back(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, cursor)));
        return out;
    }
    std::vector<std::string> libraryNames(SecurityGroup& cursor, ZQRC first) {
        std::vector<std::string> out;
        // The same walk with the same limit on a library object, so that the two results can be
        // compared directly.
        for (ZQRC rc = first; rc == 0 && out.size() < 10; rc = cursor.listNext()) out.push_back(cursor.getName().toAscii());
        return out;
    }
    // Runs a check with answer[0] set to true first: the native writes it in every call.
    std::pair<bool, int> check(decltype(&GROUP(checkBVUpdate)) native, jobject group, jobject definition) {
        // The native reports its answer through a one-element array, as its return value is the
        // ZQRC. With true put in beforehand, a false in the result proves that the native wrote
        // it; an untouched array would come back as true.
        jbooleanArray answer = jenv->NewBooleanArray(1);
        const jboolean preset = JNI_TRUE;
        jenv->SetBooleanArrayRegion(answer, 0, 1, &preset);
        const int code = resultCode(native(jenv, group, definition, answer));
        jboolean out = JNI_FALSE;
        jenv->GetBooleanArrayRegion(answer, 0, 1, &out);
        return {out == JNI_TRUE, code};
    }
    // The ASSERT sits in a helper, so on failure it returns from here only and the calling test
    // goes on.
    void commit() { ASSERT_EQ(db().connection().commit(), 0); }

private:
    // The owning wrappers that TearDown finalises, in the order in which they were made.
    std::vector<jobject> made_;
};

// A group that steps update through is found only where the step writes (or
// reads) a table of the definition and the group has that access to it; a
// check whose statement fails still writes false.
TEST_F(QmdjniSecGroup, UsageChecksWriteTheirAnswerInEveryCall) {
    makeTables();
    jobject group = storedGroup("ZQJNI updates");
    jobject warehouseIR = definitionWrapper(*warehouse);
    EXPECT_EQ(check(&GROUP(checkBVUpdate), group, warehouseIR), std::pair(false, 0)) << "no update group";
    EXPECT_EQ(check(&GROUP(checkSGSourceUse), group, warehouseIR), std::pair(false, 0));

    // One step id ties the three links together: the group it updates through, the table it writes
    // and the table it reads.
    const std::string step = "ZQJNISTEP1";
    relate("BV_TO_UpdateSG", step, idOf(group));
    relate("BV_TO_Output_DR", step, target->getDIRId().toString().toAscii());
    relate("BV_TO_Input_DR", step, source->getDIRId().toString().toAscii());
    // The links alone are not enough. The step writes a table of the warehouse, but the group has
    // no target access to that definition yet, so the answer is still false, and with code 0.
    EXPECT_EQ(check(&GROUP(checkBVUpdate), group, warehouseIR), std::pair(false, 0)) << "no target access yet";
    ASSERT_EQ(resultCode(GROUP(addTargetIR)(jenv, group, warehouseIR, JNI_FALSE)), 0);
    EXPECT_EQ(check(&GROUP(checkBVUpdate), group, warehouseIR), std::pair(true, 0));
    // Target access does not count for the source check. It turns true only after addSourceIR
    // below.
    EXPECT_EQ(check(&GROUP(checkSGSourceUse), group, warehouseIR), std::pair(false, 0)) << "no source access";
    ASSERT_EQ(resultCode(GROUP(addSourceIR)(jenv, group, warehouseIR)), 0);
    EXPECT_EQ(check(&GROUP(checkSGSourceUse), group, warehouseIR), std::pair(true, 0));

    // The cast gives both sides the type pair of bool and int.
    EXPECT_EQ(check(&GROUP(checkBVUpdate), group, nullptr), std::pair(false, int(qmd::kNullObject)));
    // The relationship table gone: the check's statement fails.
    const std::string r = db().table("relationship").toAscii();
    exec("ALTER TABLE " + r + " RENAME TO relationship_gone");
    commit();
    // The result is kept in locals and judged only after the table has its name back, so the
    // database is whole again before an expectation can fail.
    const auto [answer, code] = check(&GROUP(checkBVUpdate), group, warehouseIR);
    exec("ALTER TABLE " + db().table("relationship_gone").toAscii() + " RENAME TO relationship");
    commit();
    EXPECT_FALSE(answer);
    EXPECT_NE(code, 0);
    // True again with the same links and access, so the false before it came from the failed
    // statement and not from lost data.
    EXPECT_EQ(check(&GROUP(checkBVUpdate), group, warehouseIR), std::pair(true, 0)) << "the table back";
}

TEST_F(QmdjniSecGroup, MemberVectorsAreBorrowed) {
    jobject group = storedGroup("ZQJNI members");
    // The group has no members yet: each of the five natives has to return an empty Vector, not
    // null.
    for (auto list : {&GROUP(getUserList), &GROUP(getUserFunctionList), &GROUP(getSourceIRList),
                      &GROUP(getTargetIRList), &GROUP(getBVSecurityList)}) {
        jobject members = list(jenv, group);
        ASSERT_NE(members, nullptr);
        EXPECT_THAT(elements(members), IsEmpty());
    }
    jobject user = kept(owner("kvt_zq_qmd/QMDUser", &Java_kvt_1zq_1qmd_QMDUser_peerInitialize));
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, user, jstr("ZQJNI member"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUser_setUserid(jenv, user, jstr("zqjni_member"))), 0);
    ASSERT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUser_create(jenv, user, JNI_TRUE)), 0);
    jobject right = storedFunction("ZQJNI right");
    ASSERT_EQ(resultCode(GROUP(addUser)(jenv, group, user)), 0);
    ASSERT_EQ(resultCode(GROUP(addUserFunction)(jenv, group, right)), 0);
    // A null user gives kNotStored here, while a null definition gives kNullObject in the usage
    // checks. Callers cannot count on one code for null arguments.
    EXPECT_EQ(resultCode(GROUP(addUser)(jenv, group, nullptr)), qmd::kNotStored) << "the library's answer";

    // A second object is loaded by name, so its members are read from the database and not from
    // what addUser left in the first object.
    jobject loaded = newGroup();
    ASSERT_EQ(resultCode(GROUP(retrieve)(jenv, loaded, jstr("ZQJNI members"))), 0);
    std::vector<jobject> users = elements(GROUP(getUserList)(jenv, loaded));
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(flagsOf(users[0]), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDUser_getUserid(jenv, users[0])), "zqjni_member");
    Java_kvt_1zq_1qmd_QMDUser_peerFinalize(jenv, users[0]);
    // The list is fetched again after the borrowed element was finalised, so the user is checked
    // through a new wrapper and not through the one just used.
    EXPECT_TRUE(Java_kvt_1zq_1qmd_QMDUser_isValid(jenv, elements(GROUP(getUserList)(jenv, loaded))[0]))
        << "finalising a borrowed element deletes nothing";
    EXPECT_THAT(idsIn(GROUP(getUserFunctionList)(jenv, loaded)), ElementsAre(idOf(right)));
    jobject rightLoaded = kept(owner("kvt_zq_qmd/QMDUserFunction", &FUNCTION(peerInitialize)));
    ASSERT_EQ(resultCode(FUNCTION(retrieve)(jenv, rightLoaded, jstr("ZQJNI right"))), 0);
    // The link was added from the group's side and is read here from the function's, on an object
    // loaded after the link was stored.
    EXPECT_THAT(idsIn(FUNCTION(getSecurityGroupList)(jenv, rightLoaded)), ElementsAre(idOf(group)));
}

// The one-definition form lists the groups of the logged-on user with target
// access to the target; the two-definition form those with both accesses.
TEST_F(QmdjniSecGroup, ListFirstAccessFormsReachTheirLibraryMethods) {
    ZQUser user;
    ASSERT_EQ(user.setName("ZQJNI logged on"), 0);
    ASSERT_EQ(user.setUserid("zqjni_on"), 0);
    ASSERT_EQ(user.create(1), 0);
    ASSERT_EQ(ZQUser::setLoggedOnUser(&user), 0);
    // Stores a definition and leaves the object to the caller. Both must outlive the listings,
    // since the direct library calls at the end take their raw pointers.
    const auto definition = [](const char* name, int isWarehouse) {
        auto ir = std::make_unique<InformationResource>();
        EXPECT_EQ(ir->setName(name), 0);
        EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        EXPECT_EQ(ir->setSubdbType(IR_SDBTYPE_NQW), 0);
        EXPECT_EQ(ir->setisWarehouse(isWarehouse), 0);
        EXPECT_EQ(ir->create(1), 0) << name;
        return ir;
    };
    // These locals hide the fixture's members of the same names. In this test target and source
    // are whole definitions, not tables.
    auto target = definition("ZQJNI target", 1);
    auto source = definition("ZQJNI source", 0);
    jobject t = definitionWrapper(*target), s = definitionWrapper(*source);
    jobject writes = storedGroup("ZQJNI A writes");
    jobject both = storedGroup("ZQJNI B reads and writes");
    jobject stranger = storedGroup("ZQJNI C not the user's");
    const std::string userId = user.getDIRId().toString().toAscii();
    // The three groups differ in one point each. "A writes" has target access only, "B reads and
    // writes" has both, and "C" has target access but no link to the user. So the one-definition
    // form must give A and B, the two-definition form just B, and C is left out only because of
    // the user.
    for (jobject g : {writes, both}) relate("User_TO_SecGr_Rel", userId, idOf(g));
    for (jobject g : {writes, both, stranger}) ASSERT_EQ(resultCode(GROUP(addTargetIR)(jenv, g, t, JNI_FALSE)), 0);
    ASSERT_EQ(resultCode(GROUP(addSourceIR)(jenv, both, s)), 0);

    jobject cursor = newGroup();
    // The native is overloaded, so its JNI name carries the parameter types after a double
    // underscore, where _1 stands for an underscore and _2 for the semicolon that ends a class
    // name.
    const auto one = names(
        cursor, resultCode(GROUP(listFirstAccess__Lkvt_1zq_1qmd_QMDInformationResource_2)(jenv, cursor, t)));
    // Uses the same cursor again, which works because names has already run the first listing to
    // its end.
    const auto two = names(cursor, resultCode(
        GROUP(listFirstAccess__Lkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2)(
            jenv, cursor, t, s)));
    EXPECT_THAT(one, ElementsAre("ZQJNI A writes", "ZQJNI B reads and writes"));
    EXPECT_THAT(two, ElementsAre("ZQJNI B reads and writes"));
    SecurityGroup direct;
    // The literal lists above fix what the answer is; these two comparisons show that each
    // overload reaches the library method with the same parameters.
    EXPECT_EQ(one, libraryNames(direct, direct.listFirstAccess(target.get())));
    EXPECT_EQ(two, libraryNames(direct, direct.listFirstAccess(target.get(), source.get())));
    EXPECT_EQ(resultCode(GROUP(listFirstAccess__Lkvt_1zq_1qmd_QMDInformationResource_2)(jenv, cursor, nullptr)),
              qmd::kNullObject);
}

// With withRelations the links go first: a link delete refused by the
// database stops it there, and the row stays.
TEST_F(QmdjniSecGroup, UserFunctionDestroyStopsAtARefusedRelationDelete) {
    jobject group = storedGroup("ZQJNI holder");
    jobject right = storedFunction("ZQJNI guarded");
    ASSERT_EQ(resultCode(GROUP(addUserFunction)(jenv, group, right)), 0);
    const ZQSTRING rows = "SELECT count(*) FROM " + db().table("userfunction") + " WHERE name = 'ZQJNI guarded'";
    const ZQSTRING links = "SELECT count(*) FROM " + db().table("relationship") +
                           " WHERE relation_name = 'UserFun_TO_SecGr_Rel' AND source_rztid = '" +
                           ZQSTRING(idOf(right)) + "'";
    // Makes sure that the link exists at the start; otherwise a count of 0 at the end would prove
    // nothing.
    ASSERT_EQ(db().number(links), 1);
    // From here the database refuses to delete links whose source is this user function, so
    // destroyId fails at its first step.
    ASSERT_EQ(db().refuseLinks("DELETE", "source_rztid", "userfunction", "ZQJNI guarded"), 0);
    jclass cls = findClass("kvt_zq_qmd/QMDUserFunction");
    jobject id = kept(idWrapper(idOf(right)));
    EXPECT_NE(resultCode(FUNCTION(destroyId)(jenv, cls, id, JNI_TRUE)), 0);
    // If the row were deleted before the links, it would already be gone here and the link would
    // point to nothing.
    EXPECT_EQ(db().number(rows), 1) << "the row stays";
    EXPECT_EQ(db().number(links), 1);
    ASSERT_EQ(db().stopRefusing("relationship"), 0);
    // The same call with the same id succeeds once the refusal is lifted, so the failed attempt
    // left nothing that blocks a second one.
    EXPECT_EQ(resultCode(FUNCTION(destroyId)(jenv, cls, id, JNI_TRUE)), 0);
    EXPECT_EQ(db().number(rows), 0);
    EXPECT_EQ(db().number(links), 0);
}

TEST_F(QmdjniSecGroup, Sweep) {
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDSecurityGroup", "kvt_zq_qmd.QMDUserFunction"}),
                IsEmpty());
}

TEST_F(QmdjniSecGroup, SweepOnAStoredGroup) {
    // With a stored group as receiver the sweep also gets past the point where a native turns away
    // an object that has no row yet.
    jobject group = storedGroup("ZQJNI swept");
    EXPECT_THAT(qmdjnitest::sweepNatives(jenv, {"kvt_zq_qmd.QMDSecurityGroup"}, {.copies = {}, .skipped = {}, .receiver = group}), IsEmpty());
}

}  // namespace
