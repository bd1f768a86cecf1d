// What every creator of a program group does alike: without program type 2
// it writes nothing, and a second run over its own catalogue, with a step
// program instance made from one of its programs, creates nothing and
// changes no parameter. The cases are named after the creators' suites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "databaseutilityprograms.h"
#include "fileprograms.h"
#include "grouptesting.h"
#include "metadataprograms.h"
#include "olapprograms.h"
#include "qmdfailure.h"
#include "quillmarshprograms.h"

namespace {

struct Creator {
    const char* suite;
    ZQRC (*create)(AgentSite*, UDPGrouping*);
    gType group;
    long long definitions;
    const char* withInstance;  // the program name of a definition given an instance
};

class GroupCreators : public grouptest::GroupCatalogue,
                      public testing::WithParamInterface<Creator> {
protected:
    ZQRC run() { return GetParam().create(runSite(), groupOf(GetParam().group)); }
    long long definitionCount() { return count("progfunc2", "WHERE uniqueKey = 'ProgFunc'"); }
};

TEST_P(GroupCreators, WithoutProgramType2NothingIsWritten) {
    ASSERT_EQ(db.exec("DELETE FROM " + db.table("progtype") + " WHERE progNum = 2"), 0);
    EXPECT_EQ(run(), qmd::kNotFound);
    EXPECT_EQ(count("progfunc2"), 0);
    EXPECT_EQ(count("progparm", "WHERE ZQProgKey = 0"), 0);
}

TEST_P(GroupCreators, ASecondRunCreatesNothingAndChangesNoParameter) {
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(definitionCount(), GetParam().definitions);
    instanceOf(*programNamed(GetParam().withInstance), "STEPSECOND");
    const std::vector<std::string> first = catalogue();
    ASSERT_EQ(run(), 0);
    EXPECT_EQ(catalogue(), first);
}

INSTANTIATE_TEST_SUITE_P(
    Creators, GroupCreators,
    testing::Values(
        Creator{"DatabaseUtilityPrograms", createKVTProgGroupZQPS, KVT_OLD_KVTPROGRAMS, 6,
                "zqpexpt1"},
        Creator{"OlapPrograms", createEssBaseZQPS, ESS_BAS_GROUP, 8, "essdata1"},
        Creator{"MetadataPrograms", createMetaGroupZQPS, PUBLISHING_GROUP, 4, "BXWNXOLN"},
        Creator{"FilePrograms", createFileGroupZQPS, FILE_GROUP, 5, "zqprcpy"},
        Creator{"QuillmarshPrograms", createQuillmoorZQPS, QUILLMARSH_GROUP, 2, "qxsqlexpt"}),
    [](const testing::TestParamInfo<Creator>& info) { return std::string(info.param.suite); });

}  // namespace
