// The list natives of kvt_zq_qmd.QMDBusinessView in the real virtual machine
// beside a control database: the receiver as the cursor over the steps, the
// end of a list and a next with no open list, the find query's criteria
// Vector, and null arguments passed on or refused.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>

#include "businessviewtesting.h"
#include "kvt_zq_com_ZQRC.h"
#include "kvt_zq_qmd_QMDBusinessView.h"
#include "kvt_zq_qmd_QMDDIRBase.h"
#include "kvt_zq_qmd_QMDSearchCriteria.h"
#include "qmdfailure.h"

namespace {

using Native = jobject (*)(JNIEnv*, jobject);

class QmdjniStepQueries : public qmdjnitest::StepNativesTest {
protected:
    std::string nameOf(jobject step) { return text(Java_kvt_1zq_1qmd_QMDDIRBase_getName(jenv, step)); }
    jobject criterion(const char* attribute, const char* value) {
        jobject c = owner("kvt_zq_qmd/QMDSearchCriteria", &Java_kvt_1zq_1qmd_QMDSearchCriteria_peerInitialize);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setAttributeName(jenv, c, jstr(attribute))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setOperatorExp(jenv, c, jstr("="))), 0);
        EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDSearchCriteria_setComparisionValue(jenv, c, jstr(value))), 0);
        return c;
    }
    int find(jobject step, jobject criteria, jboolean andSeparator, jboolean caseSensitive,
             std::string* comment = nullptr) {
        jobject rc =
            Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByFind(jenv, step, criteria, andSeparator, caseSensitive);
        if (comment) *comment = commentOf(rc);
        return codeOf(rc);
    }
};

TEST_F(QmdjniStepQueries, AnEmptyControlDatabaseListsNothing) {
    jobject cursor = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listFirst(jenv, cursor)), qmd::kNotFound);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listNext(jenv, cursor)), qmd::kNoListing)
        << "the end closed the list";
    finalize(cursor);
}

TEST_F(QmdjniStepQueries, TheCursorWalksEveryStepOnce) {
    std::vector<jobject> made;
    for (const char* name : {"ZQJNI one", "ZQJNI two", "ZQJNI three"}) made.push_back(storedStep(name));
    jobject cursor = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listNext(jenv, cursor)), qmd::kNoListing)
        << "no list opened yet";
    std::vector<int> codes{resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listFirst(jenv, cursor))};
    std::set<std::string> seen{nameOf(cursor)};
    for (int i = 0; i < 3; ++i) {
        codes.push_back(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listNext(jenv, cursor)));
        if (codes.back() == 0) seen.insert(nameOf(cursor));
    }
    EXPECT_THAT(codes, testing::ElementsAre(0, 0, 0, qmd::kNotFound));
    EXPECT_THAT(seen, testing::UnorderedElementsAre("ZQJNI one", "ZQJNI two", "ZQJNI three"));
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listNext(jenv, cursor)), qmd::kNoListing);
    // A new listFirst on the same object starts over.
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listFirst(jenv, cursor)), 0);
    for (jobject o : made) finalize(o);
    finalize(cursor);
}

// The object arguments: a stored table finds its step; null is the
// library's to answer (a null pointer passed on), but a DIRId is required.
TEST_F(QmdjniStepQueries, TableArgumentsReachTheQueries) {
    makeTables();
    jobject step = storedStep("ZQJNI tied");
    tie(step);
    jobject cursor = newStep();
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByTargetDR(jenv, cursor, tableWrapper(*target))),
              0);
    EXPECT_EQ(nameOf(cursor), "ZQJNI tied");
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listNext(jenv, cursor)), qmd::kNotFound);
    EXPECT_EQ(resultCode(Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByTargetDR(jenv, cursor, tableWrapper(*source))),
              qmd::kNotFound);

    jobject nullTable = Java_kvt_1zq_1qmd_QMDBusinessView_listFirstDRRead(jenv, cursor, nullptr);
    EXPECT_NE(commentOf(nullTable), "invalid native handle") << "the library answers a null table";
    EXPECT_EQ(codeOf(nullTable), qmd::kNoDefinitionToList);
    jobject nullId = Java_kvt_1zq_1qmd_QMDBusinessView_listFirstByProcess(jenv, cursor, nullptr);
    EXPECT_EQ(commentOf(nullId), "invalid native handle");
    EXPECT_EQ(codeOf(nullId), qmd::kNullObject);
    finalize(cursor);
    finalize(step);
}

TEST_F(QmdjniStepQueries, FindTakesNullEmptyAndFilledCriteria) {
    jobject cursor = newStep();
    jobject a = criterion("Name", "'ZQJNI one'");
    jobject b = criterion("Name", "'ZQJNI two'");
    const struct {
        const char* what;
        jobject criteria;
        jboolean andSeparator, caseSensitive;
    } cases[] = {{"null", nullptr, JNI_TRUE, JNI_FALSE},
                 {"empty", vectorOf({}), JNI_TRUE, JNI_FALSE},
                 {"two", vectorOf({a, b}), JNI_TRUE, JNI_FALSE},
                 {"two, or", vectorOf({a, b}), JNI_FALSE, JNI_TRUE}};
    for (const auto& c : cases) {
        std::string comment;
        EXPECT_EQ(find(cursor, c.criteria, c.andSeparator, c.caseSensitive, &comment), 0) << c.what;
        EXPECT_NE(comment, "invalid native handle") << c.what;
    }
    for (jobject c : {a, b}) Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(jenv, c);
    finalize(cursor);
}

// Elements that are no live criteria refuse the call: one without an
// object, one freed, one of another class.
TEST_F(QmdjniStepQueries, FindRefusesForeignCriteria) {
    jobject cursor = newStep();
    jobject live = criterion("Name", "'x'");
    jobject freed = criterion("Name", "'y'");
    Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(jenv, freed);
    jobject other = newStep();
    for (jobject bad : {allocWrapper("kvt_zq_qmd/QMDSearchCriteria"), freed, other, jobject{nullptr}}) {
        std::string comment;
        EXPECT_EQ(find(cursor, vectorOf({live, bad}), JNI_TRUE, JNI_FALSE, &comment), qmd::kNullObject);
        EXPECT_EQ(comment, "invalid native handle");
    }
    Java_kvt_1zq_1qmd_QMDSearchCriteria_peerFinalize(jenv, live);
    finalize(other);
    finalize(cursor);
}

}  // namespace
