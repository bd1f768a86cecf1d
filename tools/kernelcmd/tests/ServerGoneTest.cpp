// zqkernelcmd populate as a process against a stand-in of the kernel: a
// queue that takes the requests and answers none, then goes away, as a
// server killed during the run does. The program ends with a message that
// says so well before its wait (-t) is out.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "ScratchFolder.h"
#include "ZQKernelMessage.h"
#include "ZQMessageQ.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

TEST(KernelCmdRowsServerGone, PopulateEndsWhenTheServerHasGoneInsteadOfWaitingOutItsTime) {
    ZQMessageQ kernel;
    ASSERT_EQ(kernel.Create(0, 10), 0);
    const zqtest::ScratchFolder folder("kernelcmdgone");
    const zqtest::ProgramRun program(folder, "populate");
    const auto started = std::chrono::steady_clock::now();
    const pid_t pid = program.start({ZQ_KERNELCMD, "-p", std::to_string(kernel.GetPort()), "-u", "anna", "-d",
                                     "NOSUCHSOURCE", "-t", "600", "populate", "S"},
                                    {{"ZQ_PASSWORD", "unused"}});
    // The registration comes first, then the population request.
    bool populate = false;
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            ZQKernelMessage request;
            populate = populate || (kernel.Receive(request, 200) == 0 && request.GetCommand() == POPULATE_BV);
            return populate;
        },
        "the population request"));
    ASSERT_EQ(kernel.Destroy(0), 0);  // the server goes, unanswered
    const zqtest::ProgramEnd end = program.wait(pid);
    EXPECT_NE(end.status, 0) << end.out << end.err;
    EXPECT_NE(end.out.find("the server on port " + std::to_string(kernel.GetPort()) + " has gone"), std::string::npos)
        << end.out << end.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(120)) << "not the 600 s of -t";
}

}  // namespace
