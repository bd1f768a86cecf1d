// The entry cfgica: its table of 233 codes, the calls without a session,
// the gates in every mode, the switches it sets in requests, code 92 and
// the lock that serialises callers.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <fstream>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "CfgaTesting.h"
#include "ScratchFolder.h"
#include "cfgastatus.h"
#include "cfgatable.h"

namespace {

using cfgatest::call;
using cfgatest::RecordingClient;
using cfgatest::session;

// Calls the entry cfgica code by code and checks the result, the status it stored and the requests
// that reached the recording client. The tables below say which codes are unassigned, built, gated
// or in need of data; one test holds them against functionTable() and others loop over them to
// know what to expect. Tests start a session through the CfgaTest fixture and change its mode with
// codes 64 (local), 65 (system only) and 76 (remote). The stored status belongs to the latest
// call, so a test must read it before calling again.
std::string tagOf(const sqlca& ca) { return std::string(ca.sqlerrp, strnlen(ca.sqlerrp, sizeof ca.sqlerrp)); }
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, ca.sqlerrml); }

// The last call's status was -3000 with the diagnostic number as its one
// token and the tag "CFGICA".
testing::AssertionResult internalStatus(int diagnostic, const char* tag = "CFGICA") {
    const sqlca ca = cfga::lastCallStatusForTests();
    // The whole token area is compared: for 12 it must be "12" and one separator, so an additional
    // token fails too.
    const std::string tokens = std::to_string(diagnostic) + "\xFF";
    if (ca.sqlcode == CFGICA_RC_INTERNAL && tagOf(ca) == tag && tokensOf(ca) == tokens)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "sqlcode " << ca.sqlcode << ", tag \"" << tagOf(ca) << "\", tokens \""
                                       << tokensOf(ca) << "\"; wanted -3000 (" << diagnostic << ") under " << tag;
}

// The 39 codes that name no request.
const std::set<int> kUnassigned = {5,  6,  7,  12, 15, 16, 18, 20, 21,  22,  23,  24,  26,  27,  28,  30,  31,  34,  36,
                                   37, 44, 46, 49, 53, 54, 56, 58, 59, 61,  71,  75,  159, 160, 183, 210, 211, 214, 224,
                                   225};

// The gated codes: their gate and the tags their refusals carry.
struct GateCase {
    int code;
    cfga::Gate gate;
    // Null in the Test and Profile rows, since remote mode forwards those codes instead of
    // refusing them.
    const char* remoteTag;  // -3066 of the mode gate
    // Null in the Profile rows, which system-only mode lets through.
    const char* systemTag;  // -3065
};
using enum cfga::Gate;
// Codes 190, 193, 199 and 200 are refused under "cfgbldnd" in remote mode but under "cfgldndc" in
// system-only mode, which is why a row holds two tags.
const GateCase kGates[] = {
    {13, Mode, "cfgbndbi", "cfgbndbi"},    {40, Mode, "cfgchgpw", "cfgchgpw"},    {57, Mode, "cfgldlon", "cfgldlon"},
    {154, Mode, "cfgbndbu", "cfgbndbu"},   {155, Mode, "cfgbndco", "cfgbndco"},   {156, Mode, "cfgbnddi", "cfgbnddi"},
    {187, Mode, "cfgldlof", "cfgldlof"},   {222, Mode, "cfgldenv", "cfgldenv"},   {188, Mode, "cfgldcdb", "cfgldcdb"},
    {189, Mode, "cfgldudb", "cfgldudb"},   {190, Mode, "cfgbldnd", "cfgldndc"},  {193, Mode, "cfgbldnd", "cfgldndc"},
    {199, Mode, "cfgbldnd", "cfgldndc"},  {200, Mode, "cfgbldnd", "cfgldndc"},  {191, Mode, "cfgldndu", "cfgldndu"},
    {192, Mode, "cfgldchn", "cfgldchn"},   {194, Mode, "cfgldchn", "cfgldchn"},   {195, Mode, "cfgldnda", "cfgldnda"},
    {229, Mode, "cfgldchd", "cfgldchd"},   {55, Test, nullptr, "cfgtconn"},       {94, Test, nullptr, "cfgtconn"},
    {130, Test, nullptr, "cfgtconn"},      {131, Test, nullptr, "cfgtconn"},      {132, Test, nullptr, "cfgtconn"},
    {133, Test, nullptr, "cfgtconn"},      {4, Profile, nullptr, nullptr},        {47, Profile, nullptr, nullptr},
    {48, Profile, nullptr, nullptr},       {143, Profile, nullptr, nullptr},      {150, Profile, nullptr, nullptr},
};

