// The steps offered as cascades of a step: a fetch that fails ends the list
// with that failure, not with the success of a shorter list.
#include "listtesting.h"

using namespace steptest;

namespace {

class MetadataMendsCascadeCandidates : public StepListDatabase {
protected:
    void SetUp() override {
        StepListDatabase::SetUp();
        group = securityGroup("updaters");
        member(logOn(), *group);
        self = step("self");
        updatedBy(*self, *group);
    }
    std::unique_ptr<SecurityGroup> group;
    std::unique_ptr<BusinessView> self;
};

TEST_F(MetadataMendsCascadeCandidates, AFailedFetchIsTheListsFailure) {
    auto failing = step("failing");
    updatedBy(*failing, *group);
    const std::string steps = text(db.table("businessview"));
    exec("UPDATE " + steps + " SET persistentFlag = 1");
    // The step table becomes a view over its rows that fails on the row of
    // that step: a value out of range, computed from the row so that it is
    // reached only when the row is (a view in an attached SQLite file names
    // the tables of its own file).
    const bool sqlite = db.database().backend() == zqtest::Backend::SQLite;
    exec("ALTER TABLE " + steps + " RENAME TO steprows");
    exec("CREATE VIEW " + steps + " AS SELECT * FROM " + (sqlite ? "steprows" : text(db.table("steprows"))) +
         " WHERE CASE WHEN rztid = '" + idOf(*failing) +
         "' THEN abs(-9223372036854775807 - (length(rztid) - 9)) ELSE 1 END <> 0");
    ZQRC rc;
    ZQLIST<BusinessView*>* list = self->getAvailableCascade(rc);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc, qmd::kNotFound);
    EXPECT_EQ(list->entries(), 0u);
}

}  // namespace
