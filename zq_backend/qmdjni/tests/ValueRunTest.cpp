// The value classes as the GUI uses them, from a java launcher's program of
// its own (java/QmdjniValueRun.java) on the test's control database: a time
// stamp past 2027 with its ODBC fields, a conversion and its row, the
// enumeration table stored and a search attribute created, committed.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "dirtesting.h"
#include "programrun.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class QmdjniStampNativesFromJava : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    const zqtest::ScratchFolder folder{"qmdjnivaluerun"};
};

TEST_F(QmdjniStampNativesFromJava, AJavaProgramUsesTheValueClassesAndCommits) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramEnd end =
        zqtest::ProgramRun(folder, "run").run(javaProgram("QmdjniValueRun", {}), javaVariables());
    EXPECT_EQ(end.status, 0) << end.err;
    EXPECT_THAT(end.out, HasSubstr("logon=0"));
    EXPECT_THAT(end.out, HasSubstr("stamp=2030-06-07-08.09.10.000000 set=000 odbc=2030/6/7 back=2030/6/7 8:9:10 "
                                   "calendar=2030"));
    EXPECT_THAT(end.out, HasSubstr("native=LONG VARCHAR precision=5 code=0"));
    EXPECT_THAT(end.out, HasSubstr("store=0 unknown=-1 missing=[]"));
    EXPECT_THAT(end.out, HasSubstr("create=0"));
    EXPECT_THAT(end.out, HasSubstr("commit=0"));
    EXPECT_THAT(end.out + end.err, Not(HasSubstr("WARNING in native method")));
    ASSERT_EQ(db().connection().commit(), 0);
    EXPECT_GT(db().number("SELECT COUNT(*) FROM " + db().table("enumTable")), 0);
    EXPECT_EQ(db().number("SELECT COUNT(*) FROM " + db().table("FindAttrKVT") + " WHERE qmdClass = 'View'"), 1);
}

}  // namespace
