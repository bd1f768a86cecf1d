// Attachments per context against a real node process (`ctest -R
// ApiContextsAttach`): a thread's context holds its own attachment, the
// default context another; the attach node setting picks the node; an
// ended context's attachment ends.
#include <gtest/gtest.h>

#include <thread>

#include "AdminTesting.h"
#include "KvtTestInstall.h"
#include "sqle.h"
#include "sqlectx.h"
#include "targetpaths.h"

namespace {

using kvtapptest::sqlcodeOf;

int32_t attach() { return sqlcodeOf([](sqlca* ca) { return sqleatin_api("KVTT", nullptr, nullptr, ca); }); }
int32_t detach() { return sqlcodeOf(sqledtin_api); }

class ApiContextsAttach : public testing::Test {
protected:
    void SetUp() override {
        kvtStartRequest request{};
        ASSERT_EQ(sqlcodeOf([&](sqlca* ca) { return kvtInstanceStart(SQLE_API_VERSION, &request, ca); }), 0);
    }
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}};
};

TEST_F(ApiContextsAttach, EachContextHoldsItsOwnAttachment) {
    void* ctx = nullptr;
    std::thread([&] {
        sqlca ca;
        ASSERT_EQ(sqleBeginCtx(&ctx, 0, nullptr, &ca), 0);
        EXPECT_EQ(attach(), 0);
        ASSERT_EQ(sqleDetachFromCtx(ctx, nullptr, &ca), 0);
    }).join();
    // The default context of this thread was never attached.
    EXPECT_EQ(detach(), SQLE_RC_NOT_ATTACHED);
    std::thread([&] {
        sqlca ca;
        ASSERT_EQ(sqleAttachToCtx(ctx, nullptr, &ca), 0);
        EXPECT_EQ(detach(), 0) << "the context kept its attachment across threads";
        EXPECT_EQ(detach(), SQLE_RC_NOT_ATTACHED);
        EXPECT_EQ(attach(), 0);
        // Ending the context ends its attachment with it.
        EXPECT_EQ(sqleEndCtx(&ctx, SQL_CTX_END_ALL, nullptr, &ca), 0);
        EXPECT_EQ(detach(), SQLE_RC_NOT_ATTACHED) << "the thread is back on the default context";
    }).join();
}

TEST_F(ApiContextsAttach, TheAttachNodeSettingPicksTheNode) {
    std::thread([] {
        void* ctx = nullptr;
        sqlca ca;
        ASSERT_EQ(sqleBeginCtx(&ctx, 0, nullptr, &ca), 0);
        const sqle_conn_setting node1{SQL_ATTACH_NODE, 1};
        ASSERT_EQ(sqlesetc_api(&node1, 1, &ca), 0);
        EXPECT_EQ(attach(), SQLE_RC_NOT_STARTED) << "the instance has node 0 only";
        const sqle_conn_setting node0{SQL_ATTACH_NODE, 0};
        ASSERT_EQ(sqlesetc_api(&node0, 1, &ca), 0);
        EXPECT_EQ(attach(), 0);
        EXPECT_EQ(detach(), 0);
        EXPECT_EQ(sqleEndCtx(&ctx, SQL_CTX_END_ALL, nullptr, &ca), 0);
    }).join();
}

}  // namespace
