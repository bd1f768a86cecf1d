// InstanceAttachment (`ctest -R ToolsAttachment`) against a running node
// (kvtinstd under pam_wrapper with a PAM service of the test's own): the
// log-on's answer in the exception object, the switch-only and node
// settings paths, closeAttachment ending the context and the spent number
// refused; and the sqlca's tokens as the exception object receives them.
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "KvtTestInstall.h"
#include "PamTestService.h"
#include "PamInstanceStart.h"
#include "ToolsJvm.h"
#include "sqle.h"
#include "sqlectx.h"
#include "sqlt.h"
#include "targetpaths.h"
#include "toolsapi.h"

namespace toolsjnitest {
namespace {

constexpr const char* kAttachmentClass = "com/jqz/kvt/common/objmodels/dbobjs/InstanceAttachment";
constexpr const char* kExceptionClass = "com/jqz/kvt/common/objmodels/dbobjs/KVTSqlException";
constexpr const char* kPassword = "s3cret-tjni";

std::string ownUser() {
    const passwd* me = getpwuid(geteuid());
    return me ? me->pw_name : "";
}

class ToolsAttachment : public ToolsJvmTest {
protected:
    void SetUp() override {
        ToolsJvmTest::SetUp();
        // The node checks passwords through the test's PAM service.
        ASSERT_EQ(zqtest::startInstanceUnderPam(pam_, install_.serviceFolder()), 0);
        attachment_ = newObject(kAttachmentClass);
    }

    jlong open(const char* user, const char* password, jint node, jlong context, bool switchOnly, jobject exception) {
        jclass cls = findClass(kAttachmentClass);
        jmethodID method = jenv->GetMethodID(
            cls, "openAttachment",
            "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;IJZLjava/lang/Object;)J");
        jstring nodeName = jenv->NewStringUTF("inst1");
        jstring who = user ? jenv->NewStringUTF(user) : nullptr;
        jstring secret = password ? jenv->NewStringUTF(password) : nullptr;
        const jlong result = jenv->CallLongMethod(attachment_, method, nodeName, who, secret, node, context,
                                                  static_cast<jboolean>(switchOnly), exception);
        EXPECT_EQ(takeException(), "");
        return result;
    }
    void close(jlong context, jobject exception) {
        jclass cls = findClass(kAttachmentClass);
        jmethodID method = jenv->GetMethodID(cls, "closeAttachment", "(JLjava/lang/Object;)V");
        jenv->CallVoidMethod(attachment_, method, context, exception);
        EXPECT_EQ(takeException(), "");
    }
    jint codeOf(jobject exception) { return callInt(exception, kExceptionClass, "getSqlCode", "()I"); }
    uint16_t setting(uint16_t type) {
        sqle_conn_setting value{type, 0};
        sqlca ca;
        EXPECT_EQ(sqleqryc_api(&value, 1, &ca), 0);
        return value.value;
    }

    const zqtest::PamTestService pam_{{{ownUser(), kPassword}}};
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY}, "inst1"};
    jobject attachment_ = nullptr;
};

TEST_F(ToolsAttachment, WrongPasswordGivesTheLogOnsRefusalAndTheRightOneAttaches) {
    jobject refused = newObject(kExceptionClass);
    const jlong failed = open(ownUser().c_str(), "wrong", -1, 0, false, refused);
    EXPECT_EQ(codeOf(refused), SQLE_RC_LOGON_REFUSED);
    EXPECT_NE(failed, 0) << "the context was begun";
    // Its close ends it although it holds no attachment.
    jobject closed = newObject(kExceptionClass);
    close(failed, closed);
    EXPECT_EQ(codeOf(closed), SQLE_RC_NOT_ATTACHED);
    jobject again = newObject(kExceptionClass);
    close(failed, again);
    EXPECT_EQ(codeOf(again), SQLE_RC_CTX_NOT_VALID);

    jobject accepted = newObject(kExceptionClass);
    const jlong context = open(ownUser().c_str(), kPassword, -1, 0, false, accepted);
    EXPECT_EQ(codeOf(accepted), 0);
    ASSERT_NE(context, 0);
    jobject detached = newObject(kExceptionClass);
    close(context, detached);
    EXPECT_EQ(codeOf(detached), 0);
    // The number is spent: the context is ended.
    jobject second = newObject(kExceptionClass);
    close(context, second);
    EXPECT_EQ(codeOf(second), SQLE_RC_CTX_NOT_VALID);
    EXPECT_EQ(callObject(second, kExceptionClass, "getSqlState", "()Ljava/lang/String;") != nullptr, true);
}

