// The test actions of clauses.gram.
#include "ClpClauseGrammar.h"

#include <cstdio>
#include <cstdlib>

#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "kvtfault.h"

namespace {

// Actions that let a test statement set front end state directly: the command, bytes of the
// parameter block, an error, or an allocation fault. Most take their argument from the scanner's
// current token, so the grammar must run them while that token is current. Base 0 accepts decimal,
// 0x and leading-zero octal numbers.
long long tokenNumber() { return std::strtoll(clp_scanner.token_text, nullptr, 0); }

}  // namespace

namespace clptest {

// The offset is written in hex, the rest in decimal: poke(16, 4, 7) gives "WITH 10:4:7".
// clp_act_test_poke reads the same format back, so change both together.
std::string poke(uint32_t offset, uint32_t width, uint64_t value) {
    char text[64];
    std::snprintf(text, sizeof text, "WITH %x:%u:%llu", offset, width, static_cast<unsigned long long>(value));
    return text;
}

}  // namespace clptest

int clp_act_test_command(sqlagp_parser*) {
    const int32_t id = static_cast<int32_t>(tokenNumber());
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
    return 0;
}

int clp_act_test_poke(sqlagp_parser*) {
    unsigned offset = 0, width = 0;
    unsigned long long value = 0;
    if (std::sscanf(clp_scanner.token_text, "%x:%u:%llu", &offset, &width, &value) != 3) return clp_reject(-1);
    clp_put_number(clp_parm(offset, width), value);
    return 0;
}

// The code goes both into the stored sqlca and back to the parser as the action's result.
int clp_act_test_fail(sqlagp_parser*) {
    const int32_t code = static_cast<int32_t>(tokenNumber());
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_set_sqlca(&ca, code, nullptr, 0, nullptr, nullptr);
    clp_put_cmdcb_sqlca(ca);
    return code;
}

// Sets the parser's token fields before returning, so the syntax error is raised with the chosen
// previous token.
int clp_act_test_prior(sqlagp_parser* parser) {
    parser->prev_token = static_cast<int16_t>(tokenNumber());
    parser->expected_token = SQLAG_TOKEN_WORD;
    return SQLAGP_SYNTAX_ERROR;
}

int clp_act_test_name(sqlagp_parser*) { return clp_copy_token(clp_parm(0, 129), 128, CLP_TEXT_LONG_NAME); }

int clp_act_test_appclu(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_CATALOG_APPCLU_NODE);
    cmd_name = clp_command_info(CLP_CMD_CATALOG_APPCLU_NODE).name;
    return 0;
}

int clp_act_test_create_database(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_CREATE_DATABASE);
    cmd_name = clp_command_info(CLP_CMD_CREATE_DATABASE).name;
    return 0;
}

int clp_act_test_end(sqlagp_parser*) { return static_cast<int>(tokenNumber()); }

int clp_act_test_fault(sqlagp_parser*) {
    kvtFaultFailAllocation(static_cast<unsigned>(tokenNumber()), nullptr, 0);
    return 0;
}
