// The unload's message records and the scanners' messages: the record a
// context makes (into the message file and the caller's sqlca), the
// status, end and error messages byte for byte as the agent reads them,
// and a put that fails leaving -2044 "3" in the scanner's sqlca.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqlofile.h"
#include "sqloque.h"
#include "sqluunload.h"
#include "sqlz.h"

namespace {

std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

uint32_t le32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

class UnloadMessage : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqloique(&queue_, name_, SQLO_QUE_CREATE_DEFAULT), 0);
        sqluUnloadStatusInit(&status_, "SQLUULNG", 7, 4242, &queue_);
    }
    void TearDown() override { (void)sqlodque(&queue_); }
    // The next message of the queue, its length word included.
    std::vector<uint8_t> next() {
        std::vector<uint8_t> area(1024);
        const uint32_t capacity = uint32_t(area.size());
        std::memcpy(area.data(), &capacity, 4);
        EXPECT_EQ(sqlorque2(&queue_, area.data(), 0, 0), 0);
        area.resize(4 + le32(area.data()));
        return area;
    }
    void expectHead(const std::vector<uint8_t>& m, uint32_t bytes, uint32_t kind) {
        ASSERT_EQ(m.size(), 4 + bytes);
        EXPECT_EQ(le32(m.data()), bytes);
        EXPECT_EQ(le32(m.data() + 4), kind);
        EXPECT_EQ(le32(m.data() + 8), 7u);
        EXPECT_EQ(le32(m.data() + 12), 4242u);
    }
    static bool zeroFrom(const std::vector<uint8_t>& m, size_t from, size_t to) {
        for (size_t i = from; i < to && i < m.size(); ++i)
            if (m[i]) return false;
        return true;
    }

    SQLO_QUE_DESC queue_{};
    char name_[SQLO_QUEUE_NAME_SIZE] = {};
    SQLU_UNLOAD_STATUS status_{};
    zqtest::ScratchFolder scratch_{"unloadmsg"};
};

TEST_F(UnloadMessage, TheStatusMessageCarriesItsFourValuesFourthFirst) {
    ASSERT_EQ(sqluUnloadSendMsg(&status_, 101, 202, 303, 2), 0);
    const std::vector<uint8_t> m = next();
    expectHead(m, SQLU_UNLOAD_STATUS_BYTES, SQLU_UNLOAD_STATUS_KIND);
    EXPECT_EQ(le32(m.data() + 16), 2u);
    EXPECT_EQ(le32(m.data() + 20), 101u);
    EXPECT_EQ(le32(m.data() + 24), 202u);
    EXPECT_EQ(le32(m.data() + 28), 303u);
}

TEST_F(UnloadMessage, TheEndAndErrorMessagesAreByteExact) {
    ASSERT_EQ(sqluUnloadSendStatus(&status_, 0), 0);
    std::vector<uint8_t> m = next();
    expectHead(m, SQLU_UNLOAD_END_BYTES, SQLU_UNLOAD_END_KIND);
    EXPECT_EQ(le32(m.data() + 16), 0u);
    EXPECT_TRUE(zeroFrom(m, 20, m.size()));

    const int32_t reason = static_cast<int32_t>(0x87020036);
    ASSERT_EQ(sqluUnloadSendError(&status_, reason), 0);
    m = next();
    expectHead(m, SQLU_UNLOAD_ERROR_BYTES, SQLU_UNLOAD_ERROR_KIND);
    EXPECT_TRUE(zeroFrom(m, 16, 24));
    EXPECT_EQ(int32_t(le32(m.data() + 24)), reason);
    EXPECT_TRUE(zeroFrom(m, 28, 156));
    sqlca expected;
    sqloinca(&expected);
    sqlegsca(reason, 0, nullptr, nullptr, &expected);
    EXPECT_EQ(std::memcmp(m.data() + 156, &expected, sizeof expected), 0);
    EXPECT_EQ(m.size(), 156 + sizeof expected);
}

