// The member loop of request kinds 50 and 51 with a subscription-set
// generator of the test: the arguments by member kind, which member closes
// its group, the section marker lines in script 1 and the member index,
// the warning, and every way the loop stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "promotecall.h"

namespace {

using namespace satpromote;

// What one member's generator call does: a text into script 1 (none when
// empty), its result and, with one, its step code.
struct Answer {
    const char* text = "";
    int result = 0;
    const char* code = nullptr;
};

struct Seen {
    std::vector<std::string> calls;
    std::vector<Answer> answers;
};
Seen g_seen;

int generator(SQLHENV, SQLHDBC, ProcessedObjectList** processed, const char* controlServerAlias,
              const char* controlAlias, const char* controlServer, const char* qualifier, const char* written,
              const char* set, const char* partner, const char* sourceServer, const char* sourceAlias,
              const char* targetServer, const char* targetAlias, const char* whos, const char* sourceUser,
              const char* sourcePassword, const char* targetUser, const char* targetPassword, const char* controlUser,
              const char*, int32_t group, const char* version, char*, PromoteScript* s1, PromoteScript* s2,
              PromoteScript* s3, PromoteScript* s4, StepCode& code, sqlca&) {
    g_seen.calls.push_back(std::string(set) + "/" + partner + " " + whos + " " + sourceServer + "@" + sourceAlias +
                           " " + targetServer + "@" + targetAlias + " " + sourceUser + ":" + sourcePassword + " " +
                           targetUser + ":" + targetPassword + " " + controlUser + " " + controlServerAlias + " " +
                           qualifier + "=" + written + " " + std::to_string(group) + " " + version +
                           (controlAlias || controlServer ? " concrete" : "") +
                           (processed && s1 && s2 && s3 && s4 ? "" : " missing"));
    const size_t n = g_seen.calls.size() - 1;
    const Answer a = n < g_seen.answers.size() ? g_seen.answers[n] : Answer{};
    // The generator clears the step code on entry.
    code.set("");
    if (*a.text) {
        EXPECT_EQ(writeScriptLine(a.text, *s1), 0);
    }
    if (a.code) code.set(a.code);
    return a.result;
}

struct Member {
    const char* alias;
    int16_t kind;
    const char* set;
    const char* whos;
};

class MemberLoop : public testing::Test {
protected:
    void SetUp() override {
        g_seen = Seen{};
        promoteSteps().subscriptionSet = generator;
        m_call.processed = newProcessedObjectList();
        (void)m_call.request.controlServerAlias.assign("CTLSRV");
        (void)m_call.request.applyQualifier.assign("AQ1");
        (void)m_call.request.memberTargetAlias.assign("HUB");
        (void)m_call.request.targetServer.assign("HUBSRV");
        (void)m_call.request.targetUser.assign("tu");
        (void)m_call.request.targetPassword.assign("tp");
        (void)m_call.request.controlUser.assign("cu");
        (void)m_call.request.appVersion.assign("V1");
        m_call.request.groupNumber = 4;
        for (PromoteScript& s : m_call.scripts) ASSERT_TRUE(s.create(4096));
    }
    void TearDown() override {
        freeProcessedObjectList(m_call.processed);
        m_call.processed = nullptr;
        promoteSteps() = defaultPromoteSteps();
    }
    // A fresh loop state for the next case of a table.
    void reset() {
        g_seen = Seen{};
        m_call.members.release();
        m_call.members.count = -1;
        m_call.request.memberIndex.clear();
        m_call.warning = false;
        m_call.code.set("NO_ERR");
        for (PromoteScript& s : m_call.scripts) ASSERT_TRUE(s.create(4096));
    }
    void members(const std::vector<Member>& list) {
        StepCode code;
        ASSERT_EQ(growMemberList(&m_call.members, code), 0);
        for (const Member& m : list) {
            if (m_call.members.count + 1 == m_call.members.capacity) {
                ASSERT_EQ(growMemberList(&m_call.members, code), 0);
            }
            MemberEntry& e = m_call.members.entries[++m_call.members.count - 1];
            strcpy(e.alias, m.alias);
            strcpy(e.server, (std::string(m.alias) + "SRV").c_str());
            strcpy(e.setName, m.set);
            strcpy(e.whosOnFirst, m.whos);
            strcpy(e.user, (std::string("u") + m.alias).c_str());
            strcpy(e.password, (std::string("p") + m.alias).c_str());
            e.kind = m.kind;
        }
    }
    std::string script1() const { return std::string(m_call.scripts[0].text()); }
    static std::string marker(const std::string& alias, size_t offset) {
        return "\n- " + alias + ":" + std::to_string(offset) + "-" + kSectionMarker + "\n\n";
    }

