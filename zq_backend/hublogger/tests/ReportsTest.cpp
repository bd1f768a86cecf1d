// The logger's error reports on its log stream: each report is one block,
// whole, whatever other threads report at the same time.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ScratchFolder.h"
#include "ZQRC.h"
#include "reports.h"

namespace {

// Standard output goes to a file of the test's own while the object lives.
class CapturedOutput {
public:
    explicit CapturedOutput(const std::string& path) : saved_(dup(STDOUT_FILENO)) {
        std::fflush(stdout);
        std::FILE* file = std::fopen(path.c_str(), "w");
        dup2(fileno(file), STDOUT_FILENO);
        std::fclose(file);
    }
    ~CapturedOutput() {
        std::fflush(stdout);
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

private:
    int saved_;
};

// Two threads report at once, many times: every block stands whole, from
// its first line to its last, with its own error point.
TEST(ReliabilityMendsReportBlocks, ReportsOfThreadsAtOnceNeverInterleave) {
    const zqtest::ScratchFolder folder{"zqreports"};
    constexpr int kReports = 200;
    {
        const CapturedOutput captured(folder.file("log"));
        std::vector<std::thread> threads;
        for (const char* point : {"first thread", "second thread"}) {
            threads.emplace_back([point] {
                const ZQRC rc(7155, -204, ZQRC::WhsQMD);
                for (int i = 0; i < kReports; ++i) ReportNonFatalError(point, rc, nullptr);
            });
        }
        for (std::thread& t : threads) t.join();
    }
    std::istringstream lines(folder.read("log"));
    std::string line, point;
    int blocks = 0, inBlock = 0;
    while (std::getline(lines, line)) {
        if (line == "***** Log Server Had a Non-Fatal Error *****") {
            ASSERT_EQ(inBlock, 0) << "a block began inside block " << blocks;
            inBlock = 1;
            continue;
        }
        ASSERT_GT(inBlock, 0) << "a line outside a block: " << line;
        ++inBlock;
        if (line.rfind("* Error point: ", 0) == 0) {
            ASSERT_EQ(inBlock, 2) << line;
        } else if (line == "***** Processing will continue........ *****") {
            EXPECT_EQ(inBlock, 9) << "block " << blocks;
            inBlock = 0;
            ++blocks;
        }
    }
    EXPECT_EQ(inBlock, 0);
    EXPECT_EQ(blocks, 2 * kReports);
}

}  // namespace
