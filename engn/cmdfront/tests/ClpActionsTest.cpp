// The action routines on tokens as the lexer gives them: number
// conversions, token copies, the name readers, raw text capture, list growth
// and the default message file.
#include <fcntl.h>
#include <locale.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <clocale>
#include <cstring>
#include <string>
#include <vector>

#include "ClpTestRig.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "clp_grammar.h"
#include "clpactions.h"
#include "clplexer.h"
#include "kvtfault.h"

namespace {

// The routine under test reads the lexer's globals and writes into the parameter area of cmdcb.
// at() or before() places the lexer first; text() and clp_get_number() then read back what was
// stored.
class ClpActions : public clptest::ClpTest {
protected:
    void SetUp() override {
        ClpTest::SetUp();
        ASSERT_EQ(clp_init_char_classes(), 0);
    }
    void TearDown() override {
        // Several tests end with the lexer still open, and a failed ASSERT can leave it open in
        // mid-loop, so it is closed here. The reset keeps an armed allocation failure from
        // reaching the next test.
        clp_lex_end();
        kvtFaultReset();
        ClpTest::TearDown();
    }
    // The lexer over the keyword TO and `token`, both read as the grammar would.
    void at(const std::string& token) {
        m_text = "TO " + token;
        ASSERT_EQ(clp_lex_begin(m_text.c_str()), 0);
        // The first round reads TO and the second the token under test. Clearing the code marks a
        // token as taken but leaves its text for the routine, and a refusal can then report TO as
        // the previous token.
        for (int i = 0; i < 2; ++i) {
            ASSERT_EQ(clp_next_token(&clp_scanner), 0);
            clp_scanner.token_code = SQLAG_NO_TOKEN;  // consumed
        }
        expected_msg = -1;
    }
    // The lexer over `text` with nothing read yet.
    void before(const std::string& text) {
        m_text = text;
        ASSERT_EQ(clp_lex_begin(m_text.c_str()), 0);
    }
    // The next token in command mode.
    std::string nextToken() {
        clp_scanner.token_code = SQLAG_NO_TOKEN;
        if (clp_next_token(&clp_scanner) != 0) return "<error>";
        return clp_scanner.token_code == SQLAG_TOKEN_END ? "<end>" : std::string(clp_scanner.token_text);
    }
    // The offset counts from the start of the parameter area and the text ends at the first zero
    // byte. A test that expects an empty text must clear the area or rely on the routine to do so.
    static std::string text(uint32_t offset) { return reinterpret_cast<const char*>(cmdcb + CLPF_cmd_parms.offset + offset); }

