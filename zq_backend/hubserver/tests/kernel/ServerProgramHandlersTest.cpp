// The server program's end on what it cannot handle: an exception that
// reaches its entry is reported 7551, then 7552, and ends the process with
// 7552 as its full code.
#include <gtest/gtest.h>

#include "servercodes.h"
#include "serverhandlers.h"
#include "servertesting.h"

namespace {

class ServerProgramHandlers : public servertest::ServerState {};

TEST_F(ServerProgramHandlers, AnEscapedExceptionIsReportedAndEndsTheProcess) {
    // A forked child: its reports reach this process's stand-in.
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(serverEscapedException(), testing::ExitedWithCode(2), "exit code 7552");
    std::vector<int> codes;
    for (const ZQLogMessage& m : logger->drain())
        if (m.GetRC().GetCode() >= 7000 && m.GetRC().GetCode() < 8000) codes.push_back(m.GetRC().GetCode());
    EXPECT_EQ(codes, (std::vector<int>{srvcode::kUnexpectedException, srvcode::kProgramTerminated}));
}

}  // namespace
