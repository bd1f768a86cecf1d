// The handlers of forwarded commands with output: each forwards cmdcb and
// decides from the answer's SQL code whether message lines follow, whether
// a further answered block comes, and how the result is reported. Also the
// handlers that do a little work of their own: HELP (the documentation
// program, started from an argument list), INSPECT (a reversed partition
// range), MIGRATE DATABASE (its password blanked) and the generic SQL
// statement.
#include <cstdio>
#include <cstring>
#include <string>

#include "clpfront.h"
#include "clphandlers.h"
#include "clptrace.h"
#include "kvtnumbers.h"
#include "sqloproc.h"

namespace {

constexpr int32_t kNoRowsFollow = 217;
constexpr int32_t kNoMonitorData = 1611;
constexpr int32_t kPartitionNoData = 1629;
constexpr uint32_t kPasswordOffset = 0x414;
constexpr uint32_t kPasswordWidth = 19;
constexpr uint32_t kInspectReversed = 0x302;
constexpr uint32_t kInstanceName = 8;
constexpr uint32_t kHelpLineWidth = 1024;

sqlca reply() { return clp_cmdcb_sqlca(); }
int32_t code() { return reply().sqlcode; }
void fold() { clp_exit_flags_from_sqlcode(clp_exit_flags, code()); }
void report(int announce) { clp_print_result(announce, kSqlCatalogue, reply()); }

int16_t selector(uint32_t offset) {
    uint16_t value = 0;
    kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(offset, 2), &value);
    return static_cast<int16_t>(value);
}

uint32_t word(uint32_t offset) {
    uint32_t value = 0;
    kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(offset, 4), &value);
    return value;
}

// forward 0; then lines (0, 1, or none: -1) when `lines` says so; fold; report.
template <typename Lines>
int forwardLines(int then_cmdcb, Lines linesFollow) {
    if (int rc = clp_bp_execute(0)) return rc;
    if (linesFollow(code())) {
        if (int rc = clp_bp_read_msglines(then_cmdcb)) return rc;
    }
    fold();
    report(0);
    return 0;
}

int forward1() { return clp_bp_execute(1); }
int serverLevel() { return clp_query_server_level(); }

int configLists() { return forwardLines(0, [](int32_t c) { return c == 0; }); }
int backupLists() { return forwardLines(1, [](int32_t c) { return c == 0; }); }
int healthNotification() { return forwardLines(0, clp_lines_follow_health); }
int describe() { return forwardLines(0, [](int32_t c) { return c >= 0; }); }
int query() { return forwardLines(1, [](int32_t c) { return c >= 0 && c != kNoRowsFollow; }); }

int callStatement() {
    if (int rc = clp_bp_execute(0)) return rc;
    if (code() >= 0) {
        if (int rc = clp_bp_read_msglines(1)) return rc;
    }
    fold();
    if (code() != 0) report(0);
    return 0;
}

// The monitor commands: no lines after 1611, nor after 1629 for a named
// partition.
template <uint32_t Offset, bool NoData1611>
int monitor() {
    return forwardLines(0, [](int32_t c) {
        return c >= 0 && !(NoData1611 && c == kNoMonitorData) && !(c == kPartitionNoData && selector(Offset) >= 0);
    });
}

int dcsApplications() {
    return forwardLines(0, [](int32_t c) { return c >= 0 && c != kNoMonitorData; });
}

int fileManagers() {
    if (clp_bp_execute(0) == 0 && code() == 0) {
        clp_bp_read_msglines(1);
        return 0;
    }
    fold();
    report(0);
    return 0;
}

int getInstance() {
    if (int rc = clp_bp_execute(0)) return rc;
    if (code() == 0) {
        char name[kInstanceName + 1] = {};
        std::memcpy(name, clp_parms(), kInstanceName);
        const sqlca ca = clp_message_sqlca(CLP_MSG_INSTANCE, {name});
        clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
        clp_print(CLP_REPORT, "\r\n", kClpCatalogue, &ca, 1);
    }
    fold();
    report(0);
    return 0;
}

int invoke() {
    if (int rc = clp_bp_execute(0)) {
        fold();
        report(0);
        return rc;
    }
    const int rc = clp_bp_read_msglines(1);
    fold();
    if (clp_options.opt_a) clp_show_sqlca();
    return rc;
}

// DESCRIBE TABLE and the LIST TABLES family: the notice flag, then a further
// answered block and its lines.
template <uint32_t NoticeOffset, bool LinesOnZeroOnly>
int listing() {
    if (int rc = clp_bp_execute(0)) return rc;
    if (word(NoticeOffset) != 0 && code() >= 0) {
        clp_exit_flags |= CLP_EXIT_ERROR;
        clp_print_result(0, kClpCatalogue, clp_message_sqlca(CLP_MSG_NOTICE));
        return 0;
    }
    if (code() >= 0) {
        if (int rc = clp_bp_read_cmdcb()) return rc;
        if (LinesOnZeroOnly ? code() == 0 : code() >= 0) {
            if (int rc = clp_bp_read_msglines(1)) return rc;
        }
    }
    fold();
    report(0);
    return 0;
}

// Any statement the grammar passes on: its text at cmd_parms+0.
int sqlStatement() {
    if (int rc = clp_bp_execute(0)) return rc;
    if (code() < 0) {
        const sqlca failed = clp_message_sqlca(CLP_MSG_SQL_FAILED);
        clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &failed, 1);
        clp_log_statement(0, kClpCatalogue, &failed);
    }
    report(1);
    int rc = 0;
    if (code() == CLP_SQL_SEE_LINES) rc = clp_bp_read_msglines(0);
    fold();
    return rc;
}

