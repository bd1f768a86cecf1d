// The parser driver: the statement state, the parser record and one parse.
#include <array>
#include <cstring>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "clptrace.h"

int16_t clp_no_command_yet = 1;
int32_t expected_msg = -1;
int32_t clp_need_password = 0;
int32_t clp_change_password = 0;
char* clp_msgfile_name = nullptr;
SQLO_FHANDLE clp_msgfile_handle = -1;

namespace {

ClpGrammarInstall g_install = clp_install;

constexpr int32_t kStartArea[2] = {0, 0};
const char* const kParserTexts[3] = {"", "", ""};

// The keyword words in number order: what an action offers in the expected-
// token list when a keyword would have done.
constexpr int kKeywordWords = 886;
constexpr std::array<int16_t, kKeywordWords> kKeywordNumbers = [] {
    std::array<int16_t, kKeywordWords> numbers{};
    for (int i = 0; i < kKeywordWords; ++i) numbers[static_cast<size_t>(i)] = static_cast<int16_t>(i);
    return numbers;
}();
static_assert(clp_keyword_count == kKeywordWords + 5, "the keyword words come before the five marks");

// Before each parse; a command's record never carries what the previous
// command left there.
void resetStatementState() {
    clp_free_lists();
    std::memset(cmdcb + CLPF_cmd_parms.offset, 0, CLPF_cmd_parms.width);
    // The previous command's outcome is not this parse's: a failed command
    // before it must not make the parse drop this statement's lists.
    sqlca clean;
    clp_init_sqlca(&clean);
    clp_put_cmdcb_sqlca(clean);
    clp_set_cmd_id(0);
    cmd_name = "";
    clp_no_command_yet = 1;
    expected_msg = -1;
    clp_msgfile_is_temp = 0;
    clp_msgfile_name = nullptr;
    // The previous command's progress file is done with.
    if (clp_msgfile_handle >= 0) sqloclose(clp_msgfile_handle);
    clp_msgfile_handle = -1;
    clp_msgs_pending = 0;
    clp_need_password = 0;
    clp_change_password = 0;
}

// The parser record's fields that the lexer's set-up leaves to the driver.
void fillParser() {
    sqlagp_parser& p = clp_parser;
    g_install(&p);
    p.start_area = kStartArea;
    p.start_count = 1;
    p.token_list_count = 0;
    for (size_t i = 0; i < 3; ++i) p.texts[i] = kParserTexts[i];
    p.keyword_numbers = kKeywordNumbers.data();
}

// "SB " in any case: the statement follows it.
const char* scanStart(const char* text) {
    const bool marked = (text[0] == 'S' || text[0] == 's') && (text[1] == 'B' || text[1] == 'b') && text[2] == ' ';
    return marked ? text + 3 : text;
}

}  // namespace

int clp_parse_statement() {
    ClpTrace trace(CLP_TRACE_PARSE);
    resetStatementState();
    int rc = clp_lex_begin(scanStart(clp_cmd_text));
    if (rc == 0) {
        fillParser();
        rc = sqlagp_parse(&clp_parser, 0, 1);
    }
    if (rc != 0) {
        sqlca ca = clp_cmdcb_sqlca();
        if (ca.sqlcode == 0) {
            rc = clp_parse_error(rc, &ca);
            clp_put_cmdcb_sqlca(ca);
        }
    }
    // A refused statement runs nothing: its lists go now.
    if (clp_cmdcb_sqlca().sqlcode != 0) clp_free_lists();
    clp_lex_end();
    return trace.result(rc);
}

int clp_parse_step() {
    ClpTrace trace(CLP_TRACE_PARSE_STEP);
    int rc = clp_init_char_classes();
    if (rc == 0) rc = clp_parse_statement();
    if (rc != 0 && clp_cmdcb_sqlca().sqlcode == 0) clp_exit_flags |= CLP_EXIT_SYSTEM;
    return trace.result(rc);
}

void clpSetGrammarForTests(ClpGrammarInstall install) { g_install = install ? install : clp_install; }
