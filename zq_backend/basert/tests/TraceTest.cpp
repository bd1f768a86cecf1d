#include <gtest/gtest.h>

#include <unistd.h>

#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "trace.h"
#include "tracelevels.h"

namespace {

using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class Trace : public testing::Test {
protected:
    void TearDown() override { setDebugBasert(0); }
};

void tracedMethod() { BasertTrace trace("ZQThing::method()"); }

TEST_F(Trace, EnterAndExitLinesOnlyAboveLevelThree) {
    EXPECT_EQ(getDebugBasert(), 0);
    setDebugBasert(3);
    CaptureStdout();
    tracedMethod();
    EXPECT_EQ(GetCapturedStdout(), "");

    setDebugBasert(4);
    CaptureStdout();
    tracedMethod();
    const auto out = lines(GetCapturedStdout());
    ASSERT_EQ(out.size(), 2u);
    const std::string tid = std::to_string(gettid());
    const std::regex enter("basert: ts=\\d{4}/\\d{1,2}/\\d{1,2} \\d{1,2}:\\d{1,2}:\\d{1,2}: tid=" +
                           tid + ": enter method ZQThing::method\\(\\)");
    const std::regex exit("basert: ts=[0-9/: ]+: tid=" + tid + ": exit method ZQThing::method\\(\\)");
    EXPECT_TRUE(std::regex_match(out[0], enter)) << out[0];
    EXPECT_TRUE(std::regex_match(out[1], exit)) << out[1];
}

TEST_F(Trace, ExitLineReadsTheLevelAgain) {
    setDebugBasert(4);
    CaptureStdout();
    {
        BasertTrace trace("m()");
        setDebugBasert(0);
    }
    EXPECT_EQ(lines(GetCapturedStdout()).size(), 1u);
}

TEST_F(Trace, DetailLinesCarryTheProcessIdAndAnOptionalValue) {
    setDebugBasert(4);
    CaptureStdout();
    basertDetail(3, "Statement text");
    basertDetail(3, "Rows", 12L);
    basertDetail(4, "not written at level 4");
    traceDetail(kBasertTsSpaced, "spaced");
    const auto out = lines(GetCapturedStdout());
    ASSERT_EQ(out.size(), 3u);
    const std::string ids = "tid=" + std::to_string(gettid()) + "/" + std::to_string(getpid());
    EXPECT_TRUE(std::regex_match(out[0], std::regex("basert: ts=[0-9/: ]+: " + ids + ": Statement text")))
        << out[0];
    EXPECT_TRUE(std::regex_match(out[1], std::regex("basert: ts=[0-9/: ]+: " + ids + ": Rows; Value : 12")))
        << out[1];
    EXPECT_EQ(out[2].rfind("basert: ts =", 0), 0u) << out[2];
}

TEST_F(Trace, SubTraces) {
    EXPECT_EQ(tracesub2().toAscii(), ": tid=" + std::to_string(gettid()));
    CaptureStdout();
    tracesub1();
    EXPECT_EQ(GetCapturedStdout(), "trsub1: process id=" + std::to_string(getpid()) +
                                       "; thread id= " + std::to_string(gettid()) + "\n");
}

TEST_F(Trace, StampIsOneObjectSharedByAllThreads) {
    TimeStamp* mine = &getTraceTS();
    TimeStamp* theirs = nullptr;
    std::thread([&] { theirs = &getTraceTS(); }).join();
    EXPECT_EQ(mine, theirs);
}

TEST_F(Trace, LinesOfManyThreadsNeverInterleave) {
    setDebugBasert(4);
    CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) basertDetail(3, std::string(100, 'x'));
        });
    for (auto& t : threads) t.join();
    const auto out = lines(GetCapturedStdout());
    ASSERT_EQ(out.size(), 1600u);
    const std::regex whole("basert: ts=[0-9/: ]+: tid=\\d+/\\d+: x{100}");
    for (const auto& line : out) ASSERT_TRUE(std::regex_match(line, whole)) << line;
}

std::string hexDump(const std::string& bytes) {
    CaptureStdout();
    hexTrace(bytes.data(), bytes.size(), "Title", nullptr);
    const std::string out = GetCapturedStdout();
    return out.substr(out.find('\n') + 1);  // without the header
}

TEST_F(Trace, HexTraceHeaders) {
    const std::string tid = std::to_string(gettid());
    CaptureStdout();
    hexTrace("", 0, "Title", "extra");
    EXPECT_EQ(GetCapturedStdout(),
              "basert: tid=" + tid + ": enter method vmglobal::hexTrace(): Title: \nextra\nBuffer length = 0\n");
    CaptureStdout();
    hexTrace("", 0, 77, "text");
    EXPECT_EQ(GetCapturedStdout(), "basert: tid=77: enter method vmglobal::hexTrace():text\nBuffer length = 0\n");
    CaptureStdout();
    hexTrace("", 0, 0, nullptr);
    EXPECT_EQ(GetCapturedStdout(),
              "basert: tid=" + tid + ": enter method vmglobal::hexTrace():\nBuffer length = 0\n");
}

TEST_F(Trace, HexTraceRows) {
    const std::string caution = "Caution: the following is dumped character by character, in OS byte order\n";
    EXPECT_EQ(hexDump(""), "Buffer length = 0\n");

    // 16 bytes: no full row, all of them one by one.
    EXPECT_EQ(hexDump("ABCDEFGHIJKLMNOP"),
              "Buffer length = 16\n" + caution +
                  "00000000 41424344 45464748 494A4B4C 4D4E4F50   - ABCDEFGHIJKLMNOP\n");

    // 17 bytes: one full row (words little-endian), one byte padded by 15 pairs of blanks.
    std::string seventeen = "ABCDEFGHIJKLMNOP";
    seventeen += '\xFF';
    EXPECT_EQ(hexDump(seventeen),
              "Buffer length = 17\n"
              "00000000 44434241 48474645 4C4B4A49 504F4E4D  - ABCDEFGHIJKLMNOP\n" +
                  caution + "00000010 FF" + std::string(30, ' ') + "  - .\n");

    // Unprintable bytes show as dots in both kinds of row.
    const std::string mixed("\x01\x7F\x80 abcdefghijklmnopq", 21);
    const auto out = lines(hexDump(mixed));
    ASSERT_EQ(out.size(), 4u);
    EXPECT_EQ(out[1].substr(out[1].size() - 16), "... abcdefghijkl");
    EXPECT_EQ(out[3], "00000010 6D6E6F70 71" + std::string(22, ' ') + "  - mnopq");
}

TEST(TraceLevels, EachComponentKeepsItsOwnAndValuesOutsideAreIgnored) {
    resetTraceLevels();
    setTraceLevel(COMP_ZQODBC, 3);
    for (int outside : {-1, kComponentCount}) {
        setTraceLevel(static_cast<ComponentEnum>(outside), 9);
        EXPECT_EQ(traceLevel(static_cast<ComponentEnum>(outside)), 0);
    }
    for (int c = 0; c < kComponentCount; ++c)
        EXPECT_EQ(traceLevel(static_cast<ComponentEnum>(c)), c == COMP_ZQODBC ? 3 : 0) << c;
    resetTraceLevels();
    EXPECT_EQ(traceLevel(COMP_ZQODBC), 0);
}

}  // namespace
