// A sync_ wrapper that reports through a ZQRC argument puts a failed release
// of the metadata lock into that argument as a code, not as a comment on a
// success.
#include <gtest/gtest.h>

#include <utility>

#include "DIRBase.h"
#include "failingmutex.h"

namespace {

class MetadataMendsSync : public ::testing::Test {
protected:
    MetadataMendsSync() { std::swap(DIRBase::semaphore, replaced); }
    ~MetadataMendsSync() override { std::swap(DIRBase::semaphore, replaced); }

    zqtest::ScriptedMutex lock;
    ZQabsMutexSemaphore* replaced = &lock;
};

TEST_F(MetadataMendsSync, AFailedReleaseIsTheCodeOfTheCallersResult) {
    lock.failRelease = true;
    ZQRC rc;
    EXPECT_EQ(DIRBase::sync("T::sync_r", rc, [] { return 7; }), 7) << "what the call made stands";
    EXPECT_EQ(rc, 9012);
    EXPECT_EQ(rc.GetSecondaryCode(), 22);
    EXPECT_EQ(rc.GetComment(), ZQSTRING("T::sync_r - Release"));
    EXPECT_EQ(lock.held, 0);
}

}  // namespace
