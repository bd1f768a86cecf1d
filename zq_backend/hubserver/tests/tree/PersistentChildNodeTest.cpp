// The persistent child: completed and clean from the start, never run, and
// asked only whether its data is current for the tree job's run.
#include <gtest/gtest.h>

#include "dependencytesting.h"
#include "loggerstandin.h"
#include "servercodes.h"

namespace {

using nodetest::NodeDatabase;

class PersistentChildNode : public NodeDatabase {};

TEST_F(PersistentChildNode, IsNeverRunAndAnswersEveryOperationWithSuccess) {
    auto& p = tree->add<ZQPersistentChildDependency>(&stored("P"));
    EXPECT_FALSE(p.isPopulating());
    EXPECT_TRUE(p.isCompleted());
    EXPECT_TRUE(p.isClean());
    EXPECT_EQ(p.Populate(queue), 0);
    EXPECT_EQ(p.Cancel(queue), 0);
    EXPECT_EQ(p.CleanUp(queue, nullptr), 0);
    EXPECT_EQ(p.HandleCompletion(u"P", ZQRC(7180), queue), 0);
    EXPECT_EQ(p.HandlePurgeReply(u"P"), 0);
    EXPECT_EQ(p.UpdateParentEdition(5), 0);
    EXPECT_EQ(p.returnCode, 0) << "the code passed is dropped";
    EXPECT_TRUE(p.isCompleted());
    EXPECT_TRUE(kernel->requests().empty());
    EXPECT_EQ(editions(), 0) << "nothing is written for it";
}

// The edition table decides: the table must have been completed by another
// step, and no edition of another step may be populating it.
TEST_F(PersistentChildNode, IsCurrentAsksTheEditionTableAndTracesThePath) {
    BusinessView& step = stored("P");
    auto table = targetOf(step);
    BusinessView& other = stored("OTHER");
    ASSERT_EQ(other.setTargetResource(table.get()), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    auto& p = tree->add<ZQPersistentChildDependency>(&step);
    (void)stored("A");
    EXPECT_EQ(p.isCurrent(u"A", 0).GetCode(), srvcode::kTableNeverCompleted) << "no other step has written it";
    servertest::storeEdition(&other, {.status = ZQBusinessEdition::kSuccessful, .completedIn = -60}, table.get());
    EXPECT_EQ(p.isCurrent(u"A", 0), 0) << "another step has completed it";
    servertest::storeEdition(&other, {.status = ZQBusinessEdition::kPopulating}, table.get());
    const auto lines = traced(4, [&] { EXPECT_EQ(p.isCurrent(u"", 0).GetCode(), srvcode::kEditionPopulating); });
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kernel: ts=<ts>: tid=<tid>..->P"), lines.end());
    EXPECT_NE(std::find(lines.begin(), lines.end(), "Kernel: ts=<ts>: tid=<tid>\tisCurrent RC = 7903"), lines.end());
}

}  // namespace
