// The natives of kvt_zq_qmd.QMDBusinessView over a step's related objects
// and relation edits, in the real virtual machine beside a control
// database: empty relations, a cascade inserted and listed, the tables a
// step reads and writes, the three Vectors of createTargetAttrsMaps, the
// cascade candidates that the next call frees, and the child links that
// change nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "Attribute.h"
#include "BusinessView.h"
#include "Map.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDAttribute.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDDIRId.h"
#include "qmdfailure.h"

namespace {

using testing::ElementsAre;
using testing::IsEmpty;

class QmdjniStepRelEdits : public qmdjnitest::StepNativesTest {
protected:
    long long relationRows() { return db().number("SELECT count(*) FROM " + db().table("relationship")); }
    // The column names of the table, by the library's listing.
    std::vector<std::string> columnsOf(DataResource& table) {
        std::vector<std::string> names;
        Attribute column;
        for (ZQRC rc = column.listFirstDR(&table); rc == 0; rc = column.listNext()) names.push_back(column.getName().toAscii());
        return names;
    }
};

TEST_F(QmdjniStepRelEdits, AStepWithoutRelationsHasEmptyVectorsAndNoObjects) {
    jobject step = storedStep("ZQJNI alone");
    using Relation = jobject (*)(JNIEnv*, jobject);
    for (Relation relation :
         {&Java_kvt_1zq_1qmd_QMDBusinessView_getMapList, &Java_kvt_1zq_1qmd_QMDBusinessView_getAttributeLinkList,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getBVAliasList, &Java_kvt_1zq_1qmd_QMDBusinessView_getBVScheduleList,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getInputDataResourceList,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getOutputDataResource, &Java_kvt_1zq_1qmd_QMDBusinessView_getOLAPCubeList,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getPreCascadeToBVList,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getPostCascadeFromBVListFail,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getTriggeredFromList,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getUDPManagedOutputDRListCascade,
          &Java_kvt_1zq_1qmd_QMDBusinessView_getBVSecurityList}) {
        jobject v = relation(jenv, step);
        ASSERT_NE(v, nullptr) << "an empty relation is an empty Vector";
        EXPECT_THAT(elements(v), IsEmpty());
    }
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getChildBVList(jenv, step), nullptr);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getParentBVList(jenv, step), nullptr);
    using Object = jobject (*)(JNIEnv*, jobject, jobject);
    for (Object related : {&Java_kvt_1zq_1qmd_QMDBusinessView_getAggreFunc, &Java_kvt_1zq_1qmd_QMDBusinessView_getTrigFunc,
                           &Java_kvt_1zq_1qmd_QMDBusinessView_getAgentSite,
                           &Java_kvt_1zq_1qmd_QMDBusinessView_getTargetResource}) {
        jobject rc = newRc();
        EXPECT_EQ(related(jenv, step, rc), nullptr);
        EXPECT_EQ(codeOf(rc), 0);
    }
    finalize(step);
}

TEST_F(QmdjniStepRelEdits, APostCascadeInsertedIsListed) {
    jobject a = storedStep("ZQJNI first");
    jobject b = storedStep("ZQJNI second");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_insertPostCascadeToBV(jenv, a, b)), 0);
    EXPECT_EQ(idsIn(Java_kvt_1zq_1qmd_QMDBusinessView_getPostCascadeToBVList(jenv, a)), std::vector{idOf(b)});
    jobject loadedB = loadedStep(idOf(b));
    EXPECT_EQ(idsIn(Java_kvt_1zq_1qmd_QMDBusinessView_getPostCascadeFromBVList(jenv, loadedB)), std::vector{idOf(a)});
    // A null step is the library's to refuse; a stale one the binding's.
    jobject none = Java_kvt_1zq_1qmd_QMDBusinessView_insertPostCascadeToBV(jenv, a, nullptr);
    EXPECT_EQ(codeOf(none), qmd::kNullObject);
    EXPECT_NE(commentOf(none), "invalid native handle");
    jobject staleB = aliasAs("kvt_zq_qmd/QMDBusinessView", loadedB);
    finalize(loadedB);
    const long long rows = relationRows();
    jobject stale = Java_kvt_1zq_1qmd_QMDBusinessView_insertPostCascadeToBVFail(jenv, a, staleB);
    EXPECT_EQ(codeOf(stale), qmd::kNullObject);
    EXPECT_EQ(commentOf(stale), "invalid native handle");
    EXPECT_EQ(relationRows(), rows);
    finalize(a);
    finalize(b);
}