TEST_F(ToolsAttachment, SwitchOnlyWithoutAContextAnswersMinusOne) {
    jobject exception = newObject(kExceptionClass);
    EXPECT_EQ(open(nullptr, nullptr, -1, 0, true, exception), 0);
    EXPECT_EQ(codeOf(exception), -1);
    // A number that names no context is refused, whatever the path.
    for (const bool switchOnly : {true, false}) {
        jobject forged = newObject(kExceptionClass);
        EXPECT_EQ(open(nullptr, nullptr, -1, 0x12345, switchOnly, forged), 0x12345);
        EXPECT_EQ(codeOf(forged), SQLE_RC_CTX_NOT_VALID);
    }
}

TEST_F(ToolsAttachment, NodeNumberSetsBothNodesAndMinusOneSkipsTheSettings) {
    jobject skipped = newObject(kExceptionClass);
    const jlong plain = open(nullptr, nullptr, -1, 0, false, skipped);
    EXPECT_EQ(codeOf(skipped), 0);
    // The context is current on this thread (the test's is the Java thread).
    EXPECT_EQ(setting(SQL_ATTACH_NODE), SQL_NODE_NOT_SET);
    EXPECT_EQ(setting(SQL_CONNECT_NODE), SQL_NODE_NOT_SET);
    jobject set = newObject(kExceptionClass);
    const jlong onNode = open(nullptr, nullptr, 0, 0, false, set);
    EXPECT_EQ(codeOf(set), 0);
    EXPECT_EQ(setting(SQL_ATTACH_NODE), 0);
    EXPECT_EQ(setting(SQL_CONNECT_NODE), 0);
    // A node the instance lacks: the settings take it, the attach finds no node there.
    jobject missing = newObject(kExceptionClass);
    const jlong elsewhere = open(nullptr, nullptr, 1, 0, false, missing);
    EXPECT_EQ(codeOf(missing), SQLE_RC_NOT_STARTED);
    // Switching back to the first context and closing each in turn.
    jobject switched = newObject(kExceptionClass);
    EXPECT_EQ(open(nullptr, nullptr, 5, plain, true, switched), plain);
    EXPECT_EQ(codeOf(switched), 0);
    EXPECT_EQ(setting(SQL_ATTACH_NODE), SQL_NODE_NOT_SET) << "switch only: no settings";
    for (const jlong context : {plain, onNode}) {
        jobject closed = newObject(kExceptionClass);
        close(context, closed);
        EXPECT_EQ(codeOf(closed), 0);
    }
    jobject closed = newObject(kExceptionClass);
    close(elsewhere, closed);
    EXPECT_EQ(codeOf(closed), SQLE_RC_NOT_ATTACHED);
}

// Under the library's trace word (412 / 4) the attach records its entry,
// the sqlca after the settings (probe 20) and after the attach (probe 30),
// and its exit, under the function id 0x1B38002E.
TEST_F(ToolsAttachment, TheTraceWordRecordsTheAttachsSteps) {
    sqltSetTraceFlags(412 / 4, SQLT_TRACE_ENTRY | SQLT_TRACE_EXIT | SQLT_TRACE_DATA);
    jobject exception = newObject(kExceptionClass);
    const jlong context = open(nullptr, nullptr, 0, 0, false, exception);
    sqltSetTraceFlags(412 / 4, 0);
    EXPECT_EQ(codeOf(exception), 0);
    close(context, newObject(kExceptionClass));
    char folder[SQLT_DIAG_PATH_SIZE] = {};
    ASSERT_EQ(sqltGetDiagPath(folder, 1), 0);
    std::ifstream trace(std::string(folder) + "/kvttrace." + std::to_string(getpid()) + ".trc");
    std::vector<std::string> lines;
    for (std::string line; std::getline(trace, line);)
        if (line.find("1b38002e") != std::string::npos || line.find("1B38002E") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 4u) << "entry, probes 20 and 30, exit";
    EXPECT_NE(lines[0].find(" entry"), std::string::npos) << lines[0].substr(0, 120);
    EXPECT_NE(lines[1].find("data probe:20 [136]"), std::string::npos) << lines[1].substr(0, 120);
    EXPECT_NE(lines[2].find("data probe:30 [136]"), std::string::npos) << lines[2].substr(0, 120);
    EXPECT_NE(lines[3].find(" exit"), std::string::npos) << lines[3].substr(0, 120);
}

