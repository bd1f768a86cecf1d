// QmdjniFinalizerStress: java/QmdjniFinalizerStress.java under the java
// launcher on the test's control database: 8 threads make, use and drop
// wrappers (owning, borrowed, Vector elements) while 2 collect, and at the
// end every object counter of the metadata library and the binding's live
// handles are back where they started, with a clean -Xcheck:jni log.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "dirtesting.h"
#include "programrun.h"

namespace {

using testing::HasSubstr;
using testing::Not;

class QmdjniFinalizerStress : public qmdjnitest::DirFixture<qmdjnitest::JvmControlDbTest> {
protected:
    const zqtest::ScratchFolder folder{"qmdjnistress"};
};

TEST_F(QmdjniFinalizerStress, EveryCounterIsBackOnceTheMachineHasCollectedWhatEightThreadsDropped) {
    ASSERT_EQ(db().connection().commit(), 0);
    const zqtest::ProgramEnd end =
        // Eight threads and the collector on a loaded machine with the
        // PostgreSQL store may take minutes: the end is awaited for four.
        zqtest::ProgramRun(folder, "stress", std::chrono::minutes(4))
            .run(javaProgram("QmdjniFinalizerStress", {"150"}), javaVariables());
    const std::string output = end.out + end.err;
    EXPECT_EQ(end.status, 0) << output;
    EXPECT_THAT(end.out, HasSubstr("logon=0"));
    EXPECT_THAT(end.out, HasSubstr("stored=0,0,0 commit=0"));
    EXPECT_THAT(end.out, HasSubstr("counters=back handles="));
    EXPECT_THAT(end.out, Not(HasSubstr("failed")));
    EXPECT_THAT(end.out, HasSubstr("logoff=0"));
    EXPECT_THAT(output, Not(HasSubstr("WARNING in native method")));
    EXPECT_THAT(output, Not(HasSubstr("FATAL ERROR")));
    // The handles back to their number before the threads: the line ends "n/n".
    const std::size_t at = end.out.find("handles=");
    ASSERT_NE(at, std::string::npos);
    const std::string counts = end.out.substr(at + 8, end.out.find_first_of(" \n", at + 8) - at - 8);
    const std::size_t slash = counts.find('/');
    ASSERT_NE(slash, std::string::npos) << counts;
    EXPECT_EQ(counts.substr(0, slash), counts.substr(slash + 1)) << end.out;
}

}  // namespace