TEST_F(QmdjniStepRelEdits, TheTablesAStepReadsAndWrites) {
    makeTables();
    jobject stored = storedStep("ZQJNI tables");
    tie(stored);
    jobject step = loadedStep(idOf(stored));
    const std::string sourceId = source->getDIRId().toString().toAscii();
    const std::string targetId = target->getDIRId().toString().toAscii();
    EXPECT_EQ(idsIn(Java_kvt_1zq_1qmd_QMDBusinessView_getInputDataResourceList(jenv, step)), std::vector{sourceId});
    EXPECT_EQ(idsIn(Java_kvt_1zq_1qmd_QMDBusinessView_getOutputDataResource(jenv, step)), std::vector{targetId})
        << "a Vector, not one object";
    jobject rc = newRc();
    jobject written = Java_kvt_1zq_1qmd_QMDBusinessView_getTargetResource(jenv, step, rc);
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(flagsOf(written), 0);
    EXPECT_EQ(idOf(written), targetId);
    // Borrowed from the step: its end retires them.
    finalize(step);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, written)), "");
    finalize(stored);
}

// Null Vectors pass no list, empty ones empty lists; an element that is no
// live wrapper of its class refuses the call before anything is stored.
TEST_F(QmdjniStepRelEdits, TargetColumnsAndMapsFromThreeVectors) {
    makeTables();
    jobject stored = storedStep("ZQJNI new columns");
    tie(stored);
    // A map of the step, which the GUI hands back with the column it fills.
    Map literal;
    ASSERT_EQ(literal.setName("ZQJNI literal"), 0);
    ASSERT_EQ(literal.setTypeOfMap(Map::Literal), 0);
    ASSERT_EQ(literal.setSeqNo(1), 0);
    ASSERT_EQ(literal.setExpression("1"), 0);
    // Stored under another step's name: the call writes it anew under this one's.
    ASSERT_EQ(literal.create("ZQJNI elsewhere", 1), 0);
    relate("BV_TO_Map", literal.getDIRId().toString().toAscii(), idOf(stored));
    jobject step = loadedStep(idOf(stored));
    const std::vector<jobject> maps = elements(Java_kvt_1zq_1qmd_QMDBusinessView_getMapList(jenv, step));
    ASSERT_EQ(maps.size(), 1u);
    jobject table = tableWrapper(*target);
    const auto newColumn = [&](const char* name) {
        jobject c = owner("kvt_zq_qmd/QMDAttribute", &Java_kvt_1zq_1qmd_QMDAttribute_peerInitialize);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setName(jenv, c, jstr(name))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setNativeDataType(jenv, c, jstr("INTEGER"))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDAttribute_setSeqNo(jenv, c, 2)), 0);
        return c;
    };
    jobject column = newColumn("NEWCOL");
    jobject emptyColumn = allocWrapper("kvt_zq_qmd/QMDAttribute");
    jobject emptyId = allocWrapper("kvt_zq_qmd/QMDDIRId");
    jobject emptyMap = allocWrapper("kvt_zq_qmd/QMDMap");
    const struct {
        const char* name;
        jobject target, columns, maps, ids;
        int code;
        bool refused;
        std::vector<std::string> after;
    } cases[] = {
        {"no table", nullptr, vectorOf({}), vectorOf({}), vectorOf({}), qmd::kNullObject, false, {"K"}},
        {"no lists", table, nullptr, nullptr, nullptr, 0, false, {"K"}},
        {"empty lists", table, vectorOf({}), vectorOf({}), vectorOf({}), 0, false, {"K"}},
        {"a column wrapper without a column", table, vectorOf({emptyColumn}), nullptr, nullptr, qmd::kNullObject, true, {"K"}},
        {"a map wrapper without a map", table, vectorOf({column}), vectorOf({emptyMap}), nullptr, qmd::kNullObject, true,
         {"K"}},
        {"a column in place of a map", table, vectorOf({}), vectorOf({column}), nullptr, qmd::kNullObject, true, {"K"}},
        {"an id wrapper without an id", table, vectorOf({}), nullptr, vectorOf({emptyId}), qmd::kNullObject, true, {"K"}},
        {"a step in place of a column", table, vectorOf({step}), nullptr, nullptr, qmd::kNullObject, true, {"K"}},
        {"a column without its map", table, vectorOf({column}), nullptr, vectorOf({}), qmd::kNullObject, false, {"K"}},
        {"a column and its map", table, vectorOf({column}), vectorOf({maps[0]}), vectorOf({}), 0, false,
         {"K", "NEWCOL"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        jobject rc = Java_kvt_1zq_1qmd_QMDBusinessView_createTargetAttrsMaps(jenv, step, c.target, c.columns, c.maps, c.ids);
        EXPECT_EQ(codeOf(rc), c.code) << recordTexts(rc);
        EXPECT_EQ(commentOf(rc) == "invalid native handle", c.refused) << commentOf(rc);
        EXPECT_EQ(columnsOf(*target), c.after);
    }
    Java_kvt_1zq_1qmd_QMDAttribute_peerFinalize(jenv, column);
    finalize(step);
    finalize(stored);
}

TEST_F(QmdjniStepRelEdits, TheFirstCascadeCandidatesAreStaleAfterTheSecondCall) {
    jobject step = storedStep("ZQJNI parent");
    jobject candidate = storedStep("ZQJNI candidate");
    jobject rc = newRc();
    // Nobody logged on: the library's refusal, an empty Vector.
    jobject none = Java_kvt_1zq_1qmd_QMDBusinessView_getAvailableCascade(jenv, step, rc);
    ASSERT_NE(none, nullptr);
    EXPECT_THAT(elements(none), IsEmpty());
    EXPECT_EQ(codeOf(rc), 3834);

    ZQUser user;
    ASSERT_EQ(user.setName("zqjni_gui"), 0);
    ASSERT_EQ(user.setUserid("zqjni_gui"), 0);
    ASSERT_EQ(user.create(1), 0);
    SecurityGroup group;
    ASSERT_EQ(group.setName("ZQJNI updaters"), 0);
    ASSERT_EQ(group.create(1), 0);
    const std::string groupId = group.getDIRId().toString().toAscii();
    relate("User_TO_SecGr_Rel", user.getDIRId().toString().toAscii(), groupId);
    relate("BV_TO_UpdateSG", idOf(candidate), groupId);
    exec("UPDATE " + db().table("businessview").toAscii() + " SET persistentflag = 1 WHERE rztid = '" + idOf(candidate) +
         "'");
    ASSERT_EQ(ZQUser::setLoggedOnUser(&user), 0);

    const std::vector<jobject> first = elements(Java_kvt_1zq_1qmd_QMDBusinessView_getAvailableCascade(jenv, step, rc));
    EXPECT_EQ(codeOf(rc), 0);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(flagsOf(first[0]), 0);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, first[0])), "ZQJNI candidate");
    const std::vector<jobject> second = elements(Java_kvt_1zq_1qmd_QMDBusinessView_getAvailableCascade(jenv, step, rc));
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, first[0])), "") << "freed by the second call";
    EXPECT_FALSE(Java_kvt_1zq_1qmd_QMDBusinessView_isValid(jenv, first[0]));
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, second[0])), "ZQJNI candidate");
    // A candidate handed to an edit of its step, while live, and once stale.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_insertPostCascadeToBV(jenv, step, second[0])), 0);
    jobject stale = Java_kvt_1zq_1qmd_QMDBusinessView_insertPreCascadeToBV(jenv, step, first[0]);
    EXPECT_EQ(commentOf(stale), "invalid native handle");
    ASSERT_EQ(ZQUser::setLoggedOnUser(nullptr), 0);
    finalize(step);
    EXPECT_EQ(text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, second[0])), "") << "freed with the step";
    finalize(candidate);
}

TEST_F(QmdjniStepRelEdits, ChildLinksChangeNothing) {
    jobject a = storedStep("ZQJNI no child");
    jobject b = storedStep("ZQJNI not a child");
    const long long rows = relationRows();
    for (auto edit : {&Java_kvt_1zq_1qmd_QMDBusinessView_insertChildBV, &Java_kvt_1zq_1qmd_QMDBusinessView_removeChildBV}) {
        for (jobject child : {b, static_cast<jobject>(nullptr)}) {
            jobject rc = edit(jenv, a, child);
            EXPECT_EQ(codeOf(rc), 0);
            EXPECT_EQ(flagsOf(rc), 1);
        }
    }
    EXPECT_EQ(relationRows(), rows);
    EXPECT_EQ(Java_kvt_1zq_1qmd_QMDBusinessView_getChildBVList(jenv, a), nullptr);
    finalize(a);
    finalize(b);
}

}  // namespace
