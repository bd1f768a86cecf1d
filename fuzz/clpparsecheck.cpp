// The command line parser's properties over one input (clpparsecheck.h).
#include "clpparsecheck.h"

#include <cstring>
#include <vector>

#include "clpactions.h"
#include "clpapi.h"
#include "clpfront.h"
#include "clpparser.h"
#include "kvtfault.h"

namespace {

// The parts of cmdcb before cmd_parms that a parse may write, and those
// that the entry's initialisation sets (the length, the names of the
// instance and the database).
bool parseOwns(uint32_t offset) {
    const kvtRecordField owned[] = {CLPF_cmdcb_length,   CLPF_cmdcb_ready,    CLPF_cmdcb_has_blocks,
                                    CLPF_cmdcb_blocks,   CLPF_cmdcb_sqlca,    CLPF_cmd_id,
                                    CLPF_cmdcb_instance, CLPF_cmdcb_instance_authid, CLPF_cmdcb_db_alias,
                                    CLPF_cmdcb_db_authid};
    for (const kvtRecordField& f : owned)
        if (offset >= f.offset && offset < f.offset + f.width) return true;
    return false;
}

std::string blocksProblem() {
    for (int slot = 0; slot < CLP_BLOCK_SLOTS; ++slot) {
        uint32_t size = 0, address = 0;
        kvtGet32(cmdcb, sizeof cmdcb, kvtBlockSlotSize(slot), &size);
        kvtGet32(cmdcb, sizeof cmdcb, kvtBlockSlotAddress(slot), &address);
        const bool held = clp_block_data(slot) != nullptr;
        if (held != (address != 0)) return "slot " + std::to_string(slot) + " and its block disagree";
        if (held && (address != (CLP_ADDRESS_SLOT | static_cast<uint32_t>(slot + 1)) || size != clp_block_size(slot) + 4))
            return "slot " + std::to_string(slot) + " does not name its block";
    }
    return "";
}

// A user named without a password is asked for one after the statement:
// the input's parse answers at once with an empty one, never waiting on a
// terminal.
int noPassword(const char*, char* buffer, int) {
    buffer[0] = '\0';
    return 0;
}

}  // namespace

ClpParseCheck checkClpParseInput(const std::uint8_t* data, std::size_t size, void (*install)(sqlagp_parser*)) {
    ClpParseCheck out;
    std::string statement(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), size));
    if (statement.size() > kClpStatementMax - 1) statement.resize(kClpStatementMax - 1);
    // A first word that looks like an option would be read as one.
    statement.insert(statement.begin(), ' ');
    std::string program = "load";
    std::vector<char*> argv{program.data(), statement.data()};
    const std::vector<uint8_t> before(cmdcb, cmdcb + CLPF_cmd_parms.offset);
    clpSetGrammarForTests(install);
    const clp_getpw_fn password = clp_getpw_callback.load();
    clp_set_getpw_callback(noPassword);
    void* parms = nullptr;
    int16_t temporary = 0;
    sqlca ca{};
    atld_clp_api(static_cast<int>(argv.size()), argv.data(), &parms, &temporary, &ca);
    clpSetGrammarForTests(nullptr);
    clp_set_getpw_callback(password);
    out.sqlcode = ca.sqlcode;
    out.commandId = clp_cmd_id();
    for (uint32_t i = 0; i < CLPF_cmd_parms.offset && out.failure.empty(); ++i)
        if (cmdcb[i] != before[i] && !parseOwns(i)) out.failure = "the parse wrote byte " + std::to_string(i) + " of cmdcb";
    if (out.failure.empty() && parms != cmdcb + CLPF_cmd_parms.offset) out.failure = "the parameter pointer is not cmd_parms";
    if (out.failure.empty() && ca.sqlcode != 0 && clp_blocks_held() != 0) out.failure = "a refused statement kept blocks";
    if (out.failure.empty()) out.failure = blocksProblem();
    if (out.failure.empty() && (ca.sqlerrml < 0 || ca.sqlerrml > 70)) out.failure = "the tokens overflow sqlerrmc";
    clp_free_lists();
    if (out.failure.empty() && clp_blocks_held() != 0) out.failure = "blocks outlived clp_free_lists";
    // A test grammar's statement may have armed a fault for the next.
    kvtFaultReset();
    return out;
}
