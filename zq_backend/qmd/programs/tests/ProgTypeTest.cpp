// Program types: the record's limits and defaults, create and update, the
// retrieves and the list of all types.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ProgType.h"
#include "progtesting.h"
#include "qmdfailure.h"

namespace {

using progtest::text;

class ProgTypeStore : public progtest::ProgramDatabase {
protected:
    void makeType(ProgType& t, const char* name, const char* shown, std::int32_t number) {
        ASSERT_EQ(t.setName(name), 0);
        ASSERT_EQ(t.setProgramType(shown), 0);
        ASSERT_EQ(t.setProgNum(number), 0);
        ASSERT_EQ(t.create(1), 0);
    }
};

TEST_F(ProgTypeStore, TextsOfAtMost100CharactersAndTheDefaults) {
    ProgType t;
    EXPECT_EQ(t.getProgramType(), ZQSTRING(" "));
    EXPECT_EQ(t.getProgNum(), 0);
    EXPECT_EQ(t.getDelimiter(), ZQSTRING(","));
    EXPECT_EQ(t.update(), qmd::kNotStored);
    const ZQSTRING hundred(std::string(100, 'd'));
    ASSERT_EQ(t.setProgramType(hundred), 0);
    ASSERT_EQ(t.setDelimiter(hundred), 0);
    const ZQRC rc = t.setDelimiter(ZQSTRING(std::string(101, 'd')));
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_EQ(rc.token(0), ZQSTRING("delimiter"));
    EXPECT_EQ(t.setProgramType(ZQSTRING(std::string(101, 'd'))), qmd::kTooLong);
    EXPECT_EQ(t.getDelimiter(), hundred);
    EXPECT_EQ(t.getProgramType(), hundred);
    ASSERT_EQ(t.setDelimiter(""), 0);
    ASSERT_EQ(t.setProgNum(-3), 0);
    EXPECT_EQ(t.getProgNum(), -3);
}

TEST_F(ProgTypeStore, StoredTypesAreFoundByIdTextAndNumber) {
    ProgType exe, proc;
    makeType(exe, "exe", "Executable", PROG_EXE);
    makeType(proc, "proc", "Stored procedure", 4);
    ASSERT_EQ(proc.setDelimiter(" "), 0);
    ASSERT_EQ(proc.update(), 0);

    ProgType found;
    ASSERT_EQ(found.retrieveProgramNum(4), 0);
    EXPECT_EQ(found.getName(), ZQSTRING("proc"));
    EXPECT_EQ(found.getDelimiter(), ZQSTRING(" "));
    ASSERT_EQ(found.retrieveProgramType("Executable"), 0);
    EXPECT_EQ(found.getProgNum(), PROG_EXE);
    EXPECT_EQ(found.retrieveProgramType("executable"), qmd::kNotFound);
    EXPECT_EQ(found.isValid(), 0);
    EXPECT_EQ(found.getName(), ZQSTRING("exe"));  // the fields stay
    EXPECT_EQ(found.retrieveProgramNum(99), qmd::kNotFound);
    EXPECT_EQ(found.update(), qmd::kNotStored);

    DIRId id = proc.getDIRId();
    ZQRC rc;
    std::unique_ptr<DIRBase> loaded(DIRBase::retrieveIdBase(id, DIRBase::ProgTypeType, rc));
    ASSERT_EQ(rc, 0);
    auto* byKind = dynamic_cast<ProgType*>(loaded.get());
    ASSERT_NE(byKind, nullptr);
    EXPECT_EQ(byKind->getProgramType(), ZQSTRING("Stored procedure"));
}

TEST_F(ProgTypeStore, ADuplicateOrFailedInsertLeavesTheTypeNotStored) {
    ProgType first;
    makeType(first, "exe", "Executable", PROG_EXE);
    ProgType clash;
    DIRId taken = first.getDIRId();
    ASSERT_EQ(clash.retrieveId(taken), 0);
    EXPECT_EQ(clash.create(0), qmd::kDuplicateName);
    EXPECT_EQ(clash.isValid(), 1);  // as it was

    ASSERT_EQ(db.exec("DROP TABLE " + db.table("progtype")), 0);
    ProgType failed;
    ASSERT_EQ(failed.setName("cmd"), 0);
    EXPECT_NE(failed.create(1), 0);
    EXPECT_EQ(failed.isValid(), 0);
}

TEST_F(ProgTypeStore, TheListWalksEveryTypeOnce) {
    ProgType t;
    EXPECT_EQ(t.listFirst(), qmd::kNotFound);
    EXPECT_EQ(t.listNext(), qmd::kNoListing);
    ProgType a, b;
    makeType(a, "a", "A", 1);
    makeType(b, "b", "B", 2);
    std::vector<std::string> names;
    ZQRC rc = t.listFirst();
    for (; rc == 0; rc = t.listNext()) names.push_back(text(t.getName()));
    EXPECT_EQ(rc, qmd::kNotFound);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(t.listNext(), qmd::kNoListing);
}

}  // namespace
