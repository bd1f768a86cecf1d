// The status of a report and its texts: how setErrorStatus packs the tag
// and the tokens, and which catalogue formatMessageText takes the message
// and help texts from.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cfgastatus.h"
#include "cfgica.h"
#include "cfgsession.h"
#include "kvtnumbers.h"
#include "sqlomsg.h"

namespace {

using cfga::formatMessageText;
using cfga::setErrorStatus;

// Checks how setErrorStatus fills an sqlca and how formatMessageText turns one into a message and
// a help text. The token and tag tests compare raw bytes of the structure with strings written out
// here. The text tests build a status, let formatMessageText choose a catalogue, then fetch the
// expected text from a named catalogue through sqlaintp_api or sqlogmsg. A wrong choice of
// catalogue therefore shows as a difference between two texts, whatever their wording.
std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, ca.sqlerrml); }

sqlca statusOf(int32_t code) {
    sqlca ca{};
    setErrorStatus(0, &ca, code, "test");
    return ca;
}

// The catalogue's own text of the status, for comparison (tests never
// depend on the wording).
std::string messageFrom(const char* catalogue, const sqlca& ca) {
    char text[CFG_MESSAGE_BUFFER_SIZE] = {};
    sqlaintp_api(text, sizeof text, sizeof text, catalogue, &ca);
    return text;
}

// The marker "(none)" keeps a failed lookup apart from a help text that is found but empty.
std::string helpFrom(const char* catalogue, int number) {
    std::string text(CFG_HELP_AREA_SIZE, '\0');
    if (sqlogmsg(catalogue, number, nullptr, nullptr, text.data(), static_cast<int>(text.size()), nullptr, 0, 0, 0) < 0)
        return "(none)";
    // Going through c_str() cuts the result at its first zero byte; returning text itself would
    // keep all CFG_HELP_AREA_SIZE bytes and never equal a plain C string.
    return text.c_str();
}

TEST(CfgStatusTokens, TokensArePackedWithTheirSeparatorsUpToTheArea) {
    // The lengths lie around the 70-byte area: 69 plus a separator is exactly 70 and fits, 70 plus
    // a separator is 71 and does not. After t30 takes 31 bytes, 39 remain, too few for t40 with
    // its separator.
    const std::string t69(69, 'x'), t70(70, 'y'), t30(30, 'a'), t40(40, 'b');
    std::vector<std::string> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back("t" + std::to_string(i));
    struct Case {
        const char* what;
        int32_t diagnostic;
        std::vector<std::string> tokens;
        std::string area;
    };
    // Ten tokens of two characters and a separator take 30 bytes, so it is the limit of ten, not
    // the area, that drops t10.
    std::string firstTen;
    for (int i = 0; i < 10; ++i) firstTen += eleven[i] + "\xFF";
    // The diagnostic uses one of the ten places, which leaves t0 to t8.
    std::string diagnosticAndNine = "12\xFF";
    for (int i = 0; i < 9; ++i) diagnosticAndNine += eleven[i] + "\xFF";
    // A diagnostic of 0 adds no token. In the case with t30, t40 and "c", the last would still fit
    // in the free bytes, but packing stops at the first token that does not.
    const Case cases[] = {
        {"diagnostic 12 alone", 12, {}, "12\xFF"},
        {"one token of five", 0, {"abcde"}, "abcde\xFF"},
        {"nothing", 0, {}, ""},
        {"diagnostic 73 and a name", 73, {"NODE"}, "73\xFF" "NODE\xFF"},
        {"a token filling 69 bytes and its separator", 0, {t69}, t69 + "\xFF"},
        {"a token of 70 bytes does not fit", 0, {t70}, ""},
        {"a token that does not fit ends the list", 0, {t30, t40, "c"}, t30 + "\xFF"},
        {"an eleventh token is not stored", 0, eleven, firstTen},
        {"the diagnostic counts among the ten", 12, eleven, diagnosticAndNine},
        {"a negative diagnostic", -5, {}, "-5\xFF"},
    };
    for (const Case& c : cases) {
        std::vector<const char*> tokens;
        for (const std::string& token : c.tokens) tokens.push_back(token.c_str());
        sqlca ca;
        // The filler makes any field that setErrorStatus fails to write visible; in a zeroed
        // structure an untouched sqlerrd would pass.
        std::memset(&ca, 0x5A, sizeof ca);
        setErrorStatus(c.diagnostic, &ca, -3000, "cfgTest", static_cast<int>(tokens.size()), tokens.data());
        EXPECT_EQ(tokensOf(ca), c.area) << c.what;
        EXPECT_EQ(ca.sqlerrml, static_cast<int16_t>(c.area.size())) << c.what;
        EXPECT_EQ(ca.sqlcode, -3000) << c.what;
        // Everything else is reset.
        EXPECT_EQ(std::string(ca.sqlcaid, 8), "SQLCA   ");
        // The length of an sqlca in bytes, as the structure records it about itself.
        EXPECT_EQ(ca.sqlcabc, 136);
        for (int32_t counter : ca.sqlerrd) EXPECT_EQ(counter, 0) << c.what;
    }
}

