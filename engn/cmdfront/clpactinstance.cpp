// The actions of the instance start and stop commands and of the two
// partition commands that share their option records: the first actions
// clear the record and write its defaults, the clause actions fill it. The
// start record's two address words hold offset references to its computer
// user and password areas, never pointers; the handlers resolve them.
#include <cstring>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clphandlers.h"
#include "clplexer.h"
#include "sqle.h"
#include "sqlnls.h"

namespace {

// Fills the option records for starting and stopping the instance and for adding or dropping a
// partition. An opening action sets cmd_id, the command's name and any defaults; clause actions
// then pick their field by that id and answer clp_not_served under a command they do not serve.
// Start and stop have differently laid out records, so the remote clauses go through a table of
// fields chosen by command. Most optional values come with a flag that is set only once the value
// has been accepted.
enum : int32_t {
    kTextComputer = 82,
    kTextHostname = 270,
    kTextInstance = 290,
    kTextNetname = 367,
    kTextAdminNode = 370,
    kTextProfile = 463,
    kTextUser = 710,
};

constexpr size_t kProfileMax = 235, kHostMax = 255, kNetnameMax = 255, kComputerMax = 15, kInstanceMax = 8,
                 kNodeMax = 8, kUserMax = 1024;

// The CLPP_ fields count from the start of cmd_parms, while the number and copy routines take
// fields of cmdcb; parm makes that step. put and copy call it themselves, so hand them the CLPP_
// field as it is and never one already converted.
kvtRecordField parm(kvtRecordField field) { return clp_parm(field.offset, field.width); }
void put(kvtRecordField field, uint64_t value) { clp_put_number(parm(field), value); }
int copy(kvtRecordField field, size_t limit, int32_t text) { return clp_copy_token(parm(field), limit, text); }

bool starting() { return clp_cmd_id() == CLP_CMD_KVTSTART; }
bool stopping() { return clp_cmd_id() == CLP_CMD_KVTSTOP; }

// The command word just read, upper-cased in place in the code page, names
// the command: its short form, or the long form's text.
const char* nameOfCommandWord(const char* shortForm, const char* longForm) {
    char* word = clp_scanner.token_text;
    const size_t length = clp_scanner.token_length;
    if (!word) return longForm;
    sqlnlstoup(length, clp_codepage, word);
    // The lengths are compared first, so memcmp stays within both texts. A typed kvtstart gives
    // the short form; START, five bytes long, gives the long one. The answer is one of the
    // arguments, not the token, so it does not depend on the scanner's buffer.
    return length == std::strlen(shortForm) && std::memcmp(word, shortForm, length) == 0 ? shortForm : longForm;
}

// memset is not bounded the way clp_parm fields are: size must not exceed the parameter area.
// Defaults have to be written after this call, or they are wiped.
void clearRecord(uint32_t size) { std::memset(clp_parms(), 0, size); }

// An eight-character eye-catcher without its terminator.
void eyeCatcher(kvtRecordField field, const char* text) {
    kvtRecordField f = parm(field);
    // Copies exactly eight bytes whatever the field's width, so text must have at least eight
    // characters. A field that does not fit is skipped silently.
    if (kvtFieldFits(sizeof cmdcb, f.offset, 8)) std::memcpy(cmdcb + f.offset, text, 8);
}

// The remote clause's fields under the start and the stop command.
struct RemoteFields {
    kvtRecordField isRemote, instance, byHostname, adminNode, hostname;
};
// The initialisers follow the member order of RemoteFields; swapping two would compile and send
// values to the wrong field.
constexpr RemoteFields kStartRemote{CLPP_start_is_remote, CLPP_start_remote_instance, CLPP_start_remote_by_hostname,
                                    CLPP_start_remote_admin_node, CLPP_start_remote_hostname};
constexpr RemoteFields kStopRemote{CLPP_stop_is_remote, CLPP_stop_remote_instance, CLPP_stop_remote_by_hostname,
                                   CLPP_stop_remote_admin_node, CLPP_stop_remote_hostname};

// Null under any command but start and stop; the remote actions test for it before touching a
// field.
const RemoteFields* remoteFields() { return starting() ? &kStartRemote : stopping() ? &kStopRemote : nullptr; }

// A start clause's flag and value: the value first, so that a refused value
// leaves the flag unset.
int startValue(kvtRecordField flag, kvtRecordField value, size_t limit, int32_t text) {
    if (!starting()) return clp_not_served();
    if (int rc = copy(value, limit, text)) return rc;
    put(flag, 1);
    return 0;
}

}  // namespace