// The sqlerrmc walk: one token per 0xFF, one more after the last when
// sqlerrml is positive.
TEST(ToolsAttachmentTokens, SqlerrmcSplitsAtEachSeparator) {
    struct Case {
        std::string bytes;
        int16_t length;
        std::vector<std::string> tokens;
    } cases[] = {
        {"", 0, {}},
        {"abc", 0, {}},
        {"abc", 3, {"abc"}},
        {"a\xFF" "b", 3, {"a", "b"}},
        {"a\xFF" "b\xFF", 4, {"a", "b", ""}},
        {"a\xFF", 0, {"a"}},
        {"\xFF\xFF", 2, {"", "", ""}},
        {std::string(70, 'x'), 70, {std::string(70, 'x')}},
    };
    for (const Case& c : cases) {
        sqlca ca;
        std::memset(&ca, 0, sizeof ca);
        std::memcpy(ca.sqlerrmc, c.bytes.data(), c.bytes.size());
        ca.sqlerrml = c.length;
        EXPECT_EQ(toolsjni::sqlcaTokens(ca), c.tokens) << c.bytes;
    }
}

using ToolsAttachmentSqlca = ToolsJvmTest;

// Every field reaches the exception object; a token with a 4-byte UTF-8
// character is made from UTF-16, without a warning of the checked machine.
TEST_F(ToolsAttachmentSqlca, EveryFieldReachesTheExceptionObject) {
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    ca.sqlcode = -204;
    std::memcpy(ca.sqlstate, "42704", 5);
    std::memcpy(ca.sqlerrp, "SQLNQ0F5", 8);
    const std::string tokens = "T1\xFF\xF0\x9F\x98\x80";
    std::memcpy(ca.sqlerrmc, tokens.data(), tokens.size());
    ca.sqlerrml = static_cast<int16_t>(tokens.size());
    jobject exception = newObject(kExceptionClass);
    toolsjni::toolsSetSqlca(jenv, exception, &ca);
    ASSERT_EQ(takeException(), "");
    EXPECT_EQ(callInt(exception, kExceptionClass, "getSqlCode", "()I"), -204);
    EXPECT_EQ(textOf(callObject(exception, kExceptionClass, "getSqlState", "()Ljava/lang/String;")), "42704");
    EXPECT_EQ(textOf(callObject(exception, kExceptionClass, "getSqlErrp", "()Ljava/lang/String;")), "SQLNQ0F5");
    auto array = static_cast<jobjectArray>(
        callObject(exception, kExceptionClass, "getSqlErrmcTokens", "()[Ljava/lang/String;"));
    ASSERT_NE(array, nullptr);
    ASSERT_EQ(jenv->GetArrayLength(array), 2);
    EXPECT_EQ(textOf(jenv->GetObjectArrayElement(array, 0)), "T1");
    EXPECT_EQ(textOf(jenv->GetObjectArrayElement(array, 1)), "\xF0\x9F\x98\x80");
}

TEST_F(ToolsAttachmentSqlca, AClassWithoutTheTokenSetterGetsTheRest) {
    sqlca ca;
    std::memset(&ca, 0, sizeof ca);
    ca.sqlcode = -1;
    ca.sqlerrml = 1;
    ca.sqlerrmc[0] = 'x';
    jobject exception = newObject("ToolsPlainSqlException");
    toolsjni::toolsSetSqlca(jenv, exception, &ca);
    EXPECT_EQ(takeException(), "");
    EXPECT_EQ(intField(exception, "code"), -1);
    toolsjni::toolsSetSqlca(jenv, nullptr, &ca);  // a null object: nothing to fill
}

}  // namespace
}  // namespace toolsjnitest