TEST(CfgStatusTokens, TheTagFillsTheProductFieldWithoutATerminator) {
    struct Case {
        const char* tag;
        std::string field;
    };
    // "cfgldndau" has nine characters and loses the last; "cfgInit" has seven and gets one zero
    // byte. The explicit lengths keep those zero bytes in the expected strings.
    for (const Case& c : {Case{"cfgldndau", "cfgldnda"}, Case{"cfgInit", std::string("cfgInit\0", 8)},
                          Case{"CFGICA", std::string("CFGICA\0\0", 8)}, Case{"cfgtconn", "cfgtconn"}}) {
        sqlca ca{};
        setErrorStatus(0, &ca, -3065, c.tag);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), c.field) << c.tag;
    }
}

TEST(CfgStatusTexts, AnEmptySqlcodeChangesNeitherText) {
    char message[CFG_MESSAGE_BUFFER_SIZE];
    char help[CFG_HELP_AREA_SIZE];
    // Neither buffer is terminated, so the checks below read four bytes and not a C string.
    std::memset(message, 'm', sizeof message);
    std::memset(help, 'h', sizeof help);
    sqlca ca{};
    formatMessageText(message, help, false, ca);
    formatMessageText(message, help, true, ca);
    EXPECT_EQ(std::string(message, 4), "mmmm");
    EXPECT_EQ(std::string(help, 4), "hhhh");
}

TEST(CfgStatusTexts, EachCodeFindsItsTextsInTheCatalogueThatHoldsThem) {
    struct Case {
        const char* what;
        int32_t code;
        bool engineFirst;
        const char* messages;  // the catalogue the texts come from
        const char* help;
    };
    // engineFirst sets only the order of the search: -3052 and -1393 are looked up in the wrong
    // catalogue first and must still be found in the other.
    const Case cases[] = {
        {"the library's code, its catalogue first", -3055, false, "kvttov.mo", "kvttovh.mo"},
        {"the library's code, the engine's catalogue first", -3052, true, "kvttov.mo", "kvttovh.mo"},
        {"the engine's code, the library's catalogue first", -1393, false, "kvtsql.mo", "kvtsqlh.mo"},
        {"the engine's code, its catalogue first", -30081, true, "kvtsql.mo", "kvtsqlh.mo"},
        {"a warning", 2043, false, "kvtsql.mo", "kvtsqlh.mo"},
    };
    for (const Case& c : cases) {
        sqlca ca = statusOf(c.code);
        const char* name = "KVTU";
        // Writes the status again, now with a token, so that both texts compared below are made
        // from the same token.
        setErrorStatus(0, &ca, c.code, "test", 1, &name);
        char message[CFG_MESSAGE_BUFFER_SIZE] = {};
        char help[CFG_HELP_AREA_SIZE] = {};
        formatMessageText(message, help, c.engineFirst, ca);
        EXPECT_EQ(message, messageFrom(c.messages, ca)) << c.what;
        // Help is filed under the positive number: -3055 looks up 3055, while the warning 2043
        // stays as it is.
        EXPECT_EQ(help, helpFrom(c.help, std::abs(c.code))) << c.what;
        // Without this check two empty texts would count as a match.
        EXPECT_STRNE(help, "") << c.what;
    }
}

TEST(CfgStatusTexts, TheHelpOfMinus3000IsThatOfMessage3000) {
    sqlca ca{};
    setErrorStatus(12, &ca, CFGICA_RC_INTERNAL, "CFGICA");
    char help[CFG_HELP_AREA_SIZE] = {};
    // A null message area asks for the help alone. The diagnostic 12 is just a token here; the
    // sqlcode picks the help.
    formatMessageText(nullptr, help, false, ca);
    EXPECT_EQ(help, helpFrom("kvttovh.mo", 3000));
}

TEST(CfgStatusTexts, ACodeThatNoCatalogueKnowsLeavesTheHelpAreaAsItWas) {
    const sqlca ca = statusOf(-77777);
    char message[CFG_MESSAGE_BUFFER_SIZE] = {};
    char help[CFG_HELP_AREA_SIZE] = {};
    formatMessageText(message, help, false, ca);
    EXPECT_STRNE(message, "");  // the stand-in text that names the number
    EXPECT_STREQ(help, "");
}

TEST(CfgStatusTexts, EveryCodeOfTheLibraryHasItsMessageAndHelp) {
    for (int32_t code : {CFGICA_RC_INTERNAL, CFGICA_RC_FILE, CFGICA_RC_NO_MEMORY, CFGICA_RC_NOT_FOUND,
                         CFGICA_RC_EXISTS, CFGICA_RC_SYSTEM_MODE, CFGICA_RC_REMOTE_MODE, CFGICA_RC_ENGINE}) {
        const sqlca ca = statusOf(code);
        char text[CFG_MESSAGE_BUFFER_SIZE] = {};
        // Asks the library's catalogue directly, so a text found in the engine's cannot hide a
        // gap.
        EXPECT_GE(sqlaintp_api(text, sizeof text, sizeof text, "kvttov.mo", &ca), 0) << code;
        EXPECT_NE(helpFrom("kvttovh.mo", -code), "(none)") << code;
    }
}

// The order follows from the result's value, not its sign: -3999 and 2999 go to the engine's
// catalogue first, while -1393, although the engine's own code, does not and is found on the
// second try.
TEST(CfgStatusTexts, TheEngineCatalogueComesFirstForTheEnginesResults) {
    for (int32_t result : {-3999, -3998, 2999}) EXPECT_TRUE(cfga::engineCatalogueFirst(result)) << result;
    for (int32_t result : {-3000, -1393, 1, -1}) EXPECT_FALSE(cfga::engineCatalogueFirst(result)) << result;
}

}  // namespace
