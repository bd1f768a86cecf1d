/*
 * Makes the program objects that the tests need by calling the JNI functions directly as C
 * functions, without Java code in between. The new... methods make a bare wrapper and register it
 * for release, the stored... methods also fill and create the object, and the counting methods
 * read the tables by SQL to check what the natives wrote. The checks are EXPECTs, so a builder
 * returns its wrapper even after a failed step and the test goes on.
 */
#include "programtesting.h"

#include <gtest/gtest.h>

#include "queries.h"

#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDProgFunc.h"
#include "kvt_zq_qmd_QMDProgParm.h"
#include "kvt_zq_qmd_QMDProgType.h"
#include "kvt_zq_qmd_QMDTrigFunc.h"
#include "kvt_zq_qmd_QMDUDPBaseFunc.h"
#include "kvt_zq_qmd_QMDUDPGrouping.h"
#include "kvt_zq_qmd_QMDUDPInstance.h"

namespace qmdjnitest {

void ProgramNativesTest::TearDown() {
    // Newest first, so that a trigger is finalized before the definition it was created from. This
    // has to happen before the base class takes down its own part.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) Java_kvt_1zq_1qmd_QMDDIRBase_peerFinalize(jenv, *it);
    kept_.clear();
    StepNativesTest::TearDown();
}

// Returns its argument so that it can enclose the call that makes the wrapper. Register a wrapper
// once: TearDown() finalizes it as often as it is listed.
jobject ProgramNativesTest::kept(jobject wrapper) {
    kept_.push_back(wrapper);
    return wrapper;
}

jobject ProgramNativesTest::newGroup() {
    // The class name and the initializer belong to the same Java class and must be changed
    // together; this holds for the other new... methods too.
    return kept(owner("kvt_zq_qmd/QMDUDPGrouping", &Java_kvt_1zq_1qmd_QMDUDPGrouping_peerInitialize));
}
jobject ProgramNativesTest::newType() {
    return kept(owner("kvt_zq_qmd/QMDProgType", &Java_kvt_1zq_1qmd_QMDProgType_peerInitialize));
}
jobject ProgramNativesTest::newDefinition() {
    return kept(owner("kvt_zq_qmd/QMDProgFunc", &Java_kvt_1zq_1qmd_QMDProgFunc_peerInitialize));
}
jobject ProgramNativesTest::newParm() {
    return kept(owner("kvt_zq_qmd/QMDProgParm", &Java_kvt_1zq_1qmd_QMDProgParm_peerInitialize));
}
jobject ProgramNativesTest::newBase() {
    return kept(owner("kvt_zq_qmd/QMDUDPBaseFunc", &Java_kvt_1zq_1qmd_QMDUDPBaseFunc_peerInitialize));
}
jobject ProgramNativesTest::newInstance() {
    return kept(owner("kvt_zq_qmd/QMDUDPInstance", &Java_kvt_1zq_1qmd_QMDUDPInstance_peerInitialize));
}
jobject ProgramNativesTest::newTrigger() {
    return kept(owner("kvt_zq_qmd/QMDTrigFunc", &Java_kvt_1zq_1qmd_QMDTrigFunc_peerInitialize));
}

jobject ProgramNativesTest::storedGroup(const char* name, jint ordering, bool builtIn) {
    jobject g = newGroup();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, g, jstr(name))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_setOrdering(jenv, g, ordering)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_setJQZDefined(jenv, g, builtIn ? JNI_TRUE : JNI_FALSE)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPGrouping_create(jenv, g, JNI_TRUE)), 0) << name;
    return g;
}

jobject ProgramNativesTest::storedType(const char* name, jlong number, const char* delimiter) {
    jobject t = newType();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, t, jstr(name))), 0);
    // One name serves as both the object's name and its program type.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgType_setProgramType(jenv, t, jstr(name))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgType_setProgNum(jenv, t, number)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgType_setDelimiter(jenv, t, jstr(delimiter))), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgType_create(jenv, t, JNI_TRUE)), 0) << name;
    return t;
}

jobject ProgramNativesTest::storedDefinition(const char* name, jobject group, jobject type) {
    jobject d = newDefinition();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDDIRBase_setName(jenv, d, jstr(name))), 0);
    // The program name comes from the object name: "load" gives "load.exe".
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setProgramName(jenv, d, jstr(std::string(name) + ".exe"))),
              0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_create(jenv, d, JNI_TRUE)), 0) << name;
    // The links are set after create(). A null group or type leaves that link out.
    if (group) EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setUDPGrouping(jenv, d, group)), 0);
    if (type) EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgFunc_setProgTypeObj(jenv, d, type)), 0);
    return d;
}

jobject ProgramNativesTest::parm(jlong orderNo, const char* data, jint dataType) {
    // Fills the parameter but calls no create(), unlike the stored... methods; storing it is up to
    // the caller.
    jobject p = newParm();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_setOrderNo(jenv, p, orderNo)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_setParmDataType(jenv, p, dataType)), 0);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDProgParm_setParmData(jenv, p, jstr(data))), 0);
    return p;
}

jobject ProgramNativesTest::storedTrigger(jobject definition, jobject step) {
    jobject t = newTrigger();
    // idCopy() does not register its result, so it is done here; otherwise TearDown() would not
    // finalize this wrapper.
    jobject stepId = kept(idCopy(step));
    // The create() of QMDUDPInstance is applied to a QMDTrigFunc wrapper. The relation to the step
    // is then added separately.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDUDPInstance_create(jenv, t, definition, stepId, JNI_TRUE)), 0);
    relate("BV_TO_TrigFunc", idOf(step), idOf(t));
    return t;
}

jobject ProgramNativesTest::idCopy(jobject object) { return idWrapper(idOf(object)); }

long long ProgramNativesTest::count(const char* table, const std::string& where) {
    // The condition comes without the word WHERE, and an empty one counts all rows. It goes into
    // the statement as it stands, so the caller quotes its values, as linkedParms() does.
    const ZQSTRING filter = where.empty() ? ZQSTRING() : ZQSTRING(" WHERE " + where);
    return db().number("SELECT COUNT(*) FROM " + db().table(table) + filter);
}

long long ProgramNativesTest::linkedParms(const char* relation, jobject owner) {
    // Counts the relationship rows alone. A row whose target is missing from ProgParm counts here
    // but yields nothing in linkedValues(), which joins the two tables.
    return count("relationship", "relation_name = '" + std::string(relation) + "' AND source_rztid = '" + idOf(owner) +
                                     "'");
}

std::vector<std::string> ProgramNativesTest::linkedValues(const char* relation, jobject owner) {
    std::vector<std::string> values;
    // The values come in the order of the parameters' ids, not of their order numbers, so a test
    // should not read the call order from them.
    const ZQSTRING sql = "SELECT p.parmdataLong FROM " + db().table("ProgParm") + " p, " + db().table("relationship") +
                         " r WHERE r.relation_name = '" + ZQSTRING(relation) + "' AND r.source_rztid = '" +
                         ZQSTRING(idOf(owner)) + "' AND r.target_rztid = p.rztid ORDER BY p.rztid";
    for (const auto& row : zqtest::queryRows(db().connection(), sql)) values.push_back(row.at(0));
    return values;
}

}  // namespace qmdjnitest
