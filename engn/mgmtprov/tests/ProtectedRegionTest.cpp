// Protected regions: a fault raised by the hook ends a region with its
// code, leaves wmiInstanceLock free and puts the outer region back in the
// slot; other codes pass on; a real processor fault ends the process with
// one diagnostic entry.
#include <signal.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "ScratchFolder.h"
#include "kvtfault.h"
#include "sqlt.h"
#include "wmiProtectedRegion.h"

namespace {

class ProtectedRegion : public ::testing::Test {
protected:
    void SetUp() override { kvtFaultReset(); }
    void TearDown() override { kvtFaultReset(); }

    // Whether another thread can take the instance lock now.
    static bool lockIsFree() {
        bool taken = false;
        std::thread([&] {
            taken = TryEnterCriticalSection(&wmiInstanceLock);
            if (taken) LeaveCriticalSection(&wmiInstanceLock);
        }).join();
        return taken;
    }
};

TEST_F(ProtectedRegion, AFaultEndsTheRegionWithItsCodeAndLeavesTheLockFree) {
    ASSERT_EQ(kvtFaultSet("region:1"), 0);
    bool cleanedUp = false, finished = false;
    DWORD code = 0;
    {
        wmiProtectedRegion region("node-type read", true);
        EXPECT_FALSE(lockIsFree()) << "the region holds the lock";
        struct CleanUp {
            bool& done;
            ~CleanUp() { done = true; }
        };
        code = region.run([&] {
            CleanUp c{cleanedUp};
            finished = true;
        });
        EXPECT_EQ(wmiProtectedRegion::current(), &region);
    }
    EXPECT_EQ(code, KVT_FAULT_REGION_CODE);
    EXPECT_FALSE(finished) << "the work does not resume";
    EXPECT_TRUE(lockIsFree());
    EXPECT_EQ(wmiProtectedRegion::current(), nullptr);
}

TEST_F(ProtectedRegion, ANestedRegionsFaultEndsOnlyItAndTheOuterRegionIsRestored) {
    kvtFaultFailRegion(2, 0xC0000094);
    wmiProtectedRegion outer("connection set-up", true);
    bool outerFinished = false;
    DWORD inner = 0;
    const DWORD code = outer.run([&] {
        {
            wmiProtectedRegion disconnect("disconnection", true);  // the lock is recursive
            EXPECT_EQ(wmiProtectedRegion::current(), &disconnect);
            inner = disconnect.run([] {});
        }
        EXPECT_EQ(wmiProtectedRegion::current(), &outer);
        outerFinished = true;
    });
    EXPECT_EQ(inner, 0xC0000094u);
    EXPECT_EQ(code, 0u);
    EXPECT_TRUE(outerFinished);
    EXPECT_FALSE(lockIsFree()) << "the outer region still holds the lock";
}

TEST_F(ProtectedRegion, TheFilterTakesTheTwentyProcessorFaultsAndPassesOtherCodesOn) {
    const DWORD taken[] = {0x80000002, 0x80000003, 0x80000004, 0xC0000005, 0xC0000006, 0xC000001D, 0xC0000025,
                           0xC0000026, 0xC000008C, 0xC000008D, 0xC000008E, 0xC000008F, 0xC0000090, 0xC0000091,
                           0xC0000092, 0xC0000093, 0xC0000094, 0xC0000095, 0xC0000096, 0xC00000FD};
    for (DWORD code : taken) EXPECT_TRUE(wmiIsRegionFault(code)) << std::hex << code;
    for (DWORD code : {0x80000001u, 0xC0000001u, 0xC000008Bu, 0xC0000097u, 0xE06D7363u, 0u})
        EXPECT_FALSE(wmiIsRegionFault(code)) << std::hex << code;

    kvtFaultFailRegion(1, 0xE0000001);
    {
        wmiProtectedRegion region("server method", true);
        EXPECT_THROW(region.run([] {}), wmiProcessorFault);
    }
    EXPECT_TRUE(lockIsFree()) << "an exception that passes on still leaves the region";
}

TEST_F(ProtectedRegion, RegionsOfOtherThreadsDoNotSeeEachOther) {
    wmiProtectedRegion mine("mine", false);
    std::thread([] {
        EXPECT_EQ(wmiProtectedRegion::current(), nullptr);
        wmiProtectedRegion theirs("theirs", false);
        EXPECT_EQ(wmiProtectedRegion::current(), &theirs);
    }).join();
    EXPECT_EQ(wmiProtectedRegion::current(), &mine);
}

using ProtectedRegionDeathTest = ProtectedRegion;

TEST_F(ProtectedRegionDeathTest, ARealFaultInsideARegionWritesOneEntryAndEndsTheProcess) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the entry is written from the signal handler, which the thread sanitizer refuses";
#endif
    zqtest::ScratchFolder folder("mgmtprovdiag");
    sqltSetDiagPath(folder.path().c_str());
    EXPECT_EXIT(
        {
            wmiProtectedRegion region("database server method", false);
            region.run([] { raise(SIGSEGV); });
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    sqltSetDiagPath(nullptr);
    std::ifstream log(folder.file("kvtdiag.log"));
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("Processor fault 0xC0000005 in the protected region database server method"),
              std::string::npos)
        << text.str();
}

}  // namespace
