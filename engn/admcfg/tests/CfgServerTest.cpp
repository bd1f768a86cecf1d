// cfgServer's frame: the task values without a task, the separator
// conversions, the hand-over of the texts, the session's mode and reload
// before every task, and a text that cannot be allocated.
#include <cstring>

#include "AdmcfgTesting.h"

namespace {

using namespace admcfgtest;

using CfgServer = AdmcfgTest;

TEST_F(CfgServer, ValuesWithoutATaskAnswerInvalidTaskAfterTheSessionIsPrepared) {
    for (int32_t task : {-1, 0, 3, 5, 7, 12, 19, 29, 35, 42, 43, 51, 52, 75, 159, 210, 224, 233, 1000}) {
        SCOPED_TRACE(task);
        const Served served = serve(task, "anything");
        EXPECT_EQ(served.result, ADMCFG_RC_INVALID_TASK);
        EXPECT_EQ(served.message, "invalid task ID.");
        EXPECT_TRUE(served.replyUntouched);
        EXPECT_TRUE(served.helpUntouched);
        // Codes 0, 64 and 60 ran first: the session is there, in mode 0.
        cfgSysInst instance;
        EXPECT_EQ(cfgica(32, &instance, nullptr, nullptr), 0);
        EXPECT_STREQ(instance.instanceName, "KVTT");
    }
}

TEST_F(CfgServer, TheSeparatorTravelsAsATildeOnlyWithFlagZero) {
    cfgDB database;
    database.setName("SALES");
    database.setDbname("SALES");
    database.setType("INDIRECT");
    cfgString text;
    ASSERT_EQ(database.toString(text), 0);
    std::string tilde = text.text();
    for (char& c : tilde) c = c == kSep ? '~' : c;
    ASSERT_EQ(serve(8, tilde, 0).result, 0) << "flag 0 reads the tildes as separators";
    // Flag 1 keeps "~" as a character: the alias field is "SALES~trailing", too long.
    EXPECT_EQ(serve(10, "SALES~trailing", 1).result, ADMCFG_RC_BAD_REQUEST);
    EXPECT_EQ(serve(10, "SALES~trailing", 0).result, 0) << "the first field alone is the alias";
    // The reply: the instance record's fields end with the separator or "~".
    const Served plain = serve(32, "", 1), converted = serve(32, "", 0);
    ASSERT_EQ(plain.result, 0);
    ASSERT_EQ(converted.result, 0);
    EXPECT_NE(plain.reply.find(kSep), std::string::npos);
    EXPECT_EQ(converted.reply.find(kSep), std::string::npos);
    std::string back = converted.reply;
    for (char& c : back) c = c == '~' ? kSep : c;
    EXPECT_EQ(back, plain.reply);
    EXPECT_EQ(plain.replyLength, plain.reply.size() + 1);
}

TEST_F(CfgServer, AnEmptyTextLeavesItsRecordAsTheCallerPassedIt) {
    const Served reset = serve(85, "");
    EXPECT_EQ(reset.result, 0);
    EXPECT_TRUE(reset.replyUntouched);
    EXPECT_TRUE(reset.messageUntouched);
    EXPECT_TRUE(reset.helpUntouched);
}

TEST_F(CfgServer, TheRequestEndsAtItsFirstZeroByte) {
    // The stated length runs past the zero: only "SALES" is the alias.
    const char bytes[] = "SALES\0IGNORED";
    int32_t task = 10, result = -1, flag = 1;
    cfgServerText in{sizeof bytes, const_cast<char*>(bytes)}, reply{}, message{}, help{};
    cfgServerRequest record{&task, &in, &result, &reply, &message, &help};
    cfgServer(&flag, &record);
    EXPECT_EQ(result, CFGICA_RC_NOT_FOUND) << "the alias SALES is not catalogued";
    ASSERT_NE(message.data, nullptr);
    EXPECT_NE(std::strstr(message.data, "SALES"), nullptr);
    EXPECT_EQ(std::strstr(message.data, "IGNORED"), nullptr);
    for (cfgServerText* text : {&message, &help}) {
        void* block = text->data;
        if (block) _ossMemFree(&block, __FILE__, __LINE__);
    }
}

TEST_F(CfgServer, EveryCallResetsTheModeAndReadsTheDirectoriesAgain) {
    ASSERT_EQ(serve(74, "").result, 0);
    // Another program catalogues a node, and the session is left in remote mode.
    cfgNode node;
    node.setName("LATER");
    node.setTCPIPInfo("db.example", "50000", 0);
    sqlca ca{};
    ASSERT_EQ(node.catalog(0, &ca), 0);
    ASSERT_EQ(cfgica(76, nullptr, nullptr, nullptr), 0);
    const Served again = serve(74, "");
    ASSERT_EQ(again.result, 0) << again.message;
    EXPECT_NE(again.reply.find("LATER"), std::string::npos) << "the frame reloaded the node directory locally";
}

TEST_F(CfgServer, AFailedTaskAnswersTheLibrarysTexts) {
    const Served missing = serve(11, fields("NOSUCH"));
    EXPECT_EQ(missing.result, CFGICA_RC_NOT_FOUND);
    EXPECT_NE(missing.message.find("NOSUCH"), std::string::npos);
    EXPECT_FALSE(missing.helpUntouched) << "the help text of the message";
    EXPECT_TRUE(missing.replyUntouched);
}

TEST_F(CfgServer, ATextThatCannotBeAllocatedIsNotCopied) {
    ASSERT_EQ(serve(32, "").result, 0);
    // The same call again makes the same allocations: the reply's buffer is the last one.
    const unsigned long before = kvtFaultAllocationCount();
    ASSERT_EQ(serve(32, "").result, 0);
    const unsigned long made = kvtFaultAllocationCount() - before;
    ASSERT_GT(made, 0u);
    kvtFaultFailAllocation(static_cast<unsigned>(made), nullptr, 0);
    const Served starved = serve(32, "");
    kvtFaultReset();
    EXPECT_EQ(starved.result, ADMCFG_RC_NO_MEMORY);
    EXPECT_TRUE(starved.replyUntouched);
}

}  // namespace