// The codes whose operations are built; every other assigned code answers
// -3000 (12) in local mode.
const std::set<int> kBuilt = {0, 1, 2, 3, 4, 8, 9, 10, 11, 13, 14, 17, 19, 25, 29, 32, 33, 35, 38, 39, 40, 41, 42, 43, 45, 47, 48,
                              50, 51, 52, 55, 57, 60, 62, 63,
                              64, 65, 66, 67, 68, 69, 70, 72, 73, 74, 76, 77, 78, 79, 80, 81, 82, 83, 84, 85, 86, 87, 88, 89, 90,
                              91, 92, 93, 94, 95, 96, 97, 98, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                              112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 130, 131,
                              132, 133, 134, 135, 136, 137, 138, 139, 140, 141, 142, 143, 144, 145, 146, 147, 148, 149, 150, 151, 152,
                              153, 154, 155, 156, 157, 158, 161, 162, 163, 164, 165, 166, 167, 168, 169, 170, 171, 172, 173, 174,
                              175, 176, 177, 178, 179, 180, 181, 182, 184, 185, 186, 187, 188, 189, 190, 191, 192, 193, 194, 195,
                              196, 197, 198, 199, 200, 201, 202, 203, 204, 205, 206, 207, 208, 209, 212, 213, 215, 216, 217, 218,
                              219, 220, 221, 222, 223, 226, 227, 228, 229, 230, 231, 232};
// Built codes that need their data: without it -3000 (13).
const std::set<int> kNeedData = {2, 3, 4, 8, 9, 10, 11, 13, 14, 17, 19, 25, 29, 32, 33, 35, 38, 39, 40, 41, 42, 43, 45, 47, 50, 51,
                                 52, 55, 57, 62, 63, 66, 67, 68,
                                 69, 70, 72, 79, 80, 81, 88, 89, 90, 93, 99, 100, 101, 102, 103, 104, 105, 106, 107, 108, 109, 110,
                                 111, 115, 116, 119, 120, 121, 122, 123, 124, 125, 126, 127, 128, 129, 134, 135, 136, 138, 139, 140,
                                 141, 142, 146, 147, 148, 149, 150, 151, 152, 153, 154, 155, 156, 157, 161, 163, 165, 166, 181, 182,
                                 184, 185, 186, 188, 189, 190, 191, 192, 193, 194, 195, 196, 199, 200, 201, 202, 203, 204, 205, 206,
                                 207, 209, 212, 213, 216, 217, 218, 220, 221, 223, 226, 227, 228, 229, 230, 231, 232};
// Built codes that read or reset through the class library and answer its
// status (a directory of the test instance may be empty or missing).
const std::set<int> kLibraryStatus = {60, 73, 74, 82, 83, 84, 85, 86, 87, 113, 114, 117, 118, 197, 198};

class CfgicaTable : public cfgatest::CfgaTest {};

TEST_F(CfgicaTable, TheTableNamesEveryCodeButTheUnassignedWithThePartsGates) {
    const auto& table = cfga::functionTable();
    // Has to stop the test on failure, because the loops below index the table up to 232.
    ASSERT_EQ(table.size(), 233u);
    std::set<int> gated;
    // Collects the gated codes so that the next loop can require Gate::None of all the others; a
    // gate added to the table but not to kGates then fails.
    for (const GateCase& gate : kGates) {
        gated.insert(gate.code);
        EXPECT_EQ(table[gate.code].gate, gate.gate) << "code " << gate.code;
    }
    for (int code = 0; code < 233; ++code) {
        EXPECT_EQ(table[code].assigned, kUnassigned.count(code) == 0) << "code " << code;
        if (!gated.count(code)) {
            EXPECT_EQ(table[code].gate, cfga::Gate::None) << "code " << code;
        }
        // Ties kBuilt to the table: a code that gains or loses its operation must be added to or
        // taken out of the set in the same change.
        EXPECT_EQ(table[code].run != nullptr, kBuilt.count(code) == 1) << "code " << code;
    }
}

