// The connection information: both forms of a triple, the matching rules
// into the request's and the members' credential pairs, and values that
// the fields cannot take.
#include <gtest/gtest.h>

#include <cstring>

#include "promotesteps.h"

namespace {

using namespace satpromote;

struct Parsed {
    int rc;
    std::string code, server, user, password;
    uint16_t consumed;
};

Parsed parse(bool counted, std::string_view text) {
    Logon logon;
    uint16_t consumed = 0;
    StepCode code;
    const int rc = counted ? readCountedLogon(text, logon, consumed, code) : readBlankSeparatedLogon(text, logon, consumed, code);
    return {rc, std::string(code.view()), std::string(logon.server), std::string(logon.user), std::string(logon.password),
            consumed};
}

TEST(ConnectionInfo, ReadsOneTripleOfEitherForm) {
    const std::string long31(31, 'u');
    const struct {
        bool counted;
        std::string text;
        int rc;
        const char* code;
        const char* server;
        const char* user;
        const char* password;
        uint16_t consumed;
    } cases[] = {
        {false, "CTLSRV ADMIN pw\n", 0, "", "CTLSRV", "ADMIN", "pw", 16},
        {false, "  CTLSRV\tADMIN  pw", 4, "", "CTLSRV", "ADMIN", "pw", 0},
        {false, "CTLSRV ADMIN pw  TGTSRV U P", 0, "", "CTLSRV", "ADMIN", "pw", 17},
        {false, "", 400, "PUI000", "", "", "", 0},
        {false, "   ", 400, "PUI000", "", "", "", 0},
        {false, "CTLSRV", 400, "PUI001", "", "", "", 0},
        {false, "CTLSRV ", 400, "PUI006", "", "", "", 0},
        {false, "CTLSRV ADMIN", 400, "PUI006", "", "", "", 0},
        {false, "CTLSRV ADMIN ", 400, "PUI005", "", "", "", 0},
        {false, "CTLSRV " + long31 + " pw", 400, "PUI004", "", "", "", 0},
        {true, "3,ABC4,USER2,PW", 4, "", "ABC", "USER", "PW", 15},
        {true, "3,ABC4,USER2,PW6,TGTSRV1,U1,P", 0, "", "ABC", "USER", "PW", 15},
        {true, "3,A,C4,U SR2,P ", 4, "", "A,C", "U SR", "P ", 15},
        {true, "", 400, "PUI008", "", "", "", 0},
        {true, "X,ABC", 400, "PUI000", "", "", "", 0},
        {true, "5,ABC", 400, "PUI000", "", "", "", 0},      // the length of the whole text
        {true, "3ABC4,USER2,PW", 400, "PUI003", "", "", "", 0},   // no comma
        {true, "8,ABC4,US", 400, "PUI003", "", "", "", 0},       // past the text
        {true, "3,ABC9,USER", 400, "PUI003", "", "", "", 0},
        {true, "3,ABC", 400, "PUI000", "", "", "", 0},          // no second field
        {true, "99999,A", 400, "PUI003", "", "", "", 0},
        {true, "3,ABC31," + long31 + "2,PW", 400, "PUI004", "", "", "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((c.counted ? "counted: " : "blank: ") + c.text);
        const Parsed p = parse(c.counted, c.text);
        EXPECT_EQ(p.rc, c.rc);
        EXPECT_EQ(p.code, c.code);
        if (c.rc > 4) continue;
        EXPECT_EQ(p.server, c.server);
        EXPECT_EQ(p.user, c.user);
        EXPECT_EQ(p.password, c.password);
        if (c.rc == 0) EXPECT_EQ(p.consumed, c.consumed);
    }
}

void addMember(MemberList& members, const char* alias) {
    MemberEntry& e = members.entries[members.count++];
    strcpy(e.alias, alias);
}

TEST(ConnectionInfo, StoresEachTripleWhereItsServerIsNamedFirstTripleWins) {
    PromoteRequest request;
    request.kind = 50;
    ASSERT_TRUE(request.controlServerAlias.assign("CTLSRV"));
    ASSERT_TRUE(request.memberTargetAlias.assign("TGTSRV"));
    ASSERT_TRUE(request.connectionInfo.assign(
        "CTLSRV cu cp\n TGTSRV tu tp SRCSRV su sp CTLSRV other other ctlsrv lower lower SRC2 s2 p2"));
    MemberList members;
    StepCode code;
    ASSERT_EQ(growMemberList(&members, code), 0);
    addMember(members, "SRCSRV");
    addMember(members, "SRC2");
    addMember(members, "SRCSRV");
    addMember(members, "NOLOGON");
    ASSERT_EQ(readConnectionInfo(request, &members, code), 0) << code.view();
    EXPECT_EQ(request.controlUser.view(), "cu");
    EXPECT_EQ(request.controlPassword.view(), "cp");
    EXPECT_EQ(request.targetUser.view(), "tu");
    EXPECT_EQ(request.sourceUser.view(), "") << "kind 50 has no source pair";
    EXPECT_STREQ(members.entries[0].user, "su");
    EXPECT_STREQ(members.entries[0].password, "sp");
    EXPECT_STREQ(members.entries[1].user, "s2");
    EXPECT_STREQ(members.entries[2].user, "su");
    EXPECT_STREQ(members.entries[3].user, "");

    // Kind 49: the source pair for the member source alias; kind 51 counted.
    PromoteRequest set;
    set.kind = 49;
    ASSERT_TRUE(set.memberSourceAlias.assign("SRCSRV"));
    ASSERT_TRUE(set.connectionInfo.assign("SRCSRV su sp"));
    EXPECT_EQ(readConnectionInfo(set, nullptr, code), 0);
    EXPECT_EQ(set.sourcePassword.view(), "sp");
    PromoteRequest counted;
    counted.kind = 51;
    ASSERT_TRUE(counted.controlServerAlias.assign("CTL SRV"));
    ASSERT_TRUE(counted.connectionInfo.assign("7,CTL SRV2,u 3,p,w"));
    EXPECT_EQ(readConnectionInfo(counted, nullptr, code), 0);
    EXPECT_EQ(counted.controlUser.view(), "u ");
    EXPECT_EQ(counted.controlPassword.view(), "p,w");
    // An empty server names no alias, even an empty one.
    PromoteRequest empty;
    empty.kind = 51;
    ASSERT_TRUE(empty.connectionInfo.assign("0,1,u1,p"));
    EXPECT_EQ(readConnectionInfo(empty, nullptr, code), 0);
    EXPECT_EQ(empty.targetUser.view(), "");
}

TEST(ConnectionInfo, StopsAtTheFirstBadTripleKeepingWhatCameBefore) {
    PromoteRequest request;
    request.kind = 49;
    ASSERT_TRUE(request.controlServerAlias.assign("CTLSRV"));
    ASSERT_TRUE(request.connectionInfo.assign("CTLSRV cu cp TGTSRV tu"));
    StepCode code;
    EXPECT_EQ(readConnectionInfo(request, nullptr, code), 400);
    EXPECT_TRUE(code.is("PUI006"));
    EXPECT_EQ(request.controlUser.view(), "cu");
    // No text: nothing to do; kind 48 has none; an unknown kind GUI001.
    PromoteRequest none;
    none.kind = 50;
    EXPECT_EQ(readConnectionInfo(none, nullptr, code), 0);
    none.kind = 48;
    ASSERT_TRUE(none.connectionInfo.assign("garbage"));
    EXPECT_EQ(readConnectionInfo(none, nullptr, code), 0);
    none.kind = 52;
    EXPECT_EQ(readConnectionInfo(none, nullptr, code), 100);
    EXPECT_TRUE(code.is("GUI001"));
}

}  // namespace
