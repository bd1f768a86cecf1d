// Addresses: values copied whole, and traced at level 4.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ZQAddress.h"
#include "kerneltrace.h"
#include "loggerstandin.h"

namespace {

TEST(ZQAddress, CopiesAndAssignmentsCarryAllThreeFields) {
    const ZQAddress none;
    EXPECT_EQ(none.getPort(), 0);
    EXPECT_TRUE(none.getHostName().empty());
    EXPECT_TRUE(none.getInetAddress().empty());

    const ZQAddress kernel(11001, "kernelhost", "192.0.2.7");
    ZQAddress copy(kernel);
    // Built empty first so that the next line runs the assignment operator; an initialisation from
    // kernel would use the copy constructor a second time.
    ZQAddress assigned;
    assigned = kernel;
    for (const ZQAddress* a : {&copy, &assigned}) {
        EXPECT_EQ(a->getPort(), 11001);
        EXPECT_EQ(a->getHostName(), ZQSTRING("kernelhost"));
        EXPECT_EQ(a->getInetAddress(), ZQSTRING("192.0.2.7"));
    }
    // A change to the copy must not show through in the address it was made from.
    copy.setHostName("other");
    EXPECT_EQ(kernel.getHostName(), ZQSTRING("kernelhost"));
}

TEST(ZQAddress, TracesItsLifeAtLevelFour) {
    setKernelTraceSettings(4, "", "");
    std::vector<std::string> lines;
    {
        CapturedTrace trace;
        {
            // The inner block destroys both addresses before the lines are read, so their
            // destructors are in the trace.
            ZQAddress a(1, "h", "a");
            ZQAddress b(a);
            b = a;
        }
        lines = trace.lines();
    }
    // The trace level outlives this test, so it is put back for those that follow.
    resetKernelTraceSettingsForTests();
    std::vector<std::string> expected;
    // Ten lines: an enter and an exit for the constructor, the copy constructor, the assignment
    // and each of the two destructors. The captured lines carry <ts> and <tid> where time and
    // thread would vary, which allows an exact comparison.
    for (const char* step : {"enter method ZQAddress::Constructor", "exit method ZQAddress::Constructor",
                             "enter method ZQAddress::CopyConstructor", "exit method ZQAddress::CopyConstructor",
                             "enter method ZQAddress::AssignmentOperator",
                             "exit method ZQAddress::AssignmentOperator", "enter method ZQAddress::Destructor",
                             "exit method ZQAddress::Destructor", "enter method ZQAddress::Destructor",
                             "exit method ZQAddress::Destructor"})
        expected.push_back(std::string("Kernel: ts=<ts>: tid=<tid>: ") + step);
    EXPECT_EQ(lines, expected);
}

}  // namespace