int clp_act_kvtstart_start(sqlagp_parser*) {
    cmd_name = nameOfCommandWord("KVTSTART", "START DATABASE MANAGER");
    clp_set_cmd_id(CLP_CMD_KVTSTART);
    clearRecord(CLP_START_RECORD_SIZE);
    eyeCatcher(CLPP_start_eyecatcher, "SQLOPT01");
    put(CLPP_start_tablespace_type, CLP_TABLESPACES_DEFAULT);
    // The references are built from the plain CLPP_ offsets, counted from cmd_parms and not passed
    // through parm. The offset must share no bits with CLP_ADDRESS_OFFSET, or the OR would lose
    // part of it.
    put(CLPP_start_computer_user_ref, CLP_ADDRESS_OFFSET | CLPP_start_computer_user.offset);
    put(CLPP_start_computer_password_ref, CLP_ADDRESS_OFFSET | CLPP_start_computer_password.offset);
    return 0;
}

int clp_act_kvtstop_start(sqlagp_parser*) {
    cmd_name = nameOfCommandWord("KVTSTOP", "STOP DATABASE MANAGER");
    clp_set_cmd_id(CLP_CMD_KVTSTOP);
    clearRecord(CLP_STOP_RECORD_SIZE);
    // Asking is the default; of the stop clauses only clp_act_stop_dropc changes it.
    put(CLPP_stop_caller_action, SQLE_DROP_ASK);
    return 0;
}

// Unlike the start and stop actions, this one does not clear the record: bytes other than the
// eye-catcher and the table space type stay as the parse left them.
int clp_act_add_node_start(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_ADD_NODE);
    cmd_name = clp_command_info(CLP_CMD_ADD_NODE).name;
    eyeCatcher(CLPP_add_eyecatcher, "SQLADD01");
    put(CLPP_add_tablespace_type, CLP_TABLESPACES_DEFAULT);
    return 0;
}

int clp_act_drop_node_start(sqlagp_parser*) {
    clp_set_cmd_id(CLP_CMD_DROP_NODE);
    cmd_name = clp_command_info(CLP_CMD_DROP_NODE).name;
    return 0;
}

// startValue serves only the start command, so the stop branch repeats its order by hand: copy
// first, set the flag only if the copy succeeded.
int clp_act_profile(sqlagp_parser*) {
    if (starting()) return startValue(CLPP_start_is_profile, CLPP_start_profile, kProfileMax, kTextProfile);
    if (!stopping()) return clp_not_served();
    if (int rc = copy(CLPP_stop_profile, kProfileMax, kTextProfile)) return rc;
    put(CLPP_stop_is_profile, 1);
    return 0;
}

// Four different words mean the same option, CLP_START_ADD_NODE. An unknown word returns before
// the write, so an option stored earlier survives; a valid second word replaces it.
int clp_act_start_option(sqlagp_parser*) {
    if (!starting()) return clp_not_served();
    uint32_t option = 0;
    switch (clp_parser.current_token) {
    case clp_kw_ADDNODE:
    case clp_kw_DBPARTITIONNUM:
    case clp_kw_NODENUM:
    case clp_kw_NODE: option = CLP_START_ADD_NODE; break;
    case clp_kw_RESTART: option = CLP_START_RESTART; break;
    case clp_kw_STANDALONE: option = CLP_START_STANDALONE; break;
    default: return clp_not_served();
    }
    put(CLPP_start_option, option);
    return 0;
}

int clp_act_start_hostname(sqlagp_parser*) {
    return startValue(CLPP_start_is_hostname, CLPP_start_hostname, kHostMax, kTextHostname);
}

// Cannot use startValue, which copies text, but keeps its order: the flag is set only after the
// number has been converted.
int clp_act_start_port(sqlagp_parser*) {
    if (!starting()) return clp_not_served();
    if (int rc = clp_token_to_short_in_int(parm(CLPP_start_port))) return rc;
    put(CLPP_start_is_port, 1);
    return 0;
}

int clp_act_start_netname(sqlagp_parser*) {
    return startValue(CLPP_start_is_netname, CLPP_start_netname, kNetnameMax, kTextNetname);
}

