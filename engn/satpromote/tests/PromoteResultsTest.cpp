// The outputs written into the parameters: what each request kind
// returns, the -128 of everything else, and nothing past a parameter's
// declared room.
#include <gtest/gtest.h>

#include "PromoteSqlda.h"
#include "promotesteps.h"

namespace {

using namespace satpromote;
using satpromotetest::PromoteSqlda;

struct Outputs {
    PromoteScripts scripts;
    StepCode code;
    Outputs() {
        code.set("NO_ERR");
        for (PromoteScript& s : scripts) EXPECT_TRUE(s.create(1000));
        EXPECT_EQ(writeScriptLine("CONNECT TO SRCSRV;", scripts[0]), 0);
        EXPECT_EQ(writeScriptLine("INSERT INTO T VALUES(2);", scripts[1]), 0);
        EXPECT_EQ(writeScriptLine("INSERT INTO T VALUES(3);", scripts[2]), 0);
    }
};

TEST(PromoteResults, EachKindReturnsItsOwnOutputs) {
    const struct {
        int32_t kind;
        std::vector<int> returned;  // parameters with indicator 0
    } cases[] = {{48, {18, 24, 25}}, {49, {18, 20, 24, 25}}, {50, {18, 19, 20, 21, 23, 24, 25}},
                 {51, {18, 19, 20, 21, 23, 24, 25}}, {52, {24, 25}}, {0, {24, 25}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        PromoteSqlda da;
        da.withOutputs();
        for (int n = 1; n <= 17; ++n) da.text(n, "x");
        da.text(22, "secret");
        Outputs out;
        writePromoteResults(*da.da(), c.kind, out.scripts, "SRCSRV:0", out.code, 0);
        for (int n = 1; n <= 25; ++n)
            EXPECT_EQ(da.indicator(n), std::count(c.returned.begin(), c.returned.end(), n) ? 0 : -128) << n;
        EXPECT_EQ(da.stepCode(), "NO_ERR");
        EXPECT_EQ(std::string(da.data(24).data(), 8), std::string("NO_ERR\0 ", 8)) << "seven bytes cleared";
        EXPECT_EQ(da.result(), 0);
        if (c.kind == 48) {
            EXPECT_EQ(da.lobLength(18), 19u);
            EXPECT_EQ(da.lobText(18), "CONNECT TO SRCSRV;\n");
            EXPECT_EQ(da.data(18)[19], '\0');
        }
        if (c.kind == 49) {
            EXPECT_EQ(da.lobLength(18), 0u) << "script 1 stays as the caller passed it";
            EXPECT_EQ(da.data(18)[0], '\x5A');
            EXPECT_EQ(da.lobText(20), "INSERT INTO T VALUES(3);\n");
        }
        if (c.kind == 50) {
            EXPECT_EQ(da.memberIndex(), "SRCSRV:0");
            EXPECT_EQ(std::string(da.data(23).data() + 2, 4001), std::string("SRCSRV:0") + std::string(3993, '\0'));
            EXPECT_EQ(da.lobLength(21), 0u) << "an empty script";
            EXPECT_EQ(da.data(21)[0], '\0');
        }
    }
}

TEST(PromoteResults, WritesNothingPastADeclaredRoom) {
    PromoteSqlda da;
    da.withOutputs().integer(1, 50).room(23, 5).fixed(24, 6);
    Outputs out;
    out.code.set("SPP006");
    writePromoteResults(*da.da(), 50, out.scripts, "SRCSRV:120", out.code, 100);
    EXPECT_EQ(da.memberIndex(), "SRCSR") << "cut to its room, its length the full one";
    uint16_t length = 0;
    memcpy(&length, da.data(23).data(), 2);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(da.data(23).size(), 7u);
    EXPECT_EQ(da.indicator(24), -128) << "a step code needs seven bytes";
    EXPECT_EQ(std::string(da.data(24).data(), 6), "      ");
    EXPECT_EQ(da.result(), 100);

    // With 24 entries in use the step code is written, the result is not.
    PromoteSqlda short24(24);
    short24.withOutputs();
    out.code.set("GDA100");
    writePromoteResults(*short24.da(), 0, out.scripts, "", out.code, 400);
    EXPECT_EQ(short24.stepCode(), "GDA100");
    EXPECT_EQ(short24.result(), -1);
}

}  // namespace
