// The handlers of the connection statements: CONNECT, SET CONNECTION, GET
// CONNECTION STATE and CHANGE ISOLATION. The back end carries each out and
// answers in the parameter record; the handler shows the answer.
#include <string>

#include "clpfront.h"
#include "clphandlers.h"

namespace {

// Sends each connection statement to the back end with clp_bp_execute and then reads the answer
// from cmdcb, both the sqlca and the fields of the parameter record. Nothing may be read before
// that call has returned 0; any other value is passed straight up, which stops the statement loop
// without a report from here. After a good exchange the handlers return 0 even when the SQL code
// is an error, which reaches the user through the printed result.
enum : int32_t {
    kMsgIsolationKept = 1027,
    kMsgIsolationChanged = 1053,
    kMsgNoState = 1055,
    kMsgStateHeader = 5211,
    kMsgStateAlias = 5214,
    kMsgStateServer = 5215,
    kMsgState = 5216,
    kMsgStateMode = 5217,
    kMsgStateConnectedMode = 5203,
    kMsgStateCurrentMode = 5204,
};

constexpr int kStateTextRoom = 79;

sqlca reply() { return clp_cmdcb_sqlca(); }
int32_t code() { return reply().sqlcode; }
void fold() { clp_exit_flags_from_sqlcode(clp_exit_flags, code()); }
void report(int announce) { clp_print_result(announce, kSqlCatalogue, reply()); }

// The field's offset counts from the start of the parameter record; clp_parm_field turns it into a
// place within cmdcb, and the field's own width decides how many bytes are read.
uint64_t number(kvtRecordField field) {
    uint64_t value = 0;
    kvtGetUint(cmdcb, sizeof cmdcb, clp_parm_field(field.offset, field.width), field.width, &value);
    return value;
}

std::string text(kvtRecordField field) { return clp_cmdcb_text(clp_parm_field(field.offset, field.width)); }

void reportLine(int32_t message, std::initializer_list<std::string> tokens) {
    const sqlca ca = clp_message_sqlca(message, tokens);
    clp_print(CLP_REPORT, "\r\n", kClpCatalogue, &ca, 1);
}

void lineEnd(int where) { clp_print(where, "\r\n", nullptr, nullptr, 0); }

// An unknown mode character gives an empty text, so the line is still printed, without a mode.
const char* modeName(char mode) {
    switch (mode) {
    case 'X': return "EXCLUSIVE";
    case 'S': return "SHARE";
    case 'N': return "EXCLUSIVE ON SINGLE NODE";
    default: return "";
    }
}

int connect() {
    if (int rc = clp_bp_execute(0)) return rc;
    const bool reset = number(CLPP_connect_request) == static_cast<uint64_t>(CLP_CONNECT_RESET);
    // A connect that ends with a warning still shows the connection, as its code is above 0;
    // setConnection demands exactly 0. A reset leaves no connection to show and is announced
    // instead.
    if (code() >= 0 && !reset) clp_show_connection_info();
    fold();
    report(reset ? 1 : 0);
    return 0;
}

int setConnection() {
    if (int rc = clp_bp_execute(0)) return rc;
    if (code() == 0) clp_show_connection_info();
    fold();
    report(0);
    return 0;
}

// The text of the state message, 79 columns wide, as the token of 5216.
std::string stateText(int32_t message) {
    sqlca ca = clp_message_sqlca(message);
    char out[kClpMessageMax] = {};
    clp_format(out, sizeof out, kStateTextRoom, kClpCatalogue, ca);
    // The line ends must go because the text becomes a token inside another message and would
    // break its line.
    std::string text = out;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
}

int connectionState() {
    if (int rc = clp_bp_execute(0)) return rc;
    // Without a state there is nothing to list, so one message replaces the whole report and the
    // sqlca is not shown.
    if (number(CLPP_state_none) == static_cast<uint64_t>(CLP_STATE_NONE)) {
        lineEnd(CLP_NORMAL);
        const sqlca none = clp_message_sqlca(kMsgNoState, {""});
        clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &none, 1);
        return 0;
    }
    lineEnd(CLP_REPORT);
    const sqlca header = clp_message_sqlca(kMsgStateHeader);
    clp_print(CLP_REPORT, "\r\n", kClpCatalogue, &header, 1);
    // The back end answers with a message number: 5203, for example, is formatted into the token
    // of 5216 and also lets the mode appear below.
    const int32_t state = static_cast<int32_t>(number(CLPP_state_message));
    reportLine(kMsgState, {stateText(state)});
    // The mode is one character without a terminator.
    const char mode = static_cast<char>(number(CLPP_connection_mode));
    const bool showsMode = state == kMsgStateConnectedMode || state == kMsgStateCurrentMode;
    reportLine(kMsgStateMode, {showsMode ? modeName(mode) : ""});
    reportLine(kMsgStateAlias, {text(CLPP_state_alias)});
    reportLine(kMsgStateServer, {text(CLPP_state_server)});
    lineEnd(CLP_REPORT);
    report(0);
    return 0;
}

const char* levelName(uint64_t level) {
    static const char* const kNames[] = {"CS", "RR", "UR", "RS", "NC"};
    // The level is an index: 0 gives CS and 4 gives NC, while 5 or more gives an empty name
    // instead of a read past the array.
    return level < std::size(kNames) ? kNames[level] : "";
}

int changeIsolation() {
    if (int rc = clp_bp_execute(0)) return rc;
    // An unchanged level is a warning for the exit flags, and message 1027 stands in place of the
    // SQL result.
    if (number(CLPP_isolation_changed) == 0) {
        clp_exit_flags |= CLP_EXIT_WARNING;
        clp_print_result(0, kClpCatalogue, clp_message_sqlca(kMsgIsolationKept));
        return 0;
    }
    const sqlca changed = clp_message_sqlca(kMsgIsolationChanged, {levelName(number(CLPP_isolation_level))});
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &changed, 1);
    fold();
    report(1);
    return 0;
}

}  // namespace

const ClpHandlerEntry clp_connection_handlers[] = {
    {CLP_CMD_CONNECT, connect},
    {CLP_CMD_SET_CONNECTION, setConnection},
    {CLP_CMD_GET_CONNECTION_STATE, connectionState},
    {CLP_CMD_CHANGE_ISOLATION, changeIsolation},
};
const size_t clp_connection_handler_count = std::size(clp_connection_handlers);