// A reversed partition range is refused here: SQL error -263, which the
// exit status shows as well (bit 4).
int inspect() { return clp_report_reversed_range(kInspectReversed) ? 0 : clp_bp_execute(1); }

int migrate() {
    const int rc = clp_bp_execute(1);
    clp_blank_password(kPasswordOffset, kPasswordWidth);
    return rc;
}

// The topic of the help command line `kvtic -j "topic"`, without its quotes.
bool helpTopic(const std::string& line, std::string& topic) {
    const size_t j = line.find(" -j \"");
    if (j == std::string::npos) return false;
    const size_t start = j + 5, end = line.rfind('"');
    if (end == std::string::npos || end < start) return false;
    topic = line.substr(start, end - start);
    return true;
}

// HELP: the documentation program, from an argument list and awaited; no
// command interpreter sees the topic.
int help() {
    char line[kHelpLineWidth + 1] = {};
    std::memcpy(line, clp_parms(), kHelpLineWidth);
    std::string topic;
    std::string arguments("kvtic\0", 6);
    if (helpTopic(line, topic)) arguments += std::string("-j\0", 3) + topic + std::string("\0", 1);
    arguments += std::string("\0", 1);
    const std::string program = clp_cmdcb_text(CLPF_cmdcb_install_path) + "/bin/kvtic";
    SQLO_RESULTCODES result{};
    SQLO_PROCESS_ID pid = 0;
    if (sqloexec2(program.c_str(), arguments.data(), nullptr, SQLO_EXEC_FOREGROUND, 255, &result, &pid, 0) == 0)
        sqlowchd(pid, &result);
    else
        clp_trace_text(50, "FPSYSERR: the help program cannot be started");
    clp_print_result(0, kClpCatalogue, clp_message_sqlca(CLP_MSG_HELP_STARTED, {"kvtic"}));
    return 0;
}

}  // namespace

bool clp_report_reversed_range(uint32_t flag_offset) {
    if (selector(flag_offset) == 0) return false;
    const std::string first = std::to_string(selector(flag_offset + 2)), last = std::to_string(selector(flag_offset + 4));
    sqlca ca;
    clp_init_sqlca(&ca);
    const char* texts[] = {first.c_str(), last.c_str()};
    const uint16_t lengths[] = {static_cast<uint16_t>(first.size()), static_cast<uint16_t>(last.size())};
    clp_set_sqlca(&ca, CLP_SQL_RANGE_REVERSED, nullptr, 2, texts, lengths);
    clp_put_cmdcb_sqlca(ca);
    clp_print(CLP_NORMAL, nullptr, kSqlCatalogue, &ca, 1);
    clp_exit_flags_from_sqlcode(clp_exit_flags, ca.sqlcode);
    return true;
}

const ClpHandlerEntry clp_output_handlers[] = {
    {CLP_CMD_COMMIT, forward1},
    {CLP_CMD_DISCONNECT, forward1},
    {CLP_CMD_RELEASE, forward1},
    {CLP_CMD_RESET_MONITOR, forward1},
    {CLP_CMD_ROLLBACK, forward1},
    {CLP_CMD_UPDATE_MONITOR_SWITCHES, forward1},
    {CLP_CMD_SERVER_LEVEL, serverLevel},
    {CLP_CMD_GET_ADMIN_CFG, configLists},
    {CLP_CMD_GET_DB_CFG, configLists},
    {CLP_CMD_GET_DBM_CFG, configLists},
    {CLP_CMD_GET_DESCRIPTION, configLists},
    {CLP_CMD_GET_RECOMMENDATIONS, configLists},
    {CLP_CMD_LIST_BACKUP, backupLists},
    {CLP_CMD_LIST_TABLESPACES, backupLists},
    {CLP_CMD_LIST_TABLESPACE_CONTAINERS, backupLists},
    {CLP_CMD_GET_HEALTH_NOTIFICATION, healthNotification},
    {CLP_CMD_DESCRIBE, describe},
    {CLP_CMD_QUERY, query},
    {CLP_CMD_CALL_STATEMENT, callStatement},
    {CLP_CMD_GET_DBM_MONITOR_SWITCHES, monitor<0x34, true>},
    {CLP_CMD_LIST_APPLICATIONS, monitor<0x34, true>},
    {CLP_CMD_GET_SNAPSHOT, monitor<0x142, true>},
    {CLP_CMD_LIST_ACTIVE_DATABASES, monitor<0x142, true>},
    {CLP_CMD_GET_HEALTH_SNAPSHOT, monitor<0x8c, true>},
    {CLP_CMD_GET_MONITOR_SWITCHES, monitor<0, false>},
    {CLP_CMD_LIST_DCS_APPLICATIONS, dcsApplications},
    {CLP_CMD_LIST_FILE_MANAGERS, fileManagers},
    {CLP_CMD_GET_INSTANCE, getInstance},
    {CLP_CMD_INVOKE, invoke},
    {CLP_CMD_CALL, invoke},
    {CLP_CMD_DESCRIBE_TABLE, listing<4, false>},
    {CLP_CMD_LIST_TABLES, listing<8, true>},
    {CLP_CMD_SQL, sqlStatement},
    {CLP_CMD_INSPECT, inspect},
    {CLP_CMD_MIGRATE_DATABASE, migrate},
    {CLP_CMD_HELP, help},
};
const size_t clp_output_handler_count = sizeof clp_output_handlers / sizeof clp_output_handlers[0];