TEST_F(CfgicaTable, EveryAssignedCodeReachesItsOperationOrAnswersMinus3000) {
    startSession();
    // Starts at 2 because codes 0 and 1 start and end the session that the loop runs in.
    for (int code = 2; code < 233; ++code) {
        // The three mode codes are left out because the answers expected below hold for local
        // mode.
        if (kUnassigned.count(code) || code == 64 || code == 65 || code == 76) continue;
        // No data is passed, so a code either works without it or reports that it is missing.
        const cfgatest::Reply reply = call(code);
        if (!kBuilt.count(code)) {
            EXPECT_EQ(reply.rc, CFGICA_RC_INTERNAL) << "code " << code;
            EXPECT_TRUE(internalStatus(cfga::kNoOperation)) << "code " << code;
        } else if (kNeedData.count(code)) {
            EXPECT_EQ(reply.rc, CFGICA_RC_INTERNAL) << "code " << code;
            EXPECT_TRUE(internalStatus(cfga::kNoRequest)) << "code " << code;
        } else if (code == 112) {  // the catalogue from a profile checks its request itself
            // Code 112 is not in kNeedData because its refusal differs: diagnostic 1008 under the
            // tag "cfgcProf" instead of the entry's own under "CFGICA".
            EXPECT_EQ(reply.rc, CFGICA_RC_INTERNAL);
            EXPECT_TRUE(internalStatus(1008, "cfgcProf"));
        } else if (kLibraryStatus.count(code)) {
            // The class library may report an error of its own here; what is ruled out is -3000,
            // which would mean that the call never got as far as the library.
            EXPECT_NE(reply.rc, CFGICA_RC_INTERNAL) << "code " << code << ": " << reply.message;
        } else {
            // The release codes, the test lists without a list, the
            // environment refresh, the LDAP log-off and the reads.
            EXPECT_EQ(reply.rc, 0) << "code " << code << ": " << reply.message;
        }
        // A code that changed the mode by accident would falsify the result of each code after it,
        // so the mode is checked on every round.
        EXPECT_EQ(session().connectMode, CFGICA_MODE_LOCAL);
    }
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

TEST_F(CfgicaTable, UnassignedAndOutOfRangeCodesAnswerDiagnostic12) {
    startSession();
    std::vector<int> codes(kUnassigned.begin(), kUnassigned.end());
    // 233 and -1 lie just outside the table at either end, and the int limits show that a code is
    // checked against both bounds before it is used as an index.
    for (int code : {233, -1, INT_MIN, INT_MAX, 1000}) codes.push_back(code);
    // The answer must be the same in each mode; in remote mode an unknown code is refused here and
    // not forwarded, as the empty call list at the end confirms.
    for (int mode : {64, 65, 76}) {
        ASSERT_EQ(call(mode).rc, 0);
        for (int code : codes) {
            const cfgatest::Reply reply = call(code);
            EXPECT_EQ(reply.rc, CFGICA_RC_INTERNAL) << "code " << code;
            EXPECT_TRUE(internalStatus(cfga::kNoOperation)) << "code " << code;
            // The text is made from that status, the library's catalogue first.
            char expected[CFG_MESSAGE_BUFFER_SIZE] = {};
            // A null help area asks for the message alone. The status is still that of the call
            // above, as no other call has come between.
            cfga::formatMessageText(expected, nullptr, false, cfga::lastCallStatusForTests());
            EXPECT_EQ(reply.message, expected) << "code " << code;
            EXPECT_FALSE(reply.message.empty());
            EXPECT_FALSE(reply.help.empty());
        }
    }
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

TEST_F(CfgicaTable, WithoutASessionEveryCodeButTheStartAnswersDiagnostic71) {
    // Both pointers start at this array, and the checks compare addresses: without a session the
    // entry must leave the caller's pointers alone, not merely write empty texts.
    char sentinel[] = "unchanged";
    // The codes mix assigned, unassigned and out-of-range ones, since the missing session has to
    // be noticed before the code itself is judged.
    for (int code : {1, 2, 3, 5, 64, 94, 167, 232, 233, -1}) {
        char* message = sentinel;
        char* help = sentinel;
        const int rc = cfgica(code, nullptr, &message, &help);
        EXPECT_EQ(message, sentinel) << "code " << code;
        EXPECT_EQ(help, sentinel) << "code " << code;
        // Ending a session that does not exist succeeds. The fixture relies on this when it calls
        // code 1 before and after each test.
        if (code == 1) {
            EXPECT_EQ(rc, 0);
            continue;
        }
        EXPECT_EQ(rc, CFGICA_RC_INTERNAL) << "code " << code;
        EXPECT_TRUE(internalStatus(cfga::kNoSession)) << "code " << code;
    }
    EXPECT_EQ(cfga::currentSession(), nullptr);
}

class CfgicaGates : public cfgatest::CfgaTest {
protected:
    void SetUp() override {
        cfgatest::CfgaTest::SetUp();
        // The stream is a temporary, so the file is closed and complete when this statement ends,
        // before a test has it read.
        std::ofstream(profile_, std::ios::binary) << "[DB>N:A]\r\nDir_entry_type=REMOTE\r\n";
    }
    // Must stay ahead of the two paths: members are initialised in the order of declaration, and
    // both paths are made by calling scratch_.
    zqtest::ScratchFolder scratch_{"cfgagates"};
    std::string profile_ = scratch_.file("gates.spf");
    std::string exported_ = scratch_.file("exported.spf");
};

TEST_F(CfgicaGates, RemoteModeRefusesForwardsOrTakesTheRemotePathByGate) {
    startSession(76);
    for (const GateCase& gate : kGates) {
        // Forgets the previous code's calls, so the counts below belong to this code alone.
        RecordingClient::instance().reset();
        cfgExportRequest request{};
        cfgNode node;
        cfgProfile profile;
        profile.setName(profile_.c_str());
        // Code 150 writes into its request and code 4 reads its profile, so they need data of the
        // right type. The others get the node, which also shows whether a refused code has marked
        // it.
        void* data = gate.code == 47 || gate.code == 150 ? static_cast<void*>(&request)
                     : gate.code == 4                    ? static_cast<void*>(&profile)
                                                         : &node;
        const cfgatest::Reply reply = call(gate.code, data);
        const auto& calls = RecordingClient::instance().calls();
        const sqlca ca = cfga::lastCallStatusForTests();
        // Test and Profile share a branch because remote mode treats them alike: the call is
        // forwarded under its own code, with code 4 as the exception.
        switch (gate.gate) {
        case cfga::Gate::Mode:
            EXPECT_EQ(reply.rc, CFGICA_RC_REMOTE_MODE) << "code " << gate.code;
            EXPECT_EQ(tagOf(ca), gate.remoteTag) << "code " << gate.code;
            EXPECT_EQ(ca.sqlerrml, 0);
            EXPECT_TRUE(calls.empty()) << "code " << gate.code;
            // The LDAP node codes mark the entry they are given, but a refusal must come before
            // that and leave it as it was.
            EXPECT_EQ(node.ldap, 0) << "code " << gate.code;
            break;
        case cfga::Gate::Test:
        case cfga::Gate::Profile:
            if (gate.code == 4) {  // read here, then the remote instance asked and the read forwarded
                EXPECT_EQ(reply.rc, 0);
                // Stops the test on a wrong count, because the next lines index the recorded
                // calls.
                ASSERT_EQ(calls.size(), 2u);
                EXPECT_EQ(calls[0].task, 32);
                EXPECT_EQ(calls[1].task, 4);
                break;
            }
            EXPECT_EQ(reply.rc, 0) << "code " << gate.code;
            ASSERT_EQ(calls.size(), 1u) << "code " << gate.code;
            EXPECT_EQ(calls[0].task, gate.code);
            // The import is forwarded without its data.
            EXPECT_EQ(calls[0].data, gate.code == 48 ? nullptr : data) << "code " << gate.code;
            break;
        case cfga::Gate::None: break;
        }
    }
}

TEST_F(CfgicaGates, SystemOnlyModeRefusesTheModeAndTestGatesAndRunsTheProfileCodes) {
    startSession(65);
    for (const GateCase& gate : kGates) {
        cfgExportRequest request{};
        // The profile codes really run in this mode, so the export needs a path it can write. The
        // pointer leads into a member of the fixture and stays valid for the whole loop.
        request.profileName = exported_.data();
        request.exportKind = 3;
        cfgProfile profile;
        profile.setName(profile_.c_str());
        // Refused codes get the export request whatever type they normally take, because their
        // gate answers before the data matters.
        const cfgatest::Reply reply = call(gate.code, gate.code == 4 ? static_cast<void*>(&profile) : &request);
        const sqlca ca = cfga::lastCallStatusForTests();
        if (gate.gate == cfga::Gate::Profile) {
            // The imports run too: best effort, a failed step is a warning.
            if (gate.code == 48 || gate.code == 143)
                EXPECT_TRUE(reply.rc == 0 || reply.rc == CFGICA_RC_IMPORT_INCOMPLETE) << gate.code;
            else EXPECT_EQ(reply.rc, 0) << "code " << gate.code << ": " << reply.message;
            // Leaves before the tag comparison, as systemTag is null in the Profile rows.
            continue;
        }
        EXPECT_EQ(reply.rc, CFGICA_RC_SYSTEM_MODE) << "code " << gate.code;
        EXPECT_EQ(tagOf(ca), gate.systemTag) << "code " << gate.code;
        EXPECT_EQ(ca.sqlerrml, 0);
        EXPECT_FALSE(reply.message.empty());
    }
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

TEST_F(CfgicaGates, AModeOfAnotherValueLetsNoGatedCodeDoAnything) {
    startSession();
    // Written straight into the session, because the mode codes set only the three known modes; 7
    // is none of them.
    session().connectMode = 7;
    cfgLdapLogon logon{};
    // With a bind name in the request, code 57 would leave a trace in the session if it ran; the
    // check after the loop finds the session's name still empty.
    std::strcpy(logon.bindName, "cn=someone");
    for (const GateCase& gate : kGates) {
        cfgExportRequest request{};
        void* data = gate.code == 57 ? static_cast<void*>(&logon) : &request;
        EXPECT_EQ(call(gate.code, data).rc, 0) << "code " << gate.code;
        // Code 150 completes its request before its gate is asked, so its switch is on even in
        // this mode. Code 47 does so only past its gate and leaves the request untouched.
        EXPECT_EQ(request.extraSwitch1, gate.code == 150 ? 1 : 0) << "code " << gate.code;
    }
    EXPECT_STREQ(session().ldapBindName, "");
    EXPECT_TRUE(RecordingClient::instance().calls().empty());
}

TEST_F(CfgicaGates, ASuccessfulCallLeavesBothTextsEmpty) {
    startSession();
    // Code 5 is unassigned and leaves an error text behind, so the empty texts below show that the
    // next successful call cleared it.
    ASSERT_FALSE(call(5).message.empty());
    const cfgatest::Reply reply = call(64);
    EXPECT_EQ(reply.rc, 0);
    EXPECT_TRUE(reply.textsWritten);
    EXPECT_EQ(reply.message, "");
    EXPECT_EQ(reply.help, "");
    // The session keeps the code of the call that came last.
    EXPECT_EQ(session().currentCode, 64);
}

class CfgicaSwitches : public cfgatest::CfgaTest {};

TEST_F(CfgicaSwitches, Code150CompletesTheSelectionInEveryMode) {
    struct Case {
        const char* what;
        void (*select)(cfgExportRequest&);
        void (*check)(const cfgExportRequest&);
    };
    // The sums check several switches at once: for databases, 1 + 1 = 2 needs both on; for nodes,
    // 1 * 10 + 0 = 10 needs databaseNodes on and dataSources off. Either registry switch brings in
    // the other.
    const Case cases[] = {
        {"nothing selected",
         [](cfgExportRequest&) {},
         [](const cfgExportRequest& r) {
             EXPECT_EQ(r.registryLocal + r.registryGlobal + r.databaseNodes + r.dataSources + r.extraSwitch2, 0);
         }},
        {"global registry", [](cfgExportRequest& r) { r.registryGlobal = 1; },
         [](const cfgExportRequest& r) { EXPECT_EQ(r.registryLocal, 1); }},
        {"local registry", [](cfgExportRequest& r) { r.registryLocal = 1; },
         [](const cfgExportRequest& r) { EXPECT_EQ(r.registryGlobal, 1); }},
        {"databases", [](cfgExportRequest& r) { r.databases = 1; },
         [](const cfgExportRequest& r) { EXPECT_EQ(r.databaseNodes + r.dataSources, 2); }},
        {"nodes", [](cfgExportRequest& r) { r.nodes = 1; },
         [](const cfgExportRequest& r) { EXPECT_EQ(r.databaseNodes * 10 + r.dataSources, 10); }},
        {"administration nodes", [](cfgExportRequest& r) { r.adminNodes = 1; },
         [](const cfgExportRequest& r) { EXPECT_EQ(r.extraSwitch2, 1); }},
    };
    startSession();
    for (int mode : {64, 65, 76}) {
        ASSERT_EQ(call(mode).rc, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " in mode " + std::to_string(session().connectMode));
            // A fresh request for each case, since switches set by an earlier call would otherwise
            // still be on.
            cfgExportRequest request{};
            c.select(request);
            // The result is not looked at: the switches are completed whatever the mode then does
            // with the call.
            call(150, &request);
            EXPECT_EQ(request.extraSwitch1, 1);
            EXPECT_EQ(request.instance, 1);
            c.check(request);
        }
    }
}

TEST_F(CfgicaSwitches, Code47SelectsTheFullExportLocallyAndForwardsTheRequestUnchanged) {
    startSession();
    cfgList<cfgString> aliases;
    for (int mode : {64, 65, 76}) {
        ASSERT_EQ(call(mode).rc, 0);
        cfgExportRequest request{};
        // These two and the alias list are set beforehand so that the local path has something to
        // clear; on a zeroed request the checks at the end would prove nothing.
        request.localAppc = request.localNetbios = 1;
        request.aliasList = &aliases;
        call(47, &request);
        if (mode == 76) {
            EXPECT_EQ(request.extraSwitch1, 0);
            EXPECT_EQ(request.aliasList, &aliases);
            // The client is not reset between modes, so a count of one also shows that local and
            // system-only mode forwarded nothing.
            EXPECT_EQ(RecordingClient::instance().calls().size(), 1u);
            continue;
        }
        for (uint8_t on : {request.extraSwitch1, request.dbmConfig, request.dataSources, request.databases,
                           request.databaseNodes, request.nodes, request.adminNodes, request.extraSwitch2,
                           request.registryLocal, request.registryGlobal})
            EXPECT_EQ(on, 1) << "mode " << mode;
        // A sum of 0 means that all four are off, among them the two switched on above.
        EXPECT_EQ(request.localAppc + request.localNetbios + request.instance + request.commonCli, 0);
        // Only the request's pointer is cleared; the list remains the test's own object, used
        // again in the next round.
        EXPECT_EQ(request.aliasList, nullptr);
        EXPECT_EQ(request.dbmParms, nullptr);
    }
}

TEST_F(CfgicaSwitches, TheLdapNodeCodesMarkTheEntryOnlyPastTheirGate) {
    startSession();
    for (int code : {190, 193, 199, 200}) {
        // Remote mode refuses these codes and local mode lets them pass, so each code is seen on
        // both sides of its gate, with a new node each time.
        for (int mode : {76, 64}) {
            ASSERT_EQ(call(mode).rc, 0);
            cfgNode node;
            call(code, &node);
            const bool passed = mode == 64;
            EXPECT_EQ(node.ldap, passed ? 1 : 0) << "code " << code;
            // Codes 193 and 200 also turn the entry into an administration node. With 190 and 199,
            // and after a refusal, the type stays at 'U'.
            const bool admin = passed && (code == 193 || code == 200);
            EXPECT_EQ(node.nodeType, admin ? CFG_ADMIN_NODE_TYPE : 'U') << "code " << code;
        }
    }
}

class CfgicaResetThenRead : public cfgatest::CfgaTest {};

TEST_F(CfgicaResetThenRead, Code92ResetsAndReadsOnlyAfterAResetThatSucceeded) {
    startSession();
    ASSERT_EQ(call(92).rc, 0);
    // Stops the test if there is no list, as the next line reads through the pointer.
    ASSERT_NE(session().dbmConfigList, nullptr);
    EXPECT_GT(session().dbmConfigList->count, 0);  // the local read

    ASSERT_EQ(call(76).rc, 0);
    auto& client = RecordingClient::instance();
    // Makes the client answer the forwarded reset with a failure.
    client.script({.rc = -1, .sqlcode = -1});
    EXPECT_EQ(call(92).rc, -1);
    EXPECT_EQ(session().dbmConfigList, nullptr);  // a failed remote reset leaves the slot empty
    // One call means that the read was not attempted after the failed reset.
    ASSERT_EQ(client.calls().size(), 1u);

    // Drops the recorded failure, so that the indexes below count from the new call.
    client.reset();
    EXPECT_EQ(call(92).rc, 0);
    ASSERT_EQ(client.calls().size(), 2u);
    // The order matters: the reset goes out first as task 92 without data, then the read as task
    // 91.
    EXPECT_EQ(client.calls()[0].task, 92);
    EXPECT_EQ(client.calls()[0].data, nullptr);
    EXPECT_EQ(client.calls()[1].task, 91);
    ASSERT_NE(session().dbmConfigList, nullptr);
    // The recording client supplies no entries, so the list exists but is empty; that differs from
    // the null slot after the failure.
    EXPECT_EQ(session().dbmConfigList->count, 0);

    ASSERT_EQ(call(65).rc, 0);
    EXPECT_EQ(call(92).rc, 0);
    ASSERT_NE(session().dbmConfigList, nullptr);
    // System-only mode also succeeds with an empty list, whereas the local read at the start found
    // entries.
    EXPECT_EQ(session().dbmConfigList->count, 0);
}

class CfgicaLock : public cfgatest::CfgaTest {};

TEST_F(CfgicaLock, CallsFromTwoThreadsAreSerialisedAndANestedCallStaysLegal) {
    startSession();
    ASSERT_EQ(call(78).rc, 0);
    // Two threads at once: one switches the mode to and fro, the other
    // copies the instance list out and releases it.
    // Neither reads the texts: another thread's call may change them.
    std::atomic<int> failures{0};
    std::thread modes([&] {
        // Even rounds choose system-only mode and odd ones local mode, so after round 299 the
        // session is local again.
        for (int i = 0; i < 300; ++i)
            if (cfgica(i % 2 ? 64 : 65, nullptr, nullptr, nullptr) != 0) ++failures;
    });
    std::thread copies([&] {
        for (int i = 0; i < 300; ++i) {
            // Reset to null in each round, so a call that succeeds without handing out a list is
            // counted as a failure.
            cfgList<cfgInst>* list = nullptr;
            if (cfgica(3, &list, nullptr, nullptr) != 0 || !list) ++failures;
            // Each copy belongs to the caller and goes back through code 168. After a failed call
            // the pointer may be null, which code 168 accepts.
            cfgica(168, list, nullptr, nullptr);
        }
    });
    // Both threads must have ended before the count is read, since they hold references to it.
    modes.join();
    copies.join();
    EXPECT_EQ(failures.load(), 0);

    // The server's answer calls the entry again on the same thread.
    ASSERT_EQ(call(76).rc, 0);
    // Differs from the expected -3000, so the last check also fails if the answer never made the
    // nested call.
    int nested = -1;
    // Runs while the outer call still holds the lock; one that its own thread could not take again
    // would hang here. Code 5 is unassigned, so the nested call is refused without being forwarded
    // in its turn.
    RecordingClient::instance().script({.fill = [&](void*) { nested = call(5).rc; }});
    cfgSysInst descriptor;
    // The outer call must still succeed: the nested call's -3000 may not become its result.
    EXPECT_EQ(call(32, &descriptor).rc, 0);
    EXPECT_EQ(nested, CFGICA_RC_INTERNAL);
}

}  // namespace
