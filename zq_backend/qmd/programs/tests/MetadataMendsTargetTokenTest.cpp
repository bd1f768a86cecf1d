// &TTBN of a step without a target table is the first table its program
// manages; its own target table comes first when it has one.
#include "qmdfailure.h"
#include "tokentesting.h"

namespace {

class MetadataMendsTargetToken : public tokentest::TokenDatabase {};

TEST_F(MetadataMendsTargetToken, AStepWithoutTargetNamesTheTableItsProgramManages) {
    auto wh = resource("WH", "TGTDB", "tuser", "tPw-1");
    auto managed = table(*wh, "TGT.MANAGED");
    auto step = namedStep("loader");
    link("BV_TO_UDPManagedDR", *step, *managed);
    auto prog = program<AggreFunc>(*step, PROG_EXE, " ", {});
    ZQRC rc;
    EXPECT_EQ(substitute(*prog, "&TTBN", *step, nullptr, rc), "TGT.MANAGED");
    EXPECT_EQ(rc, 0) << progtest::everything(rc);

    auto own = table(*wh, "TGT.OWN");
    auto again = namedStep("loader again");
    link("BV_TO_UDPManagedDR", *again, *managed);
    link("BV_TO_Output_DR", *again, *own);
    auto second = program<AggreFunc>(*again, PROG_EXE, " ", {});
    EXPECT_EQ(substitute(*second, "&TTBN", *again, nullptr, rc), "TGT.OWN");
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
}

}  // namespace
