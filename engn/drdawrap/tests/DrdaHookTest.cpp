// The entry's release check, and the server kinds by type and version as
// the server's initialization derives them (no remote log-on: no test
// connection).
#include <gtest/gtest.h>

#include <tuple>

#include "DrdaTesting.h"
#include "drdanickname.h"
#include "kvtfault.h"
#include "sqlqgengine.h"

namespace drdatest {
namespace {

// Checks what the wrapper decides before a remote connection exists: whether the engine's release
// lets a wrapper be made, which kind a server gets from its type and version, and which nickname
// class follows from that kind. The kind is set during the server's initialization, and 0 stands
// for a server that is not supported; its object still exists but refuses to create nicknames.
// Errors are taken soon after the call that raises them, so that a later check does not read an
// older one.
class DrdaHook : public DrdaTest {};

TEST_F(DrdaHook, TheEngineMustBeAtTheWrappersRelease) {
    struct Case {
        int32_t release;
        bool wrapper;
    };
    // The release has to match exactly: one below and one above 8010500 are both refused.
    for (const Case c : {Case{8010499, false}, Case{8010500, true}, Case{8010501, false}}) {
        SCOPED_TRACE(c.release);
        kvt::qg::EngineSettings settings;
        settings.release = c.release;
        kvt::qg::setEngineSettings(settings);
        FencedRelational_Wrapper* wrapper = FencedWrapper_Hook();
        EXPECT_EQ(wrapper != nullptr, c.wrapper);
        const Raised raised = takeError();
        if (c.wrapper) {
            EXPECT_EQ(raised.sqlcode, 0);
            auto* drda = static_cast<sqlqg_drda_wrapper*>(wrapper);
            // The environment handle is there as soon as the entry returns, before
            // initialize_my_wrapper is called.
            EXPECT_NE(drda->environment_handle, nullptr);
            EXPECT_EQ(drda->is_relational(), 1);
            EXPECT_EQ(drda->is_fenced(), 1);
            EXPECT_EQ(drda->initialize_my_wrapper(nullptr), 0);
            // The entry hands the wrapper over to its caller, who deletes it.
            delete wrapper;
            continue;
        }
        EXPECT_EQ(raised.sqlcode, -901);
        EXPECT_EQ(raised.routine, "sqlvxuvr");
        EXPECT_EQ(raised.tokens, "KVT release is different than wrapper release");
        const std::string log = diagnosticLog();
        for (const char* line : {"KVT is at a different release or fix pack level than", "this wrapper library.",
                                 "vxklink script, then you might need to run the vxklink", "script again."})
            EXPECT_NE(log.find(line), std::string::npos) << line << "\n" << log;
        EXPECT_NE(log.find("KVT release: "), std::string::npos);
        EXPECT_NE(log.find("Wrapper release: "), std::string::npos);
    }
}

TEST_F(DrdaHook, AWrapperThatCannotBeAllocatedIsRaised) {
    // The size aims the fault at the allocation of the wrapper object itself.
    kvtFaultFailAllocation(1, nullptr, sizeof(sqlqg_drda_wrapper));
    EXPECT_EQ(FencedWrapper_Hook(), nullptr);
    const Raised raised = takeError();
    EXPECT_EQ(raised.sqlcode, -1822);
    EXPECT_EQ(raised.routine, "sqlqg_dr");
    EXPECT_EQ(raised.tokens, "Null wrapper created");
}

class DrdaServerKind : public DrdaTest {};

TEST_F(DrdaServerKind, TheKindComesFromTheFamilyAndTheVersion) {
    struct Case {
        const char* type;
        const char* version;
        int kind;
    };
    // Each family has its own lowest version: KVT/NT is refused at 6.1 and accepted at 7.1, and
    // KVT/JWV turns between 4.3 and 4.4, so the second number counts too. KVT/KWB goes from kind 2
    // at 5 to 3 at 6 and 4 from 7 on. A version of two parts is enough, as 7.1 shows, while
    // letters or an empty text give 0, and so does the unlisted type KVT/NTX.
    const Case cases[] = {
        {"KVT/NT", "7.2.0", 1},   {"KVT/NT", "6.1.0", 0},    {"KVT/KWB", "4.1.0", 0}, {"KVT/KWB", "5.1.0", 2},
        {"KVT/KWB", "6.1.0", 3},  {"KVT/KWB", "7.1.0", 4},   {"KVT/KWB", "8.1.0", 4}, {"KVT/JWV", "4.3.0", 0},
        {"KVT/JWV", "4.4.0", 6},  {"KVT/JWV", "5.1.0", 6},   {"Merrow", "6.0.0", 5},  {"Merrow", "5.9.0", 0},
        {"KVT/NTX", "9.1.0", 0},  {"KVT/LINUX", "9.7.0", 1}, {"KVT/YJ", "7.1", 5},    {"KVT/NT", "x.y.z.w", 0},
        {"KVT/NT", "", 0},
    };
    Wrapper wrapper;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.version);
        // The version goes first here and the type second, the reverse of the server helper below.
        EXPECT_EQ(sqlqg_drda_server::get_server_kind(c.version, c.type), c.kind);
        int rc = 0;
        // The counter gives each server on this one wrapper a name of its own.
        sqlqg_drda_server* server = wrapper.server("S" + std::to_string(++n), c.type, c.version, {{"DBNAME", "remote"}}, &rc);
        // A refused definition still gives an object, whose kind of 0 is read below.
        ASSERT_NE(server, nullptr);
        const Raised raised = takeError();
        EXPECT_EQ(server->server_kind, c.kind);
        if (c.kind != 0) {
            EXPECT_EQ(rc, 0);
            EXPECT_STREQ(server->remote_database_name, "remote");
            continue;
        }
        EXPECT_EQ(rc, -1816);
        EXPECT_EQ(raised.sqlcode, -1816);
        EXPECT_EQ(raised.routine, "sqlqg_dr");
        // The tokens repeat both inputs: KVT/NT with 6.1.0 gives drda|VERSION|KVT/NT|6.1.0.
        EXPECT_EQ(raised.tokens, std::string("drda|VERSION|") + c.type + "|" + c.version);
    }
}

