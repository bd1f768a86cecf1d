/*
 * Checks the mapping between component numbers and texts in both directions, and that threads
 * racing for the configuration get the same object with its trace levels at zero. The last test
 * works on process-wide state, so it resets that first.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "ComponentEnum.h"
#include "ZQConfiguration.h"
#include "tracelevels.h"

namespace {

TEST(Component, Texts) {
    struct Case { int value; const char* text; };
    // 6 and -1 lie on either side of the known range 0 to 5 and fall back to NONE.
    for (const Case& c : {Case{0, "NONE"}, Case{1, "QMD"}, Case{2, "RTK"}, Case{3, "Agent"},
                          Case{4, "ZQOdbc"}, Case{5, "Log"}, Case{6, "NONE"}, Case{-1, "NONE"}})
        EXPECT_EQ(ComponentEnumToString(static_cast<ComponentEnum>(c.value)), ZQSTRING(c.text));
}

TEST(Component, FromTextIsExact) {
    struct Case { const char* text; ComponentEnum value; };
    for (const Case& c : {Case{"QMD", COMP_QMD}, Case{"RTK", COMP_RTK}, Case{"Agent", COMP_AGENT},
                          Case{"ZQOdbc", COMP_ZQODBC}, Case{"Log", COMP_LOG}, Case{"qmd", COMP_NONE},
                          Case{"NONE", COMP_NONE}, Case{"", COMP_NONE}, Case{"Log ", COMP_NONE}})
        EXPECT_EQ(ComponentEnumFromString(c.text), c.value) << c.text;
}

TEST(Component, ConfigurationIsOnePerProcessWithLevelsZero) {
    ZQConfiguration::resetForTests();
    std::vector<ZQConfiguration*> seen(8);
    std::vector<std::thread> threads;
    // Every thread writes its own element of a vector sized beforehand, so no lock is needed; the
    // joins come before the reads.
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = ZQConfiguration::getInstance(); });
    for (auto& t : threads) t.join();
    for (ZQConfiguration* c : seen) EXPECT_EQ(c, seen[0]);
    EXPECT_EQ(ZQConfiguration::Instance, seen[0]);
    for (int c = 0; c < kComponentCount; ++c)
        EXPECT_EQ(traceLevel(static_cast<ComponentEnum>(c)), 0);
}

}  // namespace