    PromoteCall m_call;
};

TEST_F(MemberLoop, PassesEachMembersArgumentsByItsKind) {
    members({{"B", 0, "S1", "S"}, {"A", 1, "S2", "F"}, {"B", 2, "S2", "S"}});
    ASSERT_EQ(runMemberLoop(m_call), 0);
    // Kind 1 exchanges the roles; kind 2 has no partner set name.
    EXPECT_EQ(g_seen.calls, (std::vector<std::string>{
                                "S1/S1 S BSRV@B HUBSRV@HUB uB:pB tu:tp cu CTLSRV AQ1=AQ1 4 V1",
                                "S2/S2 F HUBSRV@HUB ASRV@A tu:tp uA:pA cu CTLSRV AQ1=AQ1 4 V1",
                                "S2/ S BSRV@B HUBSRV@HUB uB:pB tu:tp cu CTLSRV AQ1=AQ1 4 V1",
                            }));
    // The request holds the last member.
    EXPECT_EQ(m_call.request.memberSourceAlias.str(), "B");
    EXPECT_EQ(m_call.request.setName.str(), "S2");
    EXPECT_EQ(m_call.request.partnerSetName.str(), "");
    EXPECT_EQ(m_call.request.sourcePassword.view(), "pB");
}

// The groups that members close, as the marker lines and the index show.
TEST_F(MemberLoop, MarksTheEndOfEachGroup) {
    const struct {
        const char* name;
        std::vector<Member> members;
        std::vector<Answer> answers;
        std::string script;  // expected script 1, markers written as @alias@
        int result;
        const char* code;
    } cases[] = {
        {"A, A, B", {{"A", 0, "S1", "S"}, {"A", 0, "S2", "S"}, {"B", 0, "S3", "S"}},
         {{"X1;"}, {"X2;"}, {"X3;"}}, "X1;\nX2;\n@A@X3;\n@B@", 0, ""},
        {"B, A(1), B(2), C", {{"B", 0, "S1", "S"}, {"A", 1, "S2", "F"}, {"B", 2, "S2", "S"}, {"C", 0, "S3", "S"}},
         {{"X1;"}, {"X2;"}, {"X3;"}, {"X4;"}}, "X1;\nX2;\nX3;\n@B@X4;\n@C@", 0, ""},
        {"B, A(1) at the end", {{"B", 0, "S1", "S"}, {"A", 1, "S2", "F"}}, {{"X1;"}, {"X2;"}}, "X1;\n@B@X2;\n", 0, ""},
        {"one member", {{"A", 0, "S1", "S"}}, {{"X1;"}}, "X1;\n@A@", 0, ""},
        {"NO_MBR for the group's last member", {{"A", 0, "S1", "S"}, {"B", 0, "S2", "S"}},
         {{"X1;"}, {"", 0, "NO_MBR"}}, "X1;\n@A@", 0, "NO_MBR"},
        {"NO_MBR in the middle of a group", {{"A", 0, "S1", "S"}, {"A", 0, "S2", "S"}},
         {{"", 0, "NO_MBR"}, {"X2;"}}, "X2;\n@A@", 0, ""},
        {"a group while script 1 is empty", {{"A", 0, "S1", "S"}, {"B", 0, "S2", "S"}}, {{""}, {"X2;"}},
         "X2;\n@B@", 0, ""},
        {"-1 from a middle member", {{"A", 0, "S1", "S"}, {"B", 0, "S2", "S"}, {"C", 0, "S3", "S"}},
         {{"X1;"}, {"X2;", -1, "IMP_TS"}, {"X3;"}}, "X1;\n@A@X2;\n@B@X3;\n@C@", 0, ""},
        {"-1 from the last member", {{"A", 0, "S1", "S"}, {"B", 0, "S2", "S"}}, {{"X1;"}, {"X2;", -1, "IMP_TS"}},
         "X1;\n@A@X2;\n@B@", -1, "IMP_TS"},
        {"a failing member stops the loop", {{"A", 0, "S1", "S"}, {"A", 0, "S2", "S"}, {"B", 0, "S3", "S"}},
         {{"X1;"}, {"X2;", 200, "SUB003"}, {"X3;"}}, "X1;\nX2;\n@A@", 200, "SUB003"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        members(c.members);
        g_seen.answers = c.answers;
        EXPECT_EQ(runMemberLoop(m_call), c.result);
        EXPECT_EQ(m_call.code.view(), c.code);
        // The markers in the script where the index says, each offset at the
        // line feed that starts the empty line before its marker line.
        std::string expected = c.script, index;
        for (size_t at = expected.find('@'); at != std::string::npos; at = expected.find('@')) {
            const size_t end = expected.find('@', at + 1);
            const std::string alias = expected.substr(at + 1, end - at - 1);
            expected.replace(at, end - at + 1, marker(alias, at));
            index += (index.empty() ? "" : ",") + alias + ":" + std::to_string(at);
        }
        EXPECT_EQ(script1(), expected);
        EXPECT_EQ(m_call.request.memberIndex, index);
        const bool warned = c.name == std::string("-1 from a middle member") || c.result == -1;
        EXPECT_EQ(m_call.warning, warned);
    }
}

TEST_F(MemberLoop, StopsWhenTheIndexWouldPassItsLimit) {
    // Aliases of 8 characters: an entry "AAAAAAAA:nnnn" of 13, 14 with its comma.
    std::vector<Member> list;
    std::vector<std::string> aliases;
    for (int i = 0; i < 400; ++i) {
        char alias[9];
        snprintf(alias, sizeof alias, "M%07d", i);
        aliases.push_back(alias);
    }
    for (const std::string& a : aliases) list.push_back({a.c_str(), 0, "S1", "S"});
    for (PromoteScript& s : m_call.scripts) ASSERT_TRUE(s.create(200000));
    members(list);
    g_seen.answers.assign(400, Answer{"X;"});
    EXPECT_EQ(runMemberLoop(m_call), 501);
    EXPECT_EQ(m_call.code.view(), "PRO001");
    const std::string& index = m_call.request.memberIndex;
    EXPECT_LE(index.size(), 4000u);
    // The member whose entry would not fit ran, no later one did.
    const size_t entries = std::count(index.begin(), index.end(), ',') + 1;
    EXPECT_EQ(g_seen.calls.size(), entries + 1);
    const std::string offset = std::to_string(m_call.scripts[0].length);
    EXPECT_GT(index.size() + offset.size() + 8 + 2, 4000u);
    EXPECT_EQ(index.rfind(',' + aliases[entries - 1] + ':'), index.rfind(','));
}

TEST_F(MemberLoop, StopsWhenScriptOneHasNoRoomForAMarkerLine) {
    ASSERT_TRUE(m_call.scripts[0].create(40));
    members({{"A", 0, "S1", "S"}, {"B", 0, "S2", "S"}});
    g_seen.answers = {{"X123456789012345678901234567890;"}};
    EXPECT_EQ(runMemberLoop(m_call), 500);
    EXPECT_EQ(m_call.code.view(), "PROLO0");
    // The group's alias stands in the index without its offset.
    EXPECT_EQ(m_call.request.memberIndex, "A");
    EXPECT_EQ(g_seen.calls.size(), 1u);
    EXPECT_EQ(script1(), "X123456789012345678901234567890;\n");
}

}  // namespace
