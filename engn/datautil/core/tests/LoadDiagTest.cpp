// The diagnostic-log entries of sqluReportErrToDiag, sqluLogLoadInfo and
// sqluLogErrData, byte for byte.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "DatautilTestSupport.h"
#include "sqluint.h"

namespace {

using datautiltest::DiagCapture;
using datautiltest::ThreadStaticData;

// Checks the text of diagnostic entries: the report line with and without a load id, the cutting
// of overlong input, and the load id in front of information entries. The tests capture the log
// with DiagCapture, write an entry and mostly pick it out again by its function number. Expected
// pointers go through the same %p formatting, since their text depends on the C library.
// LoadIdScope changes the thread's static data, so a ThreadStaticData object has to be made before
// it and outlive it.
std::string pointerText(const void* p) {
    char text[32];
    std::snprintf(text, sizeof text, "%p", p);
    return text;
}

// Gives the thread a load identification for the object's life.
class LoadIdScope {
public:
    // The id is stored as a pointer and not copied, so the string must outlive the scope; the
    // tests pass literals. The agent is merely the address of a static int and must not be read as
    // an agent block.
    LoadIdScope(SQLO_STATIC_DATA* sd, const char* id) : sd_(sd) {
        static int agentStandIn;
        sd_->agent = &agentStandIn;
        sd_->loadId = const_cast<char*>(id);
    }
    // Sets both fields to null and not to their earlier values, so these scopes must not be
    // nested.
    ~LoadIdScope() {
        sd_->agent = nullptr;
        sd_->loadId = nullptr;
    }

private:
    SQLO_STATIC_DATA* sd_;
};

TEST(LoadDiagReport, WithoutALoadOneLine) {
    DiagCapture diag;
    const intptr_t value = 0x1234;
    sqluReportErrToDiag("open locfile for read failed!", -3508, value, 57, "sqlulocf");
    const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].body, "open locfile for read failed! -3508, " + pointerText(reinterpret_cast<void*>(value)) +
                                   ",  Detected in file: sqlulocf, line 57");
    EXPECT_NE(entries[0].header.find("COMPONENT:21 FUNCTION:647 PROBE:0 LEVEL:2"), std::string::npos)
        << entries[0].header;
}

TEST(LoadDiagReport, WithALoadIdTheSecondForm) {
    ThreadStaticData thread;
    LoadIdScope scope(thread.get(), "4711.2026-12-28-18.00.00.000000.0 (-1;-1)");
    DiagCapture diag;
    sqluReportErrToDiag("Check pool", -1042, 0, 9, "sqluvppo");
    const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
    ASSERT_EQ(entries.size(), 1u);
    // Apart from the extra first line, this form has no blank between the comma and the word line,
    // unlike the form without a load.
    EXPECT_EQ(entries[0].body, "LOADID: 4711.2026-12-28-18.00.00.000000.0 (-1;-1)\nCheck pool -1042, " +
                                   pointerText(nullptr) + ",  Detected in file: sqluvppo,line 9");
}

// An agent is set here, so it is the empty id alone that selects the one-line form.
TEST(LoadDiagReport, EmptyLoadIdIsNoLoad) {
    ThreadStaticData thread;
    LoadIdScope scope(thread.get(), "");
    DiagCapture diag;
    sqluReportErrToDiag("m", 1, 0, 2, "mod");
    const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].body.rfind("m 1, ", 0), 0u);
}

TEST(LoadDiagReport, LongModuleKeepsItsLastTwoHundredAndNullMessageIsEmpty) {
    DiagCapture diag;
    std::string module(50, 'a');
    for (int i = 0; i < 200; ++i) module += char('0' + i % 10);
    ASSERT_EQ(module.size(), 250u);
    sqluReportErrToDiag(nullptr, 0, 0, 1, module.c_str());
    const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
    ASSERT_EQ(entries.size(), 1u);
    // Of the 250 characters the 50 letters in front are dropped and the 200 digits stay, which is
    // substr(50). The null message leaves the body starting with the blank before the code.
    EXPECT_EQ(entries[0].body, " 0, " + pointerText(nullptr) + ",  Detected in file: " + module.substr(50) + ", line 1");
}

TEST(LoadDiagReport, OverlongMessageStaysInsideItsBuffer) {
    ThreadStaticData thread;
    LoadIdScope scope(thread.get(), "1.id.0 (-1;-1)");
    DiagCapture diag;
    // 300 two-byte characters: far more than the entry's room.
    std::string message;
    for (int i = 0; i < 300; ++i) message += "\xC3\xA9";
    sqluReportErrToDiag(message.c_str(), 5, 0, 3, "m");
    const auto entries = diag.ofFunction(SQLU_FN_REPORT_ERR_TO_DIAG);
    ASSERT_EQ(entries.size(), 1u);
    const std::string& body = entries[0].body;
    // The message alone has 600 bytes, while the body may have at most 270.
    EXPECT_LE(body.size(), 1u + 270u - 1u);
    EXPECT_EQ(body.rfind("LOADID: 1.id.0 (-1;-1)\n\xC3\xA9", 0), 0u);
    // Cut on a character boundary: the text ends with a whole character.
    size_t pairs = body.size() - std::string("LOADID: 1.id.0 (-1;-1)\n").size();
    // The prefix takes 23 bytes, which leaves at most 247; whole two-byte characters fill at most
    // 246 of them. An odd rest would mean a split character.
    EXPECT_EQ(pairs % 2, 0u);
}

TEST(LoadDiagInfo, PrefixedWithTheLoadIdAndItsData) {
    DiagCapture diag;
    const uint32_t code = 0x87040055;
    sqluLogLoadInfo(21, 600, 10, "outcome: ", &code, sizeof code, 3);
    {
        ThreadStaticData thread;
        LoadIdScope scope(thread.get(), "9.t.1 (-1;-1)");
        sqluLogLoadInfo(21, 601, 11, "flush rc: ", nullptr, 0, 3);
    }
    const auto plain = diag.ofFunction(600);
    const auto prefixed = diag.ofFunction(601);
    ASSERT_EQ(plain.size(), 1u);
    ASSERT_EQ(prefixed.size(), 1u);
    EXPECT_EQ(plain[0].body.rfind("outcome:", 0), 0u) << plain[0].body;
    // Here the load id and the message share one line with a blank between them, where the report
    // form starts a new line.
    EXPECT_EQ(prefixed[0].body.rfind("LOADID: 9.t.1 (-1;-1) flush rc:", 0), 0u) << prefixed[0].body;
}

TEST(LoadDiagInfo, LabelledDataItem) {
    DiagCapture diag;
    const int32_t rc = -3508;
    sqluLogErrData("rc", &rc, sizeof rc, 1);
    EXPECT_NE(diag.all().find("rc"), std::string::npos);
}

}  // namespace
