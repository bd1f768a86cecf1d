// The forwarding operation and the handlers of the commands that the back
// end carries out and that the front end only forwards and reports, with
// the small steps some of them add (a password blanked, a list trimmed, a
// second report).
#include <cstring>

#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clptrace.h"
#include "kvtnumbers.h"

namespace {

// Carries out commands by sending cmdcb to the back end and reporting the sqlca that comes back.
// Handlers prepare cmd_parms, call clp_bp_execute and, unless that call reports by itself, read
// any message lines, fold the SQL code into the exit flags and print the result. A handler's own
// result is the link's code, so an SQL error still answers 0 and shows up in the flags. Since
// request and answer share cmdcb, parameters must be complete before the send, and reply() gives
// the latest answer.
ClpServerLevel g_levelStandIn = nullptr;

constexpr uint32_t kDropTextMax = 1000;
constexpr uint32_t kPasswordOffset = 0x414;
constexpr uint32_t kPasswordWidth = 19;
constexpr uint32_t kSetClientCount = 0x1c;
// The count sits at byte 28 and an entry takes 4 bytes, so 28 / 4 = 7 entries fit before it.
constexpr uint32_t kSetClientEntries = kSetClientCount / 4;  // the entries before the count
constexpr uint16_t kSetClientDropped = 27;
constexpr uint32_t kForceMode = 0x4e24;
constexpr int32_t kConfigDeferred = 1363;

sqlca reply() { return clp_cmdcb_sqlca(); }

// Takes the code from cmdcb at the time of the call, so handlers that read a further control block
// fold after that read.
void fold() { clp_exit_flags_from_sqlcode(clp_exit_flags, reply().sqlcode); }

void report(int announce) { clp_print_result(announce, kSqlCatalogue, reply()); }

// A message of kvtclp.mo and a line break.
void printMessage(int32_t number) {
    const sqlca ca = clp_message_sqlca(number);
    clp_print(CLP_NORMAL, "\r\n", kClpCatalogue, &ca, 1);
}

int withPasswordBlanked() {
    const int rc = clp_bp_execute(1);
    // Must follow the exchange: blanked earlier, the back end would receive spaces in place of the
    // password.
    clp_blank_password(kPasswordOffset, kPasswordWidth);
    return rc;
}

// SET CLIENT: the settings of code 27 never reach the back end.
int setClient() {
    uint16_t count = 0;
    kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(kSetClientCount, 2), &count);
    // An eighth entry would lie on the count itself, so a count of 9 is treated as 7.
    if (count > kSetClientEntries) count = kSetClientEntries;
    uint16_t kept = 0;
    for (uint16_t i = 0; i < count; ++i) {
        uint16_t code = 0, value = 0;
        kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(4u * i, 2), &code);
        kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(4u * i + 2, 2), &value);
        // Skipping without raising kept closes the gap: codes 5, 27, 8 become 5, 8 with a count of
        // 2. kept never passes i, so no entry is overwritten before it has been read.
        if (code == kSetClientDropped) continue;
        kvtPut16(cmdcb, sizeof cmdcb, clp_parm_field(4u * kept, 2), code);
        kvtPut16(cmdcb, sizeof cmdcb, clp_parm_field(4u * kept + 2, 2), value);
        ++kept;
    }
    kvtPut16(cmdcb, sizeof cmdcb, clp_parm_field(kSetClientCount, 2), kept);
    return clp_bp_execute(1);
}

int dropDatabase() {
    const size_t length = std::strlen(clp_cmd_text);
    // Copies the terminator too, so 999 characters fill the 1000 bytes. A longer text is not
    // copied, and the request goes out with cmd_parms as they were.
    if (length < kDropTextMax) std::memcpy(clp_parms(), clp_cmd_text, length + 1);
    return clp_bp_execute(1);
}

int terminate() {
    const int rc = clp_bp_execute(1);
    if (rc != 0) {
        clp_trace_text(40, "TERMINATE: the back end did not answer");
        return rc;
    }
    // Input stops once the back end has answered, whatever its SQL code. A failed exchange returns
    // above and leaves the stop flag as it was.
    clp_stop_input = 1;
    return 0;
}

int ping() {
    if (int rc = clp_bp_execute(0)) return rc;
    // The lines are read whatever the SQL code, and the result is reported even when that read
    // fails.
    const int rc = clp_bp_read_msglines(0);
    fold();
    report(0);
    return rc;
}

// QUERY CLIENT and AUTOCONFIGURE: the lines of a good answer, then the report.
int linesOnSuccess(int then_cmdcb) {
    if (int rc = clp_bp_execute(0)) return rc;
    // Lines are expected just after code 0. Waiting for them after an error would mean waiting for
    // something that this protocol does not announce.
    if (reply().sqlcode == 0) {
        if (int rc = clp_bp_read_msglines(then_cmdcb)) return rc;
    }
    fold();
    report(0);
    return 0;
}

int queryClient() { return linesOnSuccess(0); }
// The 1 asks for a further control block after the lines, so the final report shows that block's
// SQL code. QUERY CLIENT reports the first answer.
int autoconfigure() { return linesOnSuccess(1); }

