// Stored statuses outside Development, Test and Production: a step's status
// text that is none of them, a table's highest status stored as 0 or 4. They
// are reported with 3123 where they would be used, never cast into the
// enumeration.
#include "steptesting.h"

using namespace steptest;

namespace {

// Values are put straight into the stored rows and then read through fresh or reloaded objects, so
// that the tests reach statuses outside the enumeration.
class ReliabilityMendsTwoStatus : public StepDatabase {
protected:
    static std::string idOf(const DIRBase& object) { return object.getDIRId().getValue(); }
    // The value goes into the statement as it stands, so a text must bring its own quotes, as
    // 'Retired' does, while a number such as 4 comes bare.
    void setStored(const char* table, const char* column, const std::string& value, const DIRBase& object) {
        exec("UPDATE " + text(db.table(table)) + " SET " + column + " = " + value + " WHERE rztid = '" +
             idOf(object) + "'");
    }
};

TEST_F(ReliabilityMendsTwoStatus, AStepWhoseStatusIsNoneOfTheThreeIsNotCopied) {
    const auto orig = step("orig", BusinessView::Test);
    setStored("businessview", "status", "'Retired'", *orig);
    BusinessView read;
    DIRId id = orig->getDIRId();
    // Reading the step succeeds in spite of its status. The error comes only when a copy needs the
    // status as one of the three states.
    ASSERT_EQ(read.retrieveId(id), 0);
    BusinessView copy;
    const ZQRC rc = copy.copy(&read);
    EXPECT_EQ(rc, qmd::kUnknownStatus);
    EXPECT_EQ(text(rc.token(1)), "orig");
    EXPECT_EQ(copy.deepCopyNoTargetKeepMaps(&read, "copy"), qmd::kUnknownStatus);

    // The same two objects are used again with a valid status. The copy now succeeds, so the
    // refusal hung on the status alone and left nothing behind that blocks a later copy.
    setStored("businessview", "status", "'Production'", *orig);
    ASSERT_EQ(read.retrieveId(id), 0);
    ASSERT_EQ(copy.copy(&read), 0);
    EXPECT_TRUE(copy.isInProduction());
}

TEST_F(ReliabilityMendsTwoStatus, ATablesHighestStatusOutsideTheStatesIsReported) {
    const auto wh = warehouse("WH", "DWH", "host");
    const auto tbl = table(*wh, "S.T");
    const struct {
        const char* stored;
        BusinessView::statusEnum status;
        int code;
    } cases[] = {{"0", BusinessView::Development, qmd::kUnknownStatus},
                 {"4", BusinessView::Development, qmd::kUnknownStatus},
                 {"-1", BusinessView::Development, qmd::kUnknownStatus},
                 {"3", BusinessView::Production, 0},
                 {"2", BusinessView::Test, 0}};
    // Both sides of the range are tried: 0, 4 and -1 give Development together with
    // kUnknownStatus, so a caller must look at the code to tell this from a real Development. 2
    // and 3 come back as Test and Production with code 0.
    for (const auto& c : cases) {
        setStored("dataresource", "highestStatus", c.stored, *tbl);
        DataResource read;
        DIRId id = tbl->getDIRId();
        ASSERT_EQ(read.retrieveId(id), 0) << c.stored;
        ZQRC rc;
        EXPECT_EQ(read.getHighestStatus(rc), c.status) << c.stored;
        EXPECT_EQ(rc, c.code) << c.stored;
    }
}

}  // namespace
