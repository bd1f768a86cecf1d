// The actions of the statement and name rules: the mark that a command was
// recognised, keywords taken as names, HELP and the lone product word.
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

constexpr int16_t kLastKeywordWord = 885;
constexpr int16_t kExpectedListMax = 30;
constexpr size_t kTopicMax = 1014;
constexpr const char* kHelpProgram = "kvtic ";

}  // namespace

int clp_act_command_start(sqlagp_parser*) {
    clp_no_command_yet = 0;
    return 0;
}

int clp_act_keyword_as_name(sqlagp_parser* parser) {
    sqlagl_scanner& s = *parser->scanner;
    if (s.token_code == SQLAG_NO_TOKEN)
        if (int rc = parser->token_callback(&s)) return rc;
    if (s.token_code >= 0 && s.token_code <= kLastKeywordWord) {
        s.token_code = SQLAG_NO_TOKEN;
        return 0;
    }
    // Any keyword would have done: the expected-token list offers them.
    parser->expected_token = 0;
    for (int16_t i = 0; parser->token_list_count < kExpectedListMax && parser->keyword_numbers && i <= kLastKeywordWord; ++i)
        parser->token_list[parser->token_list_count++] = parser->keyword_numbers[i];
    return SQLAGP_SYNTAX_ERROR;
}

int clp_act_expect_word(sqlagp_parser* parser) {
    parser->expected_token = SQLAG_TOKEN_WORD;
    return SQLAGP_SYNTAX_ERROR;
}

int clp_act_help(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_HELP);
    cmd_name = "HELP";
    clp_put_cmdcb_text(clp_parm(0, CLPF_cmd_parms.width), kHelpProgram);
    return 0;
}

int clp_act_help_topic(sqlagp_parser*) {
    const size_t length = clp_scanner.token_length;
    if (length < 1 || length > kTopicMax) return clp_reject(CLP_TEXT_TOPIC);
    const std::string line = std::string(kHelpProgram) + "-j \"" + std::string(clp_scanner.token_text, length) + "\"";
    clp_put_cmdcb_text(clp_parm(0, CLPF_cmd_parms.width), line);
    return 0;
}

int clp_act_kvt_alone(sqlagp_parser*) {
    clp_set_cmd_id(0);
    return clp_reject(CLP_TEXT_LONE_PRODUCT_WORD);
}