TEST_F(DrdaServerKind, FamiliesAreMatchedWholeInTheTablesOrder) {
    int family = 99;
    EXPECT_EQ(sqlqg_drda_server::get_server_family("KVT/NT", &family), 0);
    EXPECT_EQ(family, kFamilyWorkstation);
    EXPECT_EQ(sqlqg_drda_server::get_server_family("KVT/KWB", &family), 0);
    EXPECT_EQ(family, kFamilyMainframe);
    EXPECT_EQ(sqlqg_drda_server::get_server_family("Merrow", &family), 0);
    EXPECT_EQ(family, kFamilyMerwo);
    EXPECT_EQ(sqlqg_drda_server::get_server_family("KVT/JWV", &family), 0);
    EXPECT_EQ(family, kFamilyMidrange);
    // Set back to a value that none of the lookups gave, so that a write by the two failing ones
    // would show. They try the beginning of a listed type and a listed type with a blank after it.
    family = 99;
    EXPECT_EQ(sqlqg_drda_server::get_server_family("KVT/N", &family), -1);
    EXPECT_EQ(sqlqg_drda_server::get_server_family("KVT/NT ", &family), -1);
    EXPECT_EQ(family, 99) << "left unchanged";
}

TEST_F(DrdaServerKind, TheDefinitionsFailuresAreRaisedAsWritten) {
    Wrapper wrapper;
    struct Case {
        Options options;
        const char* type;
        std::optional<std::string> authid, password;
        int32_t sqlcode;
        const char* routine;
        const char* tokens;
    };
    // The first definition has no DBNAME and the second gives an authid without a password. Type
    // and version are valid in both, so the kind cannot be what fails.
    const Case cases[] = {
        {{}, "KVT/NT", {}, {}, -901, "Drda_Ser", "Null DBNAME"},
        {{{"DBNAME", "d"}}, "KVT/NT", std::string("someone"), {}, -1822, "CreateSv", "Remote authid/password missing"},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tokens);
        int rc = 0;
        sqlqg_drda_server* server = wrapper.server("S" + std::to_string(++n), c.type, "7.1.0", c.options, &rc, c.authid, c.password);
        ASSERT_NE(server, nullptr);
        const Raised raised = takeError();
        EXPECT_EQ(rc, c.sqlcode);
        EXPECT_EQ(raised.routine, c.routine);
        EXPECT_EQ(raised.tokens, c.tokens);
    }
    EXPECT_EQ(recordedCount(), 0u) << "no CLI call was made";
    // The log says required where the raised token says missing, so the two texts are checked
    // apart.
    EXPECT_NE(diagnosticLog().find("Remote authid/password required"), std::string::npos);

    int rc = 0;
    sqlqg_drda_server* server = wrapper.server("SN", "KVT/NT", "7.1.0", {{"DBNAME", "d"}}, &rc);
    // A null description is refused even by a server that has already been initialized.
    EXPECT_EQ(server->Drda_Server_Init(nullptr), -901);
    EXPECT_EQ(takeError().tokens, "Null Server_Info");
}