    std::string m_text;
};

using Routine = int (*)(kvtRecordField);

TEST_F(ClpActions, NumbersAreReadWholeWithinTheirRangesOrRefusedWithTheirText) {
    struct Case {
        const char* name;
        Routine routine;
        uint32_t width;
        const char* token;
        bool accepted;
        // Negative results are two's complement at the field's width: -32768 is 0x8000 in two
        // bytes and 0xFFFF8000 in four. Floating values are their IEEE bits, so 2.5 as a float is
        // 0x40200000. Refused rows do not use the value.
        uint64_t value;  // the field's bits
        int32_t text;
    } cases[] = {
        {"short", clp_token_to_short, 2, "-32768", true, 0x8000, 540},
        {"short", clp_token_to_short, 2, "32767", true, 32767, 540},
        {"short", clp_token_to_short, 2, "32768", false, 0, 540},
        {"short", clp_token_to_short, 2, "12a", false, 0, 540},
        {"short", clp_token_to_short, 2, "\"\"", false, 0, 540},
        {"short in int", clp_token_to_short_in_int, 4, "-32768", true, 0xFFFF8000, 300},
        {"short in int", clp_token_to_short_in_int, 4, "40000", false, 0, 300},
        {"short in int", clp_token_to_short_in_int, 4, "''", false, 0, 300},
        {"int", clp_token_to_int, 4, "2147483647", true, 2147483647, 360},
        {"int", clp_token_to_int, 4, "-2147483648", true, 0x80000000, 360},
        {"int", clp_token_to_int, 4, "2147483648", false, 0, 360},
        {"int", clp_token_to_int, 4, "\"\"", false, 0, 360},
        {"ushort", clp_token_to_ushort, 2, "65535", true, 65535, 720},
        {"ushort", clp_token_to_ushort, 2, "-0", false, 0, 720},
        {"ushort", clp_token_to_ushort, 2, "65536", false, 0, 720},
        {"ushort", clp_token_to_ushort, 2, "\"\"", false, 0, 720},
        {"uint32", clp_token_to_uint32, 4, "0", true, 0, 700},
        {"uint32", clp_token_to_uint32, 4, "000", true, 0, 700},
        {"uint32", clp_token_to_uint32, 4, "007", true, 7, 700},
        {"uint32", clp_token_to_uint32, 4, "4294967295", true, 4294967295u, 700},
        {"uint32", clp_token_to_uint32, 4, "+7", false, 0, 700},
        {"uint32", clp_token_to_uint32, 4, "4294967296", false, 0, 700},
        {"uint32", clp_token_to_uint32, 4, "-1", false, 0, 700},
        {"uint32", clp_token_to_uint32, 4, "\"\"", false, 0, 700},
        {"int64", clp_token_to_int64, 8, "-9223372036854775808", true, 0x8000000000000000ull, 700},
        {"int64", clp_token_to_int64, 8, "-007", false, 0, 700},
        {"int64", clp_token_to_int64, 8, "''", false, 0, 700},
        {"uint64", clp_token_to_uint64, 8, "18446744073709551615", true, UINT64_MAX, 700},
        {"uint64", clp_token_to_uint64, 8, "-0", false, 0, 700},
        {"uint64", clp_token_to_uint64, 8, "18446744073709551616", false, 0, 700},
        {"double", clp_token_to_double, 8, "1.5", true, 0x3FF8000000000000ull, 180},
        {"double", clp_token_to_double, 8, "-2e3", true, 0xC09F400000000000ull, 180},
        {"double", clp_token_to_double, 8, "1e400", false, 0, 180},
        {"double", clp_token_to_double, 8, "0x10", false, 0, 180},
        {"double", clp_token_to_double, 8, "inf", false, 0, 180},
        {"double", clp_token_to_double, 8, "1.5x", false, 0, 180},
        {"double", clp_token_to_double, 8, "\"\"", false, 0, 180},
        {"float", clp_token_to_float, 4, "2.5", true, 0x40200000, 260},
        {"float", clp_token_to_float, 4, "1e40", false, 0, 260},
        {"float", clp_token_to_float, 4, "\"\"", false, 0, 260},
    };
    for (const Case& c : cases) {
        // Eight bytes cover the widest field. The pattern is not zero, so a routine that clears or
        // half writes a refused field is caught. The check below shifts the pattern to the width:
        // for two bytes by 64 - 16 = 48, which leaves 0x5A5A.
        std::memset(cmdcb + CLPF_cmd_parms.offset, 0x5A, 8);
        at(c.token);
        const kvtRecordField field = clp_parm(0, c.width);
        const int rc = c.routine(field);
        EXPECT_EQ(rc, c.accepted ? 0 : 2) << c.name << " " << c.token;
        if (c.accepted) {
            EXPECT_EQ(clp_get_number(field), c.value) << c.name << " " << c.token;
        } else {
            // Refused: the field keeps what it held, the text names what was expected.
            EXPECT_EQ(clp_get_number(field), 0x5A5A5A5A5A5A5A5Aull >> (64 - 8 * c.width)) << c.name << " " << c.token;
            EXPECT_EQ(expected_msg, c.text) << c.name << " " << c.token;
            EXPECT_EQ(clp_parser.expected_token, SQLAG_TOKEN_WORD) << c.name << " " << c.token;
            EXPECT_EQ(clp_parser.prev_token, clp_kw_TO) << c.name << " " << c.token;
        }
        clp_lex_end();
    }
}

// Runs `argv` and waits for it at most a minute: its exit status, or -1.
int runBounded(std::vector<std::string> argv) {
    // execvp() wants char pointers ended by a null one. They lead into argv, which is taken by
    // value, so the strings may be handed out as non-const.
    std::vector<char*> args;
    for (std::string& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t child = fork();
    // The child leaves through exec or _exit(). Plain exit() would run the test process's exit
    // handlers and flush its copied output buffers a second time.
    if (child == 0) {
        const int devnull = open("/dev/null", O_WRONLY);
        dup2(devnull, 1);
        dup2(devnull, 2);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (child < 0) return -1;
    int status = 0;
    // 600 polls with 100 ms between them make the minute. WNOHANG gives 0 while the child runs. A
    // child ended by a signal has no exit status and gives -1.
    for (int waited = 0; waited < 600; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        usleep(100000);
    }
    // The blocking wait after the kill reaps the child, so no zombie stays behind.
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

// A locale that writes decimals with a comma: an installed one, else one
// that localedef builds from the machine's sources into `folder` (LOCPATH
// then names it). Empty when neither can be had.
std::string commaLocale(const zqtest::ScratchFolder& folder) {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8", "nl_NL.UTF-8"})
        if (locale_t l = newlocale(LC_ALL_MASK, name, static_cast<locale_t>(nullptr))) {
            freelocale(l);
            return name;
        }
    // localedef exits with 1 when it wrote the locale but had warnings, so 1 is accepted. A
    // program that could not be started gives 127 and leads to the empty name.
    if (runBounded({"localedef", "-i", "de_DE", "-f", "UTF-8", folder.file("de_DE.UTF-8")}) > 1) return "";
    // LOCPATH stays set after the return, since the caller's setlocale() has to search the folder
    // too. The caller unsets it, both when it skips and at its end.
    setenv("LOCPATH", folder.path().c_str(), 1);
    return "de_DE.UTF-8";
}

TEST_F(ClpActions, ADoubleIsReadInTheCLocaleAndTheProcesssLocaleStays) {
    const zqtest::ScratchFolder folder("clplocale");
    // Copied, because a later setlocale() may overwrite the string that this call returned.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const std::string comma = commaLocale(folder);
    // The order matters: localeconv() describes the new locale only after setlocale() has
    // succeeded. With a locale that writes a point the test would pass without proving anything,
    // so it is skipped.
    if (comma.empty() || !std::setlocale(LC_ALL, comma.c_str()) || std::localeconv()->decimal_point[0] != ',') {
        std::setlocale(LC_ALL, before.c_str());
        unsetenv("LOCPATH");
        GTEST_SKIP() << "no locale that writes decimals with a comma on this machine";
    }
    const std::string set = std::setlocale(LC_ALL, nullptr);
    at("1.5");
    // A conversion that followed the process's locale would stop at the point, read 1 and find
    // ".5" left over.
    EXPECT_EQ(clp_token_to_double(clp_parm(0, 8)), 0);
    double value = 0;
    std::memcpy(&value, cmdcb + CLPF_cmd_parms.offset, sizeof value);
    EXPECT_EQ(value, 1.5);
    // The process's locale is the one it had.
    EXPECT_EQ(std::setlocale(LC_ALL, nullptr), set);
    EXPECT_EQ(std::localeconv()->decimal_point[0], ',');
    // The current-locale form reads the comma.
    at("\"2,5\"");
    // The double quotes bring 2,5 to the routine as one token. 2.5 has an exact binary form, so
    // the comparison needs no tolerance.
    EXPECT_EQ(clp_token_to_float(clp_parm(0, 4)), 0);
    float single = 0;
    std::memcpy(&single, cmdcb + CLPF_cmd_parms.offset, sizeof single);
    EXPECT_EQ(single, 2.5f);
    std::setlocale(LC_ALL, before.c_str());
    unsetenv("LOCPATH");
}

TEST_F(ClpActions, ATokenIsCopiedWithinItsLimit) {
    struct Case {
        const char* token;
        // Selects the routine. The _or_null form stores an empty text for the bare word NULL in
        // either case and for an empty quoted token, but 'NULL' in quotes is stored as four
        // letters. The plain form refuses the empty token.
        bool orNull;
        bool accepted;
        const char* stored;
    } cases[] = {
        {"ABCDEFGH", false, true, "ABCDEFGH"}, {"ABCDEFGHI", false, false, ""}, {"\"\"", false, false, ""},
        {"NULL", true, true, ""},              {"null", true, true, ""},         {"\"\"", true, true, ""},
        {"'NULL'", true, true, "NULL"},        {"ABCDEFGHI", true, false, ""},   {"abc", true, true, "abc"},
    };
    for (const Case& c : cases) {
        std::memset(cmdcb + CLPF_cmd_parms.offset, 0, 16);
        at(c.token);
        // The limit of 8 plus the terminator: ABCDEFGH fits exactly, ABCDEFGHI is one too long.
        const kvtRecordField field = clp_parm(0, 9);
        const int rc = c.orNull ? clp_copy_token_or_null(field, 8, 100) : clp_copy_token(field, 8, 100);
        EXPECT_EQ(rc, c.accepted ? 0 : 2) << c.token;
        EXPECT_EQ(text(0), c.stored) << c.token;
        if (!c.accepted) {
            EXPECT_EQ(expected_msg, 100) << c.token;
        }
        clp_lex_end();
    }
    // A field narrower than the limit is never overrun.
    at("ABCDEFGH");
    EXPECT_EQ(clp_copy_token(clp_parm(0, 4), 8, 100), 2);
}

// The rows use before() and not at(), because the name reader does its own reading from the text
// behind the keyword. The 19 letters of the last row are one over the limit of 18.
TEST_F(ClpActions, ANameIsOneWordUpperCasedOrOneQuotedIdentifier) {
    struct Case {
        const char* text;
        bool accepted;
        const char* stored;
        const char* after;  // the next token, in command mode
    } cases[] = {
        {"  sample rest", true, "SAMPLE", "rest"},
        {"\"My Db\" rest", true, "My Db", "rest"},
        {"all", true, "ALL", "<end>"},
        {"sch.tab rest", false, "", ""},
        {"'quoted'", false, "", ""},
        {"", false, "", ""},
        {"abcdefghijklmnopqrs", false, "", ""},
    };
    for (const Case& c : cases) {
        std::memset(cmdcb + CLPF_cmd_parms.offset, 0, 32);
        before(c.text);
        const int rc = clp_read_name(clp_kw_DATABASE, 110, clp_parm(0, 19), 18);
        EXPECT_EQ(rc, c.accepted ? 0 : 2) << c.text;
        EXPECT_EQ(text(0), c.stored) << c.text;
        // Checked for refusals too: a scanner left in another mode would misread what follows.
        EXPECT_EQ(clp_scanner.mode, CLP_MODE_COMMAND) << c.text;
        if (c.accepted) {
            EXPECT_EQ(nextToken(), c.after) << c.text;
        } else {
            // The keyword passed as the first argument is reported as the previous token, although
            // before() never read it.
            EXPECT_EQ(clp_parser.prev_token, clp_kw_DATABASE) << c.text;
            EXPECT_EQ(expected_msg, 110) << c.text;
        }
        clp_lex_end();
    }
    // The refused text is what the report names: up to the next blank.
    before("sch.tab rest");
    clp_read_name(clp_kw_DATABASE, 110, clp_parm(0, 19), 18);
    EXPECT_EQ(std::string(token_start, token_end), "sch.tab");
    EXPECT_EQ(clp_parser.current_token, SQLAG_TOKEN_WORD);
    // At the end with nothing read the report names the end.
    before("");
    clp_read_name(clp_kw_DATABASE, 110, clp_parm(0, 19), 18);
    EXPECT_EQ(clp_parser.current_token, SQLAG_TOKEN_END);
    // The long-name form: 128 bytes, text 70.
    before(std::string(128, 'n'));
    EXPECT_EQ(clp_read_long_name(clp_parm(0, 129)), 0);
    before(std::string(129, 'n'));
    EXPECT_EQ(clp_read_long_name(clp_parm(0, 129)), 2);
    EXPECT_EQ(expected_msg, 70);
}

TEST_F(ClpActions, AQualifiedNameFillsSchemaNameAndFullName) {
    // The fields must not overlap: 0x100 + 31 is 0x11f, below 0x120, and 0x120 + 129 is 0x1a1,
    // below 0x200. The last ends at 0x2c8, within the 0x300 bytes that the loop clears.
    const kvtRecordField schema = clp_parm(0x100, 31), name = clp_parm(0x120, 129), full = clp_parm(0x200, 200);
    struct Case {
        // The command decides where a single part goes: tab is the schema under QUERY LOAD but the
        // name under DESCRIBE TABLE. A refusal can leave parts behind, as a.b.c leaves A and B.
        int32_t command;
        std::string text;
        bool accepted;
        std::string schema, name, full;
    } cases[] = {
        {CLP_CMD_QUERY_LOAD, "sch.tab", true, "SCH", "TAB", "SCH.TAB"},
        {CLP_CMD_QUERY_LOAD, "\"Sch\".\"a b\"", true, "Sch", "a b", "Sch.a b"},
        {CLP_CMD_QUERY_LOAD, "tab rest", true, "TAB", "", "TAB"},
        {CLP_CMD_DESCRIBE_TABLE, "tab", true, "", "TAB", "TAB"},
        {CLP_CMD_QUERY_LOAD, "a.b.c", false, "A", "B", "A.B"},
        {CLP_CMD_QUERY_LOAD, "'x'", false, "", "", ""},
        // Longer than a schema: one part under the name limit.
        {CLP_CMD_QUERY_LOAD, std::string(31, 's'), true, "", std::string(31, 'S'), std::string(31, 'S')},
        {CLP_CMD_REORGCHK, "tab", false, "TAB", "", "TAB"},
        {CLP_CMD_LIST_BACKUP, "for", false, "", "", ""},
        {CLP_CMD_RECONCILE, "VUKL", false, "", "", ""},
        {CLP_CMD_QUIESCE_TABLESPACES, "share", false, "", "", ""},
    };
    for (const Case& c : cases) {
        std::memset(cmdcb + CLPF_cmd_parms.offset, 0, 0x300);
        clp_set_cmd_id(c.command);
        before(c.text);
        EXPECT_EQ(clp_read_qualified_name(clp_kw_TABLE, 610, schema, name, full, 128), c.accepted ? 0 : 2) << c.text;
        EXPECT_EQ(text(0x100), c.schema) << c.text;
        EXPECT_EQ(text(0x120), c.name) << c.text;
        EXPECT_EQ(text(0x200), c.full) << c.text;
        clp_lex_end();
    }
    // REORGCHK's scopes, and RUNSTATS's ALL indexes.
    for (const auto& [word, scope] : {std::pair{"USER", 0u}, std::pair{"system", 1u}, std::pair{"ALL", 2u}, std::pair{"s.t", 3u}}) {
        // The expected number changes from row to row, so a scope left over from the row before
        // would be noticed.
        clp_set_cmd_id(CLP_CMD_REORGCHK);
        before(word);
        EXPECT_EQ(clp_read_qualified_name(clp_kw_TABLE, 610, schema, name, full, 128), 0) << word;
        EXPECT_EQ(clp_get_number(clp_parm(0x4, 4)), scope) << word;
        clp_lex_end();
    }
    clp_set_cmd_id(CLP_CMD_RUNSTATS);
    before("all");
    EXPECT_EQ(clp_read_qualified_name(clp_kw_INDEX, 320, schema, name, full, 18), 0);
    EXPECT_EQ(clp_get_number(clp_parm(0x28c, 2)), 1u);
    EXPECT_EQ(clp_get_number(clp_parm(0x260, 4)) & 0x4, 0x4u);
}

TEST_F(ClpActions, RawTextIsCapturedUpToItsStop) {
    const kvtRecordField field = clp_parm(0, 64);
    // A stop is given either as one keyword in the first argument or as -1 with a count of entries
    // from this list. With -1 and a count of 0 the text runs to its end.
    const int16_t stops[] = {clp_kw_MESSAGES, clp_kw_INSERT};
    struct Case {
        const char* text;
        int16_t stop;
        int count;
        size_t limit;
        // 0 is captured, 1 means the stop never came, 2 that the text is over the limit, 4 that
        // nothing stood before the stop. Refusals set the length too: abcdef reports 6 against a
        // limit of 5.
        int result;
        const char* captured;
        uint32_t length;
    } cases[] = {
        {" coldel; decplusblank  MESSAGES m", clp_kw_MESSAGES, 0, 60, 0, "coldel; decplusblank", 20},
        {"a b INSERT INTO t", -1, 2, 60, 0, "a b", 3},
        {"select * from t", -1, 0, 60, 0, "select * from t", 15},
        {"a b c", clp_kw_MESSAGES, 0, 60, 1, "", 5},
        {"abcdef MESSAGES", clp_kw_MESSAGES, 0, 5, 2, "", 6},
        {"MESSAGES m", clp_kw_MESSAGES, 0, 60, 4, "", 0},
    };
    for (const Case& c : cases) {
        before(c.text);
        uint32_t length = 99;
        EXPECT_EQ(clp_capture_text(c.stop, c.count, stops, c.limit, &length, field), c.result) << c.text;
        // The field is not cleared between rows. The first refused row follows one that stored
        // "select * from t", so its empty text shows that the routine empties the field itself.
        EXPECT_EQ(text(0), c.captured) << c.text;
        EXPECT_EQ(length, c.length) << c.text;
        clp_lex_end();
    }
    // The stop stays for the grammar.
    before("x y MESSAGES m");
    uint32_t length = 0;
    clp_capture_text(clp_kw_MESSAGES, 0, nullptr, 60, &length, field);
    EXPECT_EQ(clp_scanner.token_code, clp_kw_MESSAGES);
}

TEST_F(ClpActions, AListGrowsByItsStepAndRefusesWhatItCannotHold) {
    const kvtRecordField address = clp_parm(0x0, 4), count = clp_parm(0x4, 2);
    // Elements of 4 bytes in steps of 20 make blocks of 80 bytes. The first 20 calls stay within
    // one step; the 21st, with i = 20, needs a second one and gives 160.
    for (int i = 0; i < 21; ++i) {
        ASSERT_EQ(clp_list_grow(4, address, count, 20, 2), 0) << i;
        EXPECT_EQ(clp_block_size(2), i < 20 ? 80u : 160u) << i;
    }
    EXPECT_EQ(clp_get_number(count), 21u);
    // The address field holds a marker with the slot number plus one, not a pointer: slot 2 gives
    // 3.
    EXPECT_EQ(clp_get_number(address), CLP_ADDRESS_SLOT | 3u);
    // The bound is the block, not the count: 160 bytes hold 40 elements, so index 39 can be
    // reached although the count is 21.
    EXPECT_NE(clp_list_element(2, 4, 39), nullptr);
    EXPECT_EQ(clp_list_element(2, 4, 40), nullptr);
    // Slot 15, size 0, a count without a block: refused, the address cleared.
    EXPECT_EQ(clp_list_grow(4, address, count, 5, 15), 1);
    EXPECT_EQ(clp_get_number(address), 0u);
    EXPECT_EQ(clp_list_grow(0, address, count, 5, 4), 1);
    EXPECT_EQ(clp_list_grow(4, address, count, 5, 4), 1);
    // CREATE DATABASE's table-space area.
    clp_free_lists();
    clp_set_cmd_id(CLP_CMD_CREATE_DATABASE);
    // The blocks are gone, so the count must go back to 0 by hand; a count without a block would
    // be refused.
    clp_put_number(count, 0);
    ASSERT_EQ(clp_list_grow(4, address, count, 3, 0), 0);
    // The element size of 4 passed in does not decide this block: it has 36 bytes plus 268 for
    // each of 3 elements, 840 in total.
    EXPECT_EQ(clp_block_size(0), 36u + 268 * 3);
    // No memory: every block goes, the count and address are 0.
    clp_set_cmd_id(CLP_CMD_ARCHIVE_LOG);
    // A block in an unrelated slot, so that the zero from clp_blocks_held() shows that the failure
    // frees more than the list's own slot.
    ASSERT_NE(clp_block_attach(7, 10), nullptr);
    clp_put_number(count, 0);
    kvtFaultFailAllocation(1, nullptr, 0);
    EXPECT_EQ(clp_list_grow(2, clp_parm(0x10, 4), clp_parm(0x14, 2), 5, 1), 16);
    EXPECT_EQ(clp_blocks_held(), 0);
    EXPECT_EQ(clp_get_number(clp_parm(0x10, 4)), 0u);
    // Preset to 1, so a read that fails without writing cannot pass for a cleared flag.
    uint32_t hasBlocks = 1;
    kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, &hasBlocks);
    EXPECT_EQ(hasBlocks, 0u);
}

TEST_F(ClpActions, TheDefaultMessageFileIsInTheInstancesTmpFolder) {
    const kvtRecordField field = clp_parm(0x10, 261);
    {
        // The end of this inner scope destroys the installation, which the last call of the test
        // depends on.
        const zqtest::KvtTestInstall install{1, {}, {}};
        ASSERT_EQ(clp_default_msgfile(field), 0);
        const std::string name = text(0x10);
        EXPECT_EQ(name.rfind(install.root(), 0), 0u) << name;
        // The tail is \tmp\kvt with 8 characters, the process id, and .msg with 4, hence 12 beside
        // the id's digits.
        EXPECT_EQ(name.substr(name.size() - (std::to_string(getpid()).size() + 12)),
                  "\\tmp\\kvt" + std::to_string(getpid()) + ".msg");
        EXPECT_EQ(clp_msgfile_is_temp, 1);
        // This compares pointers, not texts: the global refers to the field inside cmdcb, so
        // overwriting the field changes the name too.
        EXPECT_EQ(clp_msgfile_name, reinterpret_cast<char*>(cmdcb + field.offset));
        EXPECT_EQ(clp_msgfile_handle, -1);
        // A field too small for the name is refused.
        EXPECT_EQ(clp_default_msgfile(clp_parm(0x10, 12)), 2);
    }
    // Without an instance there is no path.
    EXPECT_EQ(clp_default_msgfile(field), 2);
}

}  // namespace

