// The handlers of the instance start and stop commands, which run in the
// front end: the parser's start or stop record becomes the administration
// interface's request, built field by field with the addresses of the
// record's texts, and the interface's answer is the command's result. A
// stop that would drop a node asks first when the output is shown. The
// record's passwords are blanked once the call is over; the request is
// never traced.
#include <cstring>

#include "clpfront.h"
#include "clphandlers.h"
#include "sqle.h"

namespace {

constexpr int32_t kMsgConfirmDrop = 4028;

ClpInstanceStartCall g_start = kvtInstanceStart;
ClpInstanceStopCall g_stop = kvtInstanceStop;

uint32_t word(kvtRecordField field) {
    uint32_t v = 0;
    kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(field.offset, 4), &v);
    return v;
}

int16_t half(kvtRecordField field) {
    uint16_t v = 0;
    kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(field.offset, 2), &v);
    return static_cast<int16_t>(v);
}

uint8_t byte(kvtRecordField field) {
    uint8_t v = 0;
    kvtGet8(cmdcb, sizeof cmdcb, clp_parm_field(field.offset, 1), &v);
    return v;
}

// The address of a text of the record, its last byte made a terminator so
// that the interface never reads past the field.
char* text(kvtRecordField field) {
    char* at = reinterpret_cast<char*>(clp_parms() + field.offset);
    at[field.width - 1] = '\0';
    return at;
}

// The text that an address word of the record refers to: an offset
// reference to `field` itself; anything else gives no text.
char* referenced(kvtRecordField word_field, kvtRecordField field) {
    const uint32_t ref = word(word_field);
    return ref == (CLP_ADDRESS_OFFSET | field.offset) ? text(field) : nullptr;
}

// The passwords of the command's record are blanked over their length.
void blankPasswords(int32_t id) {
    for (const kvtPasswordField& f : kvtClpPasswordFields)
        if (f.command == id) clp_blank_password(f.offset, f.width);
}

template <typename Call>
sqlca callInterface(Call call) {
    sqlca ca;
    clp_init_sqlca(&ca);
    clp_request_active = 1;
    call(&ca);
    clp_request_active = 0;
    clp_put_cmdcb_sqlca(ca);
    return ca;
}

void finish(int32_t id, const sqlca& ca) {
    blankPasswords(id);
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    clp_print_result(1, kSqlCatalogue, ca);
}

struct StartRequest {
    kvtRemoteInstance remote{};
    kvtStartOptions options{};
    kvtStartRequest request{};
};

void buildStart(StartRequest& r) {
    kvtRemoteInstance& remote = r.remote;
    remote.remote_by_hostname = byte(CLPP_start_remote_by_hostname);
    remote.remote_host_or_node =
        remote.remote_by_hostname ? text(CLPP_start_remote_hostname) : text(CLPP_start_remote_admin_node);
    remote.remote_user = text(CLPP_start_remote_user);
    remote.remote_password = text(CLPP_start_remote_password);
    kvtStartOptions& o = r.options;
    o.is_profile = word(CLPP_start_is_profile);
    o.profile = text(CLPP_start_profile);
    o.is_partition = word(CLPP_start_is_partition);
    o.partition_num = half(CLPP_start_partition);
    o.start_option = word(CLPP_start_option);
    o.is_hostname = word(CLPP_start_is_hostname);
    o.hostname = text(CLPP_start_hostname);
    o.is_port = word(CLPP_start_is_port);
    o.port = static_cast<int32_t>(word(CLPP_start_port));
    o.is_netname = word(CLPP_start_is_netname);
    o.netname = text(CLPP_start_netname);
    o.tablespace_type = word(CLPP_start_tablespace_type);
    o.tablespace_partition = half(CLPP_start_tablespace_partition);
    o.is_computer = word(CLPP_start_is_computer);
    o.computer = text(CLPP_start_computer);
    o.computer_user_ref = referenced(CLPP_start_computer_user_ref, CLPP_start_computer_user);
    o.computer_password_ref = referenced(CLPP_start_computer_password_ref, CLPP_start_computer_password);
    o.admin_mode = byte(CLPP_start_admin_mode);
    o.admin_mode_user = text(CLPP_start_admin_mode_user);
    o.admin_mode_group = text(CLPP_start_admin_mode_group);
    o.admin_mode_kind = o.admin_mode_user[0] ? 'U' : o.admin_mode_group[0] ? 'G' : 0;
    kvtStartRequest& q = r.request;
    q.is_remote = byte(CLPP_start_is_remote);
    q.remote_instance = q.is_remote ? text(CLPP_start_remote_instance) : nullptr;
    q.remote = q.is_remote ? &remote : nullptr;
    q.options = &o;
}

struct StopRequest {
    kvtRemoteInstance remote{};
    kvtStopOptions options{};
    kvtStopRequest request{};
};

void buildStop(StopRequest& r) {
    kvtRemoteInstance& remote = r.remote;
    remote.remote_by_hostname = byte(CLPP_stop_remote_by_hostname);
    remote.remote_host_or_node =
        remote.remote_by_hostname ? text(CLPP_stop_remote_hostname) : text(CLPP_stop_remote_admin_node);
    remote.remote_user = text(CLPP_stop_remote_user);
    remote.remote_password = text(CLPP_stop_remote_password);
    kvtStopOptions& o = r.options;
    o.is_profile = word(CLPP_stop_is_profile);
    o.profile = text(CLPP_stop_profile);
    o.is_partition = word(CLPP_stop_is_partition);
    o.partition_num = half(CLPP_stop_partition);
    o.stop_option = word(CLPP_stop_option);
    o.caller_action = word(CLPP_stop_caller_action);
    kvtStopRequest& q = r.request;
    q.is_remote = byte(CLPP_stop_is_remote);
    q.remote_instance = q.is_remote ? text(CLPP_stop_remote_instance) : nullptr;
    q.remote = q.is_remote ? &remote : nullptr;
    q.options = &o;
}

int startDatabaseManager() {
    StartRequest r;
    buildStart(r);
    const sqlca ca = callInterface([&](sqlca* out) { g_start(SQLE_API_VERSION, &r.request, out); });
    finish(CLP_CMD_KVTSTART, ca);
    return 0;
}

int stopDatabaseManager() {
    StopRequest r;
    buildStop(r);
    const auto stop = [&](sqlca* out) { g_stop(SQLE_API_VERSION, &r.request, out); };
    sqlca ca = callInterface(stop);
    if (clp_options.opt_o && ca.sqlcode == SQLE_RC_DROP_NODE_WARNING) {
        clp_print(CLP_NORMAL, nullptr, kSqlCatalogue, &ca, 1);
        int answer = 1;
        clp_ask_yes_no(kMsgConfirmDrop, &answer);
        // Only the request's copy changes; the record keeps what was typed.
        r.options.caller_action = answer == 0 ? SQLE_DROP_CONFIRMED : SQLE_DROP_DECLINED;
        ca = callInterface(stop);
    }
    finish(CLP_CMD_KVTSTOP, ca);
    return 0;
}

}  // namespace

const ClpHandlerEntry clp_instance_handlers[] = {
    {CLP_CMD_KVTSTART, startDatabaseManager},
    {CLP_CMD_KVTSTOP, stopDatabaseManager},
};
const size_t clp_instance_handler_count = sizeof clp_instance_handlers / sizeof clp_instance_handlers[0];

void clpSetInstanceCallsForTests(ClpInstanceStartCall start, ClpInstanceStopCall stop) {
    g_start = start ? start : kvtInstanceStart;
    g_stop = stop ? stop : kvtInstanceStop;
}
