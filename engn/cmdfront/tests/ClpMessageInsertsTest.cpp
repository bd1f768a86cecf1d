// Every code the parser and the back end's normaliser give, rendered as the
// user reads it: no message leaves a bare insert ("%" and a digit) on the
// screen, whatever tokens the code carries.
#include <regex>

#include "ClpParseRig.h"

namespace {

using clptest::Parsed;

const std::regex kBareInsert{"%[0-9]"};

std::string shown(const char* catalogue, const sqlca& ca) {
    char text[4096];
    clp_format(text, sizeof text, 79, catalogue, ca);
    return text;
}

class ClpMessageInserts : public clptest::ClpParseTest {
protected:
    void SetUp() override {
        ClpParseTest::SetUp();
        clp_put_cmdcb_text(CLPF_cmdcb_server_prdid, "SQL08020");
    }
};

// The parser's reports: every result of a parse, and real statements.
TEST_F(ClpMessageInserts, TheParsersReportsNameNoBareInsert) {
    for (int result : {2, 3, 4, 5, 8, 9, 10, 11, 12, 16, 19, 21, 29, 57}) {
        const Parsed p = clause("COMMAND 57 END " + std::to_string(result));
        ASSERT_NE(p.ca.sqlcode, 0) << result;
        const std::string text = shown(kSqlCatalogue, p.ca);
        EXPECT_FALSE(std::regex_search(text, kBareInsert)) << result << ": " << text;
    }
    for (const char* statement : {"list database directori", "select 'open", "catalog tcpip node", "KVT",
                                  "list tables for \x01"}) {
        const Parsed p = parse(statement);
        if (p.ca.sqlcode == 0) continue;
        const std::string text = shown(kSqlCatalogue, p.ca);
        EXPECT_FALSE(std::regex_search(text, kBareInsert)) << statement << ": " << text;
    }
}

// The back end answers a normalised code with one token, the driver's text
// (70 bytes at most): the message's other inserts show empty.
TEST_F(ClpMessageInserts, ABackEndsCodeWithTheDriversTextNamesNoBareInsert) {
    const std::string full(70, 'd');
    for (int32_t code : {100, -803, -601, -612, -204, -206, -302, -407, -530, -104, -911, -913, -968, -30082,
                         -113, -9999}) {
        for (const std::string& driver : {std::string("near \"SELEC\": syntax error"), full, std::string()}) {
            const sqlca ca = clp_message_sqlca(code, {driver});
            const std::string text = shown(kSqlCatalogue, ca);
            EXPECT_FALSE(std::regex_search(text, kBareInsert)) << code << ": " << text;
        }
    }
    // The driver's text stays in the message.
    for (const auto& [code, driver] : {std::pair{-204, "no such table: t1"}, std::pair{-104, "near \"SELEC\""}}) {
        const std::string text = shown(kSqlCatalogue, clp_message_sqlca(code, {driver}));
        EXPECT_NE(text.find(driver), std::string::npos) << text;
    }
    // A token that holds "%1" itself is shown as it is.
    const std::string text = shown(kSqlCatalogue, clp_message_sqlca(-204, {"t%1"}));
    EXPECT_NE(text.find("\"t%1\""), std::string::npos) << text;
}

}  // namespace