TEST_F(UnloadMessage, AFailedPutLeavesMinus2044Token3) {
    SQLO_QUE_DESC gone = queue_;
    ASSERT_EQ(sqlodque(&gone), 0);
    const int rc = sqluUnloadSendStatus(&status_, 0);
    EXPECT_NE(rc, 0);
    EXPECT_EQ(status_.result, rc);
    EXPECT_EQ(status_.ca.sqlcode, -2044);
    EXPECT_EQ(tokens(status_.ca), "3");
    EXPECT_EQ(std::string(status_.ca.sqlerrp, 8), "SQLUULNG");
    ASSERT_EQ(sqloique(&queue_, name_, SQLO_QUE_CREATE_DEFAULT), 0);  // for the tear-down
}

TEST_F(UnloadMessage, TheRecordGoesWhereTheContextSays) {
    EXPECT_EQ(sqluUnloadWriteMessage(nullptr, nullptr), SQLU_UNLOAD_NO_CONTEXT);
    const std::string path = scratch_.file("msg");
    SQLO_FHANDLE file = -1;
    ASSERT_EQ(sqloopenp(path.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE | SQLO_OPEN_REPLACE, 0600, &file), 0);
    sqlca caller;
    sqloinca(&caller);
    sqluUnloadMsgCtx c{};
    c.file = file;
    c.callerSqlca = &caller;
    const char* token = "T1";
    c.sqlcode = -3107;
    c.tokenCount = 1;
    c.tokens[0] = token;
    c.tokenLengths[0] = 2;
    std::memcpy(c.sqlerrp, "SQLUIRC ", 8);
    c.errd = 9;
    // No file open: nothing written.
    EXPECT_EQ(sqluUnloadWriteMessage(&c, nullptr), 0);
    // A file that failed once: nothing written.
    c.fileOpen = 1;
    c.lastError = SQLU_UNLOAD_WRITE_FAILED;
    EXPECT_EQ(sqluUnloadWriteMessage(&c, nullptr), 0);
    c.lastError = 0;
    // From the context.
    EXPECT_EQ(sqluUnloadWriteMessage(&c, nullptr), 0);
    // A ready sqlca copied to the caller and written as the caller's.
    sqlca ready;
    sqloinca(&ready);
    const char* t = "X";
    const uint16_t l = 1;
    sqlegsca(-2412, 1, &l, &t, &ready);
    c.copyToCaller = 1;
    EXPECT_EQ(sqluUnloadWriteMessage(&c, &ready), 0);
    EXPECT_EQ(std::memcmp(&caller, &ready, sizeof ready), 0);
    ASSERT_EQ(sqloclose(file), 0);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), {});
    ASSERT_EQ(bytes.size(), 2 * sizeof(sqlca));
    sqlca first, second;
    std::memcpy(&first, bytes.data(), sizeof first);
    std::memcpy(&second, bytes.data() + sizeof first, sizeof second);
    EXPECT_EQ(first.sqlcode, -3107);
    EXPECT_EQ(tokens(first), "T1");
    EXPECT_EQ(std::string(first.sqlerrp, 8), "SQLUIRC ");
    EXPECT_EQ(first.sqlerrd[1], 9);
    EXPECT_EQ(std::memcmp(&second, &caller, sizeof caller), 0) << "the caller's sqlca is the record";
}

TEST_F(UnloadMessage, AFailedWriteIsMinus3007InTheCallersSqlca) {
    const std::string path = scratch_.file("readonly");
    { std::ofstream(path) << ""; }
    SQLO_FHANDLE file = -1;
    ASSERT_EQ(sqloopenp(path.c_str(), SQLO_OPEN_READ, 0, &file), 0);
    sqlca caller;
    sqloinca(&caller);
    sqluUnloadMsgCtx c{};
    c.file = file;
    c.fileOpen = 1;
    c.callerSqlca = &caller;
    c.sqlcode = 3107;
    std::memcpy(c.sqlerrp, "SQLUUTSC", 8);
    EXPECT_EQ(sqluUnloadWriteMessage(&c, nullptr), SQLU_UNLOAD_WRITE_FAILED);
    EXPECT_EQ(caller.sqlcode, SQLU_UNLOAD_WRITE_FAILED);
    EXPECT_EQ(std::string(caller.sqlerrp, 8), "SQLUUTSC");
    (void)sqloclose(file);
}

}  // namespace
