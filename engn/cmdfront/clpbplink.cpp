// The link to the back-end process, first slice: no back end is started
// yet, so reaching one fails with message 1015 and the server level stays
// unknown. The interrupt goes to a back end that this front end started.
#include "clpfront.h"
#include "kvtnumbers.h"
#include "sqloproc.h"

namespace {

int noBackEnd() {
    clp_fatal_msg(CLP_MSG_NO_BACK_END, nullptr);
    return CLP_MSG_NO_BACK_END;
}

void levelUnknown() {}

int (*g_connect)() = noBackEnd;
ClpServerLevel g_level = levelUnknown;

}  // namespace

int clp_bp_connect() { return g_connect(); }

void clp_bp_interrupt() {
    uint32_t pid = 0;
    kvtGet32(clp_option_record, sizeof clp_option_record, CLPF_bp_pid, &pid);
    if (pid != 0) sqlossig(SQLO_SIGNAL_INTERRUPT, static_cast<SQLO_PROCESS_ID>(pid));
}

void clp_query_server_level() { g_level(); }

void clpSetBackEndConnectForTests(int (*connect)()) { g_connect = connect ? connect : noBackEnd; }

void clpSetServerLevelForTests(ClpServerLevel level) { g_level = level ? level : levelUnknown; }
