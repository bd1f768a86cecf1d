// The system parameter keywords as createZQKeyProgParmsZQPs writes them into
// a control database, compared with the golden list of the keyword table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "ProgParm.h"
#include "QmdDatabase.h"
#include "catalogue.h"
#include "golden.h"
#include "parmlisttesting.h"
#include "qmdfailure.h"
#include "systemkeywords.h"

namespace {

using Rows = std::vector<std::string>;

class SystemKeywords : public testing::Test {
protected:
    void SetUp() override { unsetenv("ZQ_MSG_DIR"); }  // the shipped catalogue

    ZQSTRING parms() const { return db.table("progparm"); }
    long long count(const std::string& where) {
        return db.number("SELECT count(*) FROM " + parms() + " WHERE " + ZQSTRING(where));
    }
    // The keyword rows as "order|name|data|type|flag|conditions", by order and data.
    Rows keywordRows() {
        auto rows = zqtest::queryRows(db.connection(),
                                      "SELECT orderNo, name, parmDataLong, parmDataType, ZQProgKey,"
                                      " notifyCondition FROM " + parms() + " WHERE ZQProgKey = 1");
        // Sorted here: the back ends collate "&" and "." differently.
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
            return std::make_pair(std::stoi(a[0]), a[2]) < std::make_pair(std::stoi(b[0]), b[2]);
        });
        Rows out;
        for (const auto& r : rows)
            out.push_back(r[0] + "|" + r[1] + "|" + r[2] + "|" + r[3] + "|" + r[4] + "|" + r[5]);
        return out;
    }
    std::set<std::string> ids() {
        std::set<std::string> out;
        for (const auto& r : zqtest::queryRows(db.connection(), "SELECT rztid FROM " + parms()))
            out.insert(r[0]);
        return out;
    }

    qmdtest::QmdDatabase db{qmdtest::QmdDatabase::Schema::Complete};
};

TEST_F(SystemKeywords, AnEmptyTableGetsAllSixtyThreeRows) {
    ASSERT_EQ(count("1 = 1"), 0);
    ASSERT_EQ(createZQKeyProgParmsZQPs(), 0);
    EXPECT_EQ(keywordRows(), golden::lines("keywords.txt"));
    EXPECT_EQ(count("short_description <> ''"), 0);
    EXPECT_EQ(count("parmDataLong = '&NP'"), 1);
    EXPECT_EQ(count("parmDataLong LIKE '&PARENT.%'"), 31);
}

TEST_F(SystemKeywords, ACurrentSetIsLeftAlone) {
    ASSERT_EQ(createZQKeyProgParmsZQPs(), 0);
    const std::set<std::string> before = ids();
    ASSERT_EQ(createZQKeyProgParmsZQPs(), 0);
    EXPECT_EQ(ids(), before);
}

// A set whose "&TARGETS" row has another order number is replaced whole:
// every keyword row goes, the 63 rows come anew; other parameters stay.
TEST_F(SystemKeywords, ASetThatIsNotCurrentIsReplacedWhole) {
    ASSERT_EQ(createZQKeyProgParmsZQPs(), 0);
    ASSERT_EQ(db.exec("UPDATE " + parms() + " SET orderNo = 16 WHERE parmDataLong = '&TARGETS'"), 0);
    ProgParm stray, ordinary;
    ASSERT_EQ(stray.setParmData("&OLDKEY"), 0);
    ASSERT_EQ(stray.setZQProgKey(true), 0);
    ASSERT_EQ(stray.create(true), 0);
    ASSERT_EQ(ordinary.setParmData("&TARGETS"), 0);
    ASSERT_EQ(ordinary.create(true), 0);
    const std::set<std::string> before = ids();

    ASSERT_EQ(createZQKeyProgParmsZQPs(), 0);
    EXPECT_EQ(keywordRows(), golden::lines("keywords.txt"));
    const std::set<std::string> after = ids();
    std::vector<std::string> kept;
    std::set_intersection(before.begin(), before.end(), after.begin(), after.end(),
                          std::back_inserter(kept));
    EXPECT_EQ(kept, std::vector<std::string>{cattest::text(ordinary.getDIRId().toString())});
}

// A keyword name over 80 bytes stops the run at keyword 10: the rows of
// keywords 1 to 9 stay; the next run, finding no current set, writes it whole.
TEST_F(SystemKeywords, AFailedRunIsRewrittenByTheNext) {
    {
        std::ifstream shipped(kvt::catalogueFolder() + "/kvttklt.msg");
        const std::string texts{std::istreambuf_iterator<char>(shipped), {}};
        const cattest::TestCatalogue catalogue(texts + "\n45042 " + std::string(81, 's') + "\n");
        EXPECT_EQ(createZQKeyProgParmsZQPs(), qmd::kTooLong);
    }
    EXPECT_EQ(count("ZQProgKey = 1"), 18);
    EXPECT_EQ(count("orderNo > 9"), 0);
    ASSERT_EQ(createZQKeyProgParmsZQPs(), 0);
    EXPECT_EQ(keywordRows(), golden::lines("keywords.txt"));
}

}  // namespace
