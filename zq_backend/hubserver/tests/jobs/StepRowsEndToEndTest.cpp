// Rows through a step end to end: hubserver and hublogger as real processes
// on the test's control database, our test agent started by the hub, the
// step WIDE moving a table of every column type the sample warehouse uses
// (INTEGER, SMALLINT, DECIMAL(11,2), VARCHAR, DATE, TIME; NULLs, quotes,
// commas and accented letters among the values) between scratch databases
// of the back end under test. A POPULATE_BV of WIDE must move exactly the
// source's rows and count exactly their rows and bytes, and the
// work-in-progress messages of its edition must carry the rows moved.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "commandcodes.h"
#include "editionjobtesting.h"
#include "wipqueue.h"

namespace {

using E = ZQBusinessEdition;

class StepRowsExact : public jobtest::WideStepDatabase {};

TEST_F(StepRowsExact, AStepOfEveryColumnTypeMovesExactlyTheSourcesRowsAndCountsTheirBytes) {
    constexpr long kRows = 100003;  // not a multiple of a block or a commit
    ASSERT_NO_FATAL_FAILURE(wideStep(kRows, 1000));
    ASSERT_NO_FATAL_FAILURE(startServer());
    const int e = populate();
    ASSERT_GT(e, 0);
    const std::string edition = "EDNO = " + std::to_string(e);
    EXPECT_EQ(scratch.number("SELECT COUNT(*) FROM " + scratch.target("WIDE_T") + " WHERE " + edition), kRows);
    EXPECT_EQ(scratch.number("SELECT COUNT(DISTINCT ID) FROM " + scratch.target("WIDE_T") + " WHERE " + edition),
              kRows);
    EXPECT_EQ(missing(scratch.source("WIDE"), "1 = 1", scratch.target("WIDE_T"), edition), 0) << "lost or changed";
    EXPECT_EQ(missing(scratch.target("WIDE_T"), edition, scratch.source("WIDE"), "1 = 1"), 0) << "made up";
    EXPECT_EQ(requests(AGENT_FETCH_AND_INSERT).size(), 1u) << "the rows went through the agent's row mover";
    EXPECT_EQ(statistics("TotalRowCountB"), kRows);
    EXPECT_EQ(statistics("TotalByteCountB"), sourceBytes());
}

class WipRowCount : public jobtest::WideStepDatabase {
protected:
    WipQueue wip;
};

TEST_F(WipRowCount, TheProgressMessagesOfAPopulationRiseToItsFinalCount) {
    constexpr long kRows = 5003;
    ASSERT_NO_FATAL_FAILURE(wideStep(kRows, 500));
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_EQ(hub->client().send(REGISTER_CLIENT, false, [&](ZQKernelMessage& m) { m.SetOriginQueuePort(wip.port()); }),
              0);
    const int e = populate();
    ASSERT_GT(e, 0);
    std::vector<int> statuses;
    std::vector<long> rows, bytes;
    for (const ZQWipMessage& m : wip.drain()) {
        if (static_cast<int>(m.GetBENumber()) != e) continue;
        statuses.push_back(m.BEStatus);
        rows.push_back(m.RowCountSoFar);
        bytes.push_back(m.ByteCountSoFar);
    }
    ASSERT_FALSE(statuses.empty());
    EXPECT_EQ(statuses.front(), E::kPopulating);
    EXPECT_EQ(statuses.back(), E::kSuccessful);
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end())) << testing::PrintToString(rows);
    EXPECT_EQ(rows.back(), kRows) << "the final status carries the rows moved";
    EXPECT_TRUE(std::is_sorted(bytes.begin(), bytes.end())) << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.back(), sourceBytes());
}

}  // namespace