int healthLists() {
    if (int rc = clp_bp_execute(0)) return rc;
    // Unlike linesOnSuccess, most positive codes bring lines here as well.
    if (clp_lines_follow_health(reply().sqlcode)) {
        if (int rc = clp_bp_read_msglines(0)) return rc;
    }
    fold();
    report(0);
    return 0;
}

int attach() {
    if (int rc = clp_bp_execute(0)) return rc;
    // The display uses the tokens of this answer, and it is printed before the result of the
    // command.
    if (reply().sqlcode == 0) clp_show_connection_info();
    fold();
    report(0);
    return 0;
}

int forceApplication() {
    if (int rc = clp_bp_execute(0)) return rc;
    fold();
    report(1);
    uint16_t mode = 0;
    kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(kForceMode, 2), &mode);
    // The extra message needs both code 0 and mode 0; another mode gets the plain report alone.
    if (reply().sqlcode == 0 && mode == 0) printMessage(CLP_MSG_APPLICATIONS_FORCED);
    return 0;
}

int updateDatabaseConfig() {
    if (int rc = clp_bp_execute(0)) return rc;
    // For code 1363 a fresh sqlca announces the success first, and the report below then shows the
    // 1363 itself.
    if (reply().sqlcode == kConfigDeferred) {
        sqlca done;
        clp_init_sqlca(&done);
        clp_print_result(1, kSqlCatalogue, done);
    }
    fold();
    report(1);
    return 0;
}

int datalinks(bool dropped) {
    if (int rc = clp_bp_execute(0)) return rc;
    fold();
    report(1);
    if (reply().sqlcode == 0) {
        printMessage(CLP_MSG_DATALINKS_ADDED);
        // A successful drop prints both messages, the added one first, while an add prints just
        // the first.
        if (dropped) printMessage(CLP_MSG_DATALINKS_DROPPED);
    }
    return 0;
}

int addDatalinks() { return datalinks(false); }
int dropDatalinks() { return datalinks(true); }

}  // namespace

uint8_t* clp_parms() { return cmdcb + CLPF_cmd_parms.offset; }

// Turns an offset within cmd_parms into a field of the whole cmdcb, the form that the kvtGet and
// kvtPut calls here take.
kvtRecordField clp_parm_field(uint32_t offset, uint32_t width) {
    return kvtRecordField{CLPF_cmd_parms.offset + offset, width};
}

void clp_blank_password(uint32_t offset, uint32_t width) {
    // A field that would reach past cmd_parms is left alone, so a wrong offset cannot write into
    // other memory.
    if (!kvtFieldFits(CLPF_cmd_parms.width, offset, width)) return;
    uint8_t* text = clp_parms() + offset;
    // Spaces keep the text's length and its terminator. A width of 19 allows at most 18 spaces,
    // and blanking the same field twice does no harm.
    for (uint32_t i = 0; i + 1 < width && text[i] != 0; ++i) text[i] = ' ';
}

// Code 0 and a warning such as 100 bring lines; negative codes and the two exceptions do not.
bool clp_lines_follow_health(int32_t sqlcode) { return sqlcode >= 0 && sqlcode != 22003 && sqlcode != 22009; }

void clp_blank_command_passwords() {
    const int32_t id = clp_cmd_id();
    for (const kvtPasswordField& f : kvtClpPasswordFields)
        if (f.command == id) clp_blank_password(f.offset, f.width);
    // The passwords inside the entries of the command's attached lists.
    for (const kvtListPasswordField& f : kvtClpListPasswordFields) {
        if (f.command != id) continue;
        // The walk ends at the first index for which the list has no element. Entries of another
        // kind are skipped, not taken as the end.
        for (uint32_t index = 0; uint8_t* entry = clp_list_element(f.slot, f.entry, index); ++index) {
            uint32_t kind = 0;
            std::memcpy(&kind, entry, sizeof kind);  // the entries' words are the host's
            // One list may mix kinds of entry, and the same offset in another kind holds other
            // data. The sum check keeps the write inside the entry.
            if (kind != f.kind || f.offset + f.width > f.entry) continue;
            uint8_t* text = entry + f.offset;
            for (uint32_t i = 0; i + 1 < f.width && text[i] != 0; ++i) text[i] = ' ';
        }
    }
}

int clp_bp_execute(int report) {
    ClpTrace trace(CLP_TRACE_BP_EXECUTE);
    // Once the record has left, the command's passwords go from cmdcb, and
    // again from the back end's echo of it, whatever the outcome: neither a
    // trace nor a dump of this process shows them afterwards.
    struct Blanked {
        // A destructor covers the early returns as well as the good one. It runs after the report,
        // and before trace ends, since it was declared later.
        ~Blanked() { clp_blank_command_passwords(); }
    } blanked;
    if (int rc = clp_bp_send()) {
        clp_trace_text(41, "clp_bp_send failed");
        return trace.result(rc);
    }
    // Raised for the wait alone, and cleared on both ways out, because clp_cancel consults it to
    // decide whether there is a request to interrupt.
    clp_request_active = 1;
    if (int rc = clp_bp_read_cmdcb()) {
        clp_request_active = 0;
        clp_trace_text(42, "clp_bp_read_cmdcb failed");
        return trace.result(rc);
    }
    clp_request_active = 0;
    // With 0 the flags stay untouched and nothing is printed, so such callers must fold and report
    // themselves.
    if (report == 1) {
        fold();
        clp_print_result(1, kSqlCatalogue, reply());
    }
    return trace.result(0);
}