// With a limit of 15, a 16-byte name is refused and CLPP_start_is_computer stays 0.
int clp_act_start_computer(sqlagp_parser*) {
    return startValue(CLPP_start_is_computer, CLPP_start_computer, kComputerMax, kTextComputer);
}

// Replaces the CLP_TABLESPACES_DEFAULT written by the opening action, so it must run after that
// action.
int clp_act_without_tablespaces(sqlagp_parser*) {
    switch (clp_cmd_id()) {
    case CLP_CMD_KVTSTART: put(CLPP_start_tablespace_type, CLP_TABLESPACES_NONE); return 0;
    case CLP_CMD_ADD_NODE: put(CLPP_add_tablespace_type, CLP_TABLESPACES_NONE); return 0;
    default: return clp_not_served();
    }
}

int clp_act_remote_clause_instance(sqlagp_parser*) {
    const RemoteFields* f = remoteFields();
    if (!f) return clp_not_served();
    if (int rc = copy(f->instance, kInstanceMax, kTextInstance)) return rc;
    put(f->isRemote, 1);
    return 0;
}

// byHostname says which of the two fields is in use. It is written as 0 here, not assumed, so that
// an admin node given after a hostname wins; the old hostname text stays in its field, and a
// reader must go by the selector.
int clp_act_remote_admin_node(sqlagp_parser*) {
    const RemoteFields* f = remoteFields();
    if (!f) return clp_not_served();
    put(f->byHostname, 0);
    return copy(f->adminNode, kNodeMax, kTextAdminNode);
}

int clp_act_remote_hostname(sqlagp_parser*) {
    const RemoteFields* f = remoteFields();
    if (!f) return clp_not_served();
    // The selector is written before the copy, so a refused hostname leaves it at 1; the nonzero
    // answer still rejects the statement.
    put(f->byHostname, 1);
    return copy(f->hostname, kHostMax, kTextHostname);
}

int clp_act_admin_mode(sqlagp_parser*) {
    if (!starting()) return clp_not_served();
    put(CLPP_start_admin_mode, 1);
    return 0;
}

// Stores only the name: CLPP_start_admin_mode is set by clp_act_admin_mode alone. User and group
// have separate fields, and storing one does not clear the other.
int clp_act_admin_mode_user(sqlagp_parser*) {
    return starting() ? copy(CLPP_start_admin_mode_user, kUserMax, kTextUser) : clp_not_served();
}

int clp_act_admin_mode_group(sqlagp_parser*) {
    return starting() ? copy(CLPP_start_admin_mode_group, kUserMax, kTextUser) : clp_not_served();
}

// FORCE and the DROP forms share CLPP_stop_option, so the last one read decides.
int clp_act_stop_force(sqlagp_parser*) {
    if (!stopping()) return clp_not_served();
    put(CLPP_stop_option, SQLE_STOP_FORCE);
    return 0;
}

int clp_act_stop_drop(sqlagp_parser*) {
    if (!stopping()) return clp_not_served();
    put(CLPP_stop_option, SQLE_STOP_DROP);
    return 0;
}

// The same option as clp_act_stop_drop, but with the caller action moved from SQLE_DROP_ASK to
// SQLE_DROP_CONFIRMED. Both writes are needed: the action alone would leave the stop option unset.
int clp_act_stop_dropc(sqlagp_parser*) {
    if (!stopping()) return clp_not_served();
    put(CLPP_stop_option, SQLE_STOP_DROP);
    put(CLPP_stop_caller_action, SQLE_DROP_CONFIRMED);
    return 0;
}

namespace {

// START USING DATABASE and STOP USING DATABASE: refused at DATABASE, the
// word after USING, whatever follows.
int usingRefused(int32_t id) {
    clp_set_cmd_id(id);
    // The parser's fields are set by hand because the refusal does not go through clp_reject:
    // USING is given as the token before, and no token as expected.
    clp_parser.prev_token = clp_kw_USING;
    clp_parser.expected_token = SQLAG_NO_TOKEN;
    return SQLAGP_SYNTAX_ERROR;
}

}  // namespace

// These two set only the command id and parser state; no record is cleared or given defaults,
// since the parse ends here.
int clp_act_start_using(sqlagp_parser*) { return usingRefused(CLP_CMD_START_USING); }
int clp_act_stop_using(sqlagp_parser*) { return usingRefused(CLP_CMD_STOP_USING); }