TEST_F(DrdaServerKind, ThePasswordOptionSetsTheFlag) {
    Wrapper wrapper;
    // -1 stands for the option left out, which has to give the same 0 as Y. It also keeps the
    // server names apart, since the third one becomes P-1 and not P0 again.
    for (const auto& [value, flag] : std::vector<std::pair<std::string, int>>{{"N", 1}, {"Y", 0}, {"", -1}}) {
        int rc = 0;
        Options options = {{"DBNAME", "d"}};
        if (!value.empty()) options.emplace_back("PASSWORD", value);
        sqlqg_drda_server* server = wrapper.server("P" + std::to_string(flag), "KVT/NT", "7.1.0", options, &rc);
        EXPECT_EQ(rc, 0);
        EXPECT_EQ(server->password_flag, flag < 0 ? 0 : flag) << value;
    }
}

TEST_F(DrdaServerKind, NicknamesTakeTheClassOfTheKind) {
    Wrapper wrapper;
    // None of the classes adds a data member.
    static_assert(sizeof(sqlqg_drda_nickname) == sizeof(FencedRelational_Nickname));
    static_assert(sizeof(sqlqg_drda_nickname_mainframe) == sizeof(FencedRelational_Nickname));
    static_assert(sizeof(sqlqg_drda_nickname_merwo) == sizeof(FencedRelational_Nickname));
    static_assert(sizeof(sqlqg_drda_nickname_midrange) == sizeof(FencedRelational_Nickname));
    enum Class { kWorkstation, kMainframe, kMerwo, kMidrange };
    // kWorkstation is the answer for an object that is none of the three other classes, so the
    // loop also casts to sqlqg_drda_nickname, which keeps an unrelated class from passing as a
    // workstation nickname.
    auto classOf = [](FencedRelational_Nickname* n) {
        if (dynamic_cast<sqlqg_drda_nickname_mainframe*>(n)) return kMainframe;
        if (dynamic_cast<sqlqg_drda_nickname_merwo*>(n)) return kMerwo;
        if (dynamic_cast<sqlqg_drda_nickname_midrange*>(n)) return kMidrange;
        return kWorkstation;
    };
    for (const auto& [type, version, expected] : std::vector<std::tuple<const char*, const char*, Class>>{
             {"KVT/NT", "7.1.0", kWorkstation}, {"KVT/KWB", "6.1.0", kMainframe}, {"Merrow", "6.0.0", kMerwo},
             {"KVT/JWV", "5.1.0", kMidrange}}) {
        SCOPED_TRACE(type);
        int rc = 0;
        sqlqg_drda_server* server = wrapper.server(type, type, version, {{"DBNAME", "d"}}, &rc);
        ASSERT_EQ(rc, 0);
        FencedRelational_Nickname* nickname = server->create_nickname("S", "T", &rc);
        ASSERT_NE(nickname, nullptr);
        EXPECT_EQ(rc, 0);
        EXPECT_NE(dynamic_cast<sqlqg_drda_nickname*>(nickname), nullptr);
        EXPECT_EQ(classOf(nickname), expected);
        // The caller owns the nickname it was given.
        delete nickname;
    }
    int rc = 0;
    sqlqg_drda_server* refused = wrapper.server("R", "KVT/NT", "6.1.0", {{"DBNAME", "d"}}, &rc);
    // Takes the error raised for the refused version, so that the one read below belongs to
    // create_nickname.
    takeError();
    EXPECT_EQ(refused->create_nickname("S", "T", &rc), nullptr);
    EXPECT_EQ(rc, -901);
    EXPECT_EQ(takeError().tokens, "bad server version");
    EXPECT_NE(diagnosticLog().find("Unrecognized server version"), std::string::npos);
}

}  // namespace
}  // namespace drdatest
