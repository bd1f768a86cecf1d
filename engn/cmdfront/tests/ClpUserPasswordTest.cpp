// The user and password clauses of both families under every command that
// takes them, the password's limits, the NULL rule, the blanking of the
// password in the statement text, and the prompt at the end of the
// statement through the password callback.
#include "ClpParseRig.h"
#include "clpapi.h"

namespace {

using clptest::firstLine;
using clptest::Parsed;
using clptest::tokensOf;

// What the password callback saw and answers.
struct Prompts {
    std::vector<std::string> seen;
    std::vector<std::string> answers;
    size_t next = 0;
};
Prompts& prompts() {
    static Prompts p;
    return p;
}
int answer(const char* prompt, char* buffer, int size) {
    Prompts& p = prompts();
    p.seen.emplace_back(prompt);
    const std::string typed = p.next < p.answers.size() ? p.answers[p.next++] : "";
    std::snprintf(buffer, static_cast<size_t>(size) + 1, "%s", typed.c_str());
    return static_cast<int>(typed.size());
}

class ClpUserPassword : public clptest::ClpParseTest {
protected:
    void SetUp() override {
        ClpParseTest::SetUp();
        prompts() = Prompts{};
        clp_set_getpw_callback(answer);
    }
    void TearDown() override {
        clp_set_getpw_callback(nullptr);
        ClpParseTest::TearDown();
    }
    static std::string command(int32_t id) { return "COMMAND " + std::to_string(id) + " "; }
    // The statement text after a parse of its own (the entry clears it when
    // it returns): what echo, the history and error reports would see.
    static std::string blanked(const std::string& statement, bool clauses = true) {
        clpSetGrammarForTests(clauses ? clpt_install : nullptr);
        std::snprintf(clp_cmd_text, sizeof clp_cmd_text, "%s", statement.c_str());
        (void)clp_parse_statement();
        return clp_cmd_text;
    }
    // The prompt of a message with the user name, as the reader gets it.
    static std::string promptOf(int32_t message, const std::string& user) {
        sqlca ca;
        clp_init_sqlca(&ca);
        const char* texts[] = {user.c_str()};
        const uint16_t lengths[] = {static_cast<uint16_t>(user.size())};
        clp_set_sqlca(&ca, message, nullptr, 1, texts, lengths);
        char text[4096];
        sqlaintp_api(text, sizeof text, 0, kClpCatalogue, &ca);
        std::string out = text;
        return out.substr(0, out.find_first_of("\r\n")) + " ";
    }
};

struct Family {
    std::vector<int32_t> ids;
    uint32_t user;
    size_t userLimit;
    uint32_t password;
    size_t passwordLimit;
};

// The main family: the USER and USING clauses in cmd_parms.
const Family kMain[] = {
    {{2}, 0x9, 1024, 0x40a, 18},
    {{3}, 0x9, 1024, 0x40a, 18},
    {{8}, 0x28, 1024, 0x429, 18},
    {{12, 55}, 0x2, 48, 0x36, 18},
    {{46, 63, 83, 84, 93}, 0x13, 1024, 0x414, 18},
    {{64}, 0x12, 1024, 0x413, 18},
    {{66}, 0x33, 1024, 0x434, 18},
    {{77}, 0xd, 1024, 0x40e, 18},
    {{154}, 0x663, 1000, 0xa4c, 256},
    {{155}, 0x26, 1000, 0x40f, 256},
    {{156}, 0x15b, 1000, 0x544, 256},
    {{157, 160}, 0x9, 1000, 0x3f2, 256},
    {{158}, 0x1d1, 1000, 0x5ba, 256},
    {{159}, 0x13, 1000, 0x3fc, 256},
};
// The administration server's family.
const Family kAdmin[] = {
    {{23, 59, 77}, 0xd, 1024, 0x40e, 18},
    {{133}, 0x1063, 1024, 0x1464, 18},
    {{134}, 0x214, 1024, 0x615, 18},
};

TEST_F(ClpUserPassword, EachCommandKeepsTheUserAndPasswordInItsFieldsUpToTheirLimits) {
    for (const bool admin : {false, true}) {
        for (const Family& f : admin ? std::vector<Family>(std::begin(kAdmin), std::end(kAdmin))
                                     : std::vector<Family>(std::begin(kMain), std::end(kMain))) {
            for (const int32_t id : f.ids) {
                const std::string user(f.userLimit, 'u'), password(f.passwordLimit, 'p');
                const std::string head = command(id) + (admin ? "ADMIN " : "") + "USER ";
                const Parsed p = clause(head + user + " USING " + password);
                ASSERT_EQ(p.ca.sqlcode, 0) << id << " admin " << admin;
                EXPECT_EQ(p.text(f.user), user) << id;
                EXPECT_EQ(p.text(f.password), password) << id;
                EXPECT_TRUE(prompts().seen.empty()) << id;
                // The password left the statement text, the rest did not.
                EXPECT_EQ(blanked(head + user + " USING " + password),
                          head + user + " USING " + std::string(password.size(), ' '))
                    << id;
                const Parsed longUser = clause(head + user + "u USING x");
                EXPECT_EQ(longUser.ca.sqlcode, -104) << id;
                EXPECT_EQ(tokensOf(longUser.ca).at(2), firstLine(kClpCatalogue, 710)) << id;
                const Parsed longPassword = clause(head + "joe USING " + password + "p");
                EXPECT_NE(longPassword.ca.sqlcode, 0) << id;
                // Blanked whether the copy succeeded or not.
                EXPECT_EQ(blanked(head + "joe USING " + password + "p").find('p'), std::string::npos) << id;
                if (!admin) {
                    EXPECT_EQ(longPassword.ca.sqlcode, CLP_SQL_PASSWORD) << id;
                    EXPECT_EQ(tokensOf(longPassword.ca), std::vector<std::string>{"joe"}) << id;
                }
                // NULL stores an empty password and asks for nothing.
                const Parsed null = clause(head + "joe USING null");
                ASSERT_EQ(null.ca.sqlcode, 0) << id;
                EXPECT_EQ(null.text(f.password), "") << id;
                EXPECT_TRUE(prompts().seen.empty()) << id;
            }
        }
    }
}

TEST_F(ClpUserPassword, KvtstartTakesItsPasswordWithoutTheNullRuleAndOtherCommandsRefuse) {
    const Parsed start = clause(command(133) + "USER joe USING NULL");
    ASSERT_EQ(start.ca.sqlcode, 0);
    EXPECT_EQ(start.text(0x338), "joe");
    EXPECT_EQ(start.text(0x739), "NULL");
    const Parsed longer = clause(command(133) + "USER joe USING " + std::string(19, 'x'));
    EXPECT_EQ(longer.ca.sqlcode, CLP_SQL_PASSWORD);
    EXPECT_EQ(tokensOf(longer.ca), std::vector<std::string>{""});
    for (const char* statement : {"COMMAND 1 USER joe", "COMMAND 1 PASSWORD x", "COMMAND 3 ADMIN USER joe"}) {
        EXPECT_EQ(clause(statement).ca.sqlcode, -104) << statement;
    }
    // The directory-service form: PASSWORD instead of USING.
    const Parsed ldap = clause(command(155) + "USER cn=admin PASSWORD " + std::string(256, 'L'));
    ASSERT_EQ(ldap.ca.sqlcode, 0);
    EXPECT_EQ(ldap.text(0x40f), std::string(256, 'L'));
}

TEST_F(ClpUserPassword, ConnectTakesANewPasswordConfirmedOrRefusesWith1084) {
    const Parsed same = parse("CONNECT TO sample USER joe USING old NEW n1 CONFIRM n1");
    ASSERT_EQ(same.ca.sqlcode, 0);
    EXPECT_EQ(blanked("CONNECT TO sample USER joe USING old NEW n1 CONFIRM n1", false),
              "CONNECT TO sample USER joe USING     NEW    CONFIRM   ");
    EXPECT_EQ(clp_exit_flags.load() & CLP_EXIT_ERROR, 0);
    const Parsed differ = parse("CONNECT TO sample USER joe USING old NEW n1 CONFIRM n2");
    EXPECT_NE(differ.ca.sqlcode, 0);
    EXPECT_NE(clp_exit_flags.load() & CLP_EXIT_ERROR, 0);
    EXPECT_EQ(blanked("CONNECT TO sample USER joe USING old NEW n1 CONFIRM n2", false).find("n2"), std::string::npos);
    // A password of 19 characters: -1403 with the user as its token.
    const Parsed longer = parse("CONNECT TO sample USER joe USING " + std::string(19, 's'));
    EXPECT_EQ(longer.ca.sqlcode, CLP_SQL_PASSWORD);
    EXPECT_EQ(tokensOf(longer.ca), std::vector<std::string>{"joe"});
}

TEST_F(ClpUserPassword, AUserWithoutPasswordIsPromptedForAtTheEnd) {
    prompts().answers = {"typed-secret"};
    const Parsed p = parse("CONNECT TO sample USER joe");
    ASSERT_EQ(p.ca.sqlcode, 0);
    EXPECT_EQ(p.text(0x429), "typed-secret");
    EXPECT_EQ(prompts().seen, std::vector<std::string>{promptOf(4029, "joe")});
    // CHANGE PASSWORD: the password, the new one and its confirmation.
    prompts() = Prompts{{}, {"old", "new1", "new1"}};
    const Parsed change = parse("CONNECT TO sample USER joe CHANGE PASSWORD");
    ASSERT_EQ(change.ca.sqlcode, 0);
    EXPECT_EQ(change.text(0x429), "old");
    EXPECT_EQ(change.text(0x43c), "new1");
    EXPECT_EQ(change.text(0x44f), "new1");
    EXPECT_EQ(prompts().seen,
              (std::vector<std::string>{promptOf(4029, "joe"), promptOf(4033, "joe"), promptOf(4034, "joe")}));
    prompts() = Prompts{{}, {"old", "new1", "new2"}};
    EXPECT_NE(parse("CONNECT TO sample USER joe CHANGE PASSWORD").ca.sqlcode, 0);
    EXPECT_NE(clp_exit_flags.load() & CLP_EXIT_ERROR, 0);
    // A typed password that is too long: -1403 without tokens.
    prompts() = Prompts{{}, {std::string(19, 'x')}};
    const Parsed longer = parse("CONNECT TO sample USER joe");
    EXPECT_EQ(longer.ca.sqlcode, CLP_SQL_PASSWORD);
    EXPECT_EQ(longer.ca.sqlerrml, 0);
    // The user name is an insert of the message, never a format.
    prompts() = Prompts{{}, {"x"}};
    ASSERT_EQ(clause(command(3) + "USER %s%n%x").ca.sqlcode, 0);
    ASSERT_EQ(prompts().seen.size(), 1u);
    EXPECT_NE(prompts().seen[0].find("%s%n%x"), std::string::npos);
    // The administration server's prompt.
    prompts() = Prompts{{}, {"adm"}};
    const Parsed admin = clause("ADMIN 134 ADMIN USER root");
    ASSERT_EQ(admin.ca.sqlcode, 0);
    EXPECT_EQ(admin.text(0x615), "adm");
}

}  // namespace