int clp_bp_execute_stack(int report) { return clp_bp_execute(report); }

int clp_query_server_level() {
    if (g_levelStandIn) {
        g_levelStandIn();
        return 0;
    }
    return clp_bp_execute(0);
}

void clpSetServerLevelForTests(ClpServerLevel level) { g_levelStandIn = level; }

int clp_h_forward() { return clp_bp_execute(1); }

// Pairs each command id with its handler. Commands that need no step of their own share
// clp_h_forward, and a command that gains one needs its entry changed here.
const ClpHandlerEntry clp_forward_handlers[] = {
    {CLP_CMD_ADD_NODE, clp_h_forward}, {CLP_CMD_DEREGISTER, clp_h_forward},
    {CLP_CMD_DETACH, clp_h_forward}, {CLP_CMD_DROP_NODE, clp_h_forward},
    {CLP_CMD_UNUSED_22, clp_h_forward}, {CLP_CMD_PRUNE, clp_h_forward},
    {CLP_CMD_QUIESCE_TABLESPACES, clp_h_forward}, {CLP_CMD_REBIND, clp_h_forward},
    {CLP_CMD_REGISTER, clp_h_forward}, {CLP_CMD_RESET_ADMIN_CFG, clp_h_forward},
    {CLP_CMD_RESET_DB_CFG, clp_h_forward}, {CLP_CMD_RESET_DBM_CFG, clp_h_forward},
    {CLP_CMD_RUNSTATS, clp_h_forward}, {CLP_CMD_SET_RUNTIME_DEGREE, clp_h_forward},
    {CLP_CMD_SET_TABLESPACE_CONTAINERS, clp_h_forward}, {CLP_CMD_UPDATE_ADMIN_CFG, clp_h_forward},
    {CLP_CMD_UPDATE_HISTORY, clp_h_forward}, {CLP_CMD_SET_WRITE, clp_h_forward},
    {CLP_CMD_QUIESCE_DATABASE, clp_h_forward}, {CLP_CMD_QUIESCE_INSTANCE, clp_h_forward},
    {CLP_CMD_UNQUIESCE_DATABASE, clp_h_forward}, {CLP_CMD_UNQUIESCE_INSTANCE, clp_h_forward},
    {CLP_CMD_RESET_ALERT_CFG, clp_h_forward}, {CLP_CMD_CREATE_TOOLS_CATALOG, clp_h_forward},
    {CLP_CMD_DROP_TOOLS_CATALOG, clp_h_forward}, {CLP_CMD_ADD_CONTACT, clp_h_forward},
    {CLP_CMD_ADD_CONTACTGROUP, clp_h_forward}, {CLP_CMD_DROP_CONTACT, clp_h_forward},
    {CLP_CMD_DROP_CONTACTGROUP, clp_h_forward}, {CLP_CMD_UPDATE_CONTACT, clp_h_forward},
    {CLP_CMD_UPDATE_ALERT_CFG, clp_h_forward}, {CLP_CMD_UPDATE_CONTACTGROUP, clp_h_forward},
    {CLP_CMD_UPDATE_NOTIFICATION_LIST, clp_h_forward}, {CLP_CMD_SET_UTIL_IMPACT_PRIORITY, clp_h_forward},
    {CLP_CMD_DROP_DATABASE, dropDatabase},
    {CLP_CMD_RESTART_DATABASE, withPasswordBlanked},
    {CLP_CMD_ACTIVATE_DATABASE, withPasswordBlanked},
    {CLP_CMD_DEACTIVATE_DATABASE, withPasswordBlanked},
    {CLP_CMD_SET_CLIENT, setClient},
    {CLP_CMD_TERMINATE, terminate},
    {CLP_CMD_PING, ping},
    {CLP_CMD_QUERY_CLIENT, queryClient},
    {CLP_CMD_AUTOCONFIGURE, autoconfigure},
    {CLP_CMD_GET_ALERT_CFG, healthLists},
    {CLP_CMD_GET_CONTACTS, healthLists},
    {CLP_CMD_GET_CONTACTGROUP, healthLists},
    {CLP_CMD_GET_CONTACTGROUPS, healthLists},
    {CLP_CMD_ATTACH, attach},
    {CLP_CMD_FORCE_APPLICATION, forceApplication},
    {CLP_CMD_UPDATE_DB_CFG, updateDatabaseConfig},
    {CLP_CMD_ADD_DATALINKS_MANAGER, addDatalinks},
    {CLP_CMD_DROP_DATALINKS_MANAGER, dropDatalinks},
};
// Computed beside the table, where the array's length is known, so it follows added entries by
// itself.
const size_t clp_forward_handler_count = sizeof clp_forward_handlers / sizeof clp_forward_handlers[0];
