// The catalogue driver's own programs: the twenty-six definitions written
// in the table's order with their values, parameters and links, a second
// run that changes nothing, and the ends of a run (a missing type, a
// refused create, a stored display name).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cataloguetesting.h"
#include "drivertesting.h"
#include "golden.h"
#include "qmdfailure.h"

namespace {

using progtest::text;
using F = qmd::DriverFamily;
using Rows = std::vector<std::string>;

class DriverPrograms : public drivertest::DriverCatalogue {
protected:
    Rows everything() {
        return cattest::storedRows(db, {"progfunc2", "progparm", "relationship", "udpgroup"});
    }
    long long stored(int n) {
        return count("progfunc2", "WHERE name = '" + text(nameOf(n)) + "'");
    }
};

TEST_F(DriverPrograms, AnEmptyCatalogueGetsTheTwentySixInTableOrder) {
    ASSERT_EQ(writeAll(), 0);
    EXPECT_EQ(definitions(), golden::lines("driverprograms.txt"));
}

TEST_F(DriverPrograms, ASecondRunCreatesNothingAndChangesNoRow) {
    ASSERT_EQ(writeAll(), 0);
    const Rows first = everything();
    ASSERT_EQ(writeAll(), 0);
    EXPECT_EQ(everything(), first);
    EXPECT_EQ(count("progfunc2"), 26);
}

// Without a stored default agent site no program gets a site link.
TEST_F(DriverPrograms, AnAgentSiteNeverReadLinksNoProgram) {
    AgentSite none;
    run.site = &none;
    ASSERT_EQ(writeAll(), 0);
    EXPECT_EQ(links("UDP_TO_AgentSite"), 0);
    EXPECT_EQ(count("progfunc2"), 26);
}

TEST_F(DriverPrograms, TheTransformersAreNamedAfterThePrefix) {
    run.prefix = "ABC";
    ASSERT_EQ(write(F::Transformers), 0);
    ProgFunc period;
    ASSERT_EQ(period.retrieveByProgramName("ABC.PERIODTABLE"), 0);
    EXPECT_EQ(period.getName(), nameOf(14));
    EXPECT_EQ(count("progfunc2", "WHERE programName LIKE 'ABC.%'"), 13);
    EXPECT_EQ(text(qmd::programNameOf(row(3), "ABC")), "SYSPROC.MEDRAXUL");
}

// A lower-case prefix names the transformers upper-cased, as the release-8
// migration looks them up ("CLEAN" among them).
TEST_F(DriverPrograms, ALowerCasePrefixNamesTheTransformersUpperCased) {
    run.prefix = "abc";
    ASSERT_EQ(write(F::Transformers), 0);
    ProgFunc period;
    EXPECT_EQ(period.retrieveByProgramName("ABC.PERIODTABLE"), 0);
    EXPECT_EQ(count("progfunc2", "WHERE programName = 'abc.PERIODTABLE'"), 0);
}

// A type missing ends its family before the first program of that type;
// the programs of the family written before it stay.
TEST_F(DriverPrograms, AMissingProgramTypeEndsTheFamilyWith3142) {
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("progtype") + " WHERE progNum IN (9, 11)"), 0);
    EXPECT_EQ(write(F::SapExtract), 0);
    EXPECT_EQ(write(F::WebTraffic), qmd::kNotFound);
    EXPECT_EQ(write(F::DatabaseScripts), qmd::kNotFound);
    EXPECT_EQ(stored(1), 1);
    EXPECT_EQ(stored(2), 0);
    EXPECT_EQ(stored(9), 1);
    EXPECT_EQ(stored(10), 0);
}

// A definition of the display name of a duplicate-ignored row is left as
// it is, and the family goes on.
TEST_F(DriverPrograms, AStoredDuplicateIgnoredProgramIsLeftAsItIs) {
    auto sap = earlier({.name = text(nameOf(1)), .orders = {1}});
    const Rows before = everything();
    ASSERT_EQ(write(F::SapExtract), 0);
    EXPECT_EQ(everything(), before);
    ASSERT_EQ(write(F::WebTraffic), 0);
    EXPECT_EQ(stored(2), 1);
}

// Another refusal of a create ends the family there: the next host
// utility is not written.
TEST_F(DriverPrograms, ARefusedCreateEndsTheFamily) {
    ASSERT_EQ(db.refuseInserts("progfunc2", "name", text(nameOf(5)).c_str()), 0);
    const ZQRC rc = write(F::HostUtilities);
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(stored(4), 1);
    EXPECT_EQ(stored(5), 0);
    EXPECT_EQ(stored(6), 0);
}

}  // namespace
