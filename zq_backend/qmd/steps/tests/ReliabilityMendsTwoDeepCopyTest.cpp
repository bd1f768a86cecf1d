// A deep copy of a step whose conditions compare columns leaves no object
// behind: every object it reads or makes is freed with the objects that own
// it. A copied link once took the columns its original had read, and they
// were freed by neither.
#include "bulktesting.h"

using namespace steptest;

namespace {

// The metadata objects alive in the process, of every kind.
unsigned liveObjects() {
    unsigned live = 0;
    for (int kind = 0; kind < DIRBase::kKinds; ++kind) live += DIRBase::getInstCounter(kind);
    return live;
}

class ReliabilityMendsTwoDeepCopy : public BulkDatabase {};

TEST_F(ReliabilityMendsTwoDeepCopy, ACopyWithColumnLinksLeavesNoObjectBehind) {
    const auto wh = warehouse("WH", "DWH", "host");
    const auto in = table(*wh, "S.IN");
    const auto ref = table(*wh, "S.REF");
    columns(*in, {{.name = "A"}, {.name = "B"}});
    columns(*ref, {{.name = "K"}});
    const auto orig = step("orig");
    source(*orig, *in);
    source(*orig, *ref);
    condition(*orig, {.kind = JOIN, .name = "INNER", .orderNo = 1, .column1 = ids["S.IN.A"], .column2 = ids["S.REF.K"]});
    condition(*orig, {.kind = EXPRESSION, .orderNo = 2, .column1 = ids["S.IN.B"], .literal2 = "5"});
    const DIRId id = orig->getDIRId();

    const unsigned before = liveObjects();
    for (int round = 0; round < 3; ++round) {
        BusinessView src;
        DIRId read = id;
        ASSERT_EQ(src.retrieveId(read), 0);
        BusinessView copy;
        ASSERT_EQ(copy.deepCopyNoTargetKeepMaps(&src, ("copy" + std::to_string(round)).c_str()), 0) << round;
    }
    EXPECT_EQ(liveObjects(), before) << "objects left behind by three deep copies";
    // The copies' links compare the original's columns.
    EXPECT_EQ(rows("AttLink1_TO_Attr_Rel", "", ids["S.IN.A"]), 4);
}

}  // namespace
