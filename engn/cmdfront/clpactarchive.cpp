// The actions of ARCHIVE LOG and PRUNE. ARCHIVE LOG's alias, user,
// password and partition list are the shared clauses'.
#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

void begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
}

void clear(uint32_t offset, uint32_t width) { clp_clear_field(clp_parm(offset, width)); }

// ARCHIVE LOG: the alias, user and password fields, the scope, the list.
constexpr uint32_t kArchiveAlias = 0x0, kArchiveUser = 0x13, kArchivePassword = 0x414, kArchiveScope = 0x428;
constexpr uint32_t kArchiveListStart = 0x42a, kArchiveListEnd = 0x436;
constexpr uint64_t kAllPartitions = 1;

// PRUNE: the time stamp or log file name, the kind and the option bits.
constexpr uint32_t kPruneText = 0x0, kPruneKind = 0x1c, kPruneOptions = 0x20;
constexpr size_t kTimestampMax = 26, kLogFileName = 12;
constexpr int32_t kTextTimestamp = 650;
constexpr uint64_t kPruneHistory = 1, kPruneLogfile = 2, kForceOption = 0x1;

}  // namespace

int clp_act_archive_log(sqlagp_parser*) {
    begin(CLP_CMD_ARCHIVE_LOG);
    clear(kArchiveAlias, kArchiveUser - kArchiveAlias);
    clear(kArchiveUser, kArchivePassword - kArchiveUser);
    clear(kArchivePassword, kArchiveScope - kArchivePassword);
    clp_put_number(clp_parm(kArchiveScope, 2), kAllPartitions);
    clear(kArchiveListStart, kArchiveListEnd - kArchiveListStart);
    return 0;
}

int clp_act_prune_start(sqlagp_parser*) {
    begin(CLP_CMD_PRUNE);
    clp_put_number(clp_parm(kPruneOptions, 4), 0);
    return 0;
}

int clp_act_prune_history(sqlagp_parser*) {
    clp_put_number(clp_parm(kPruneKind, 4), kPruneHistory);
    return 0;
}

int clp_act_prune_timestamp(sqlagp_parser*) {
    return clp_copy_token(clp_parm(kPruneText, kPruneKind - kPruneText), kTimestampMax, kTextTimestamp);
}

int clp_act_prune_force(sqlagp_parser*) {
    const kvtRecordField options = clp_parm(kPruneOptions, 4);
    clp_put_number(options, clp_get_number(options) | kForceOption);
    return 0;
}

// The name of the oldest log file to keep: exactly 12 characters. Another
// length is refused here rather than run with an empty name, which would
// leave the back end to prune on a name the user never gave.
int clp_act_prune_logfile(sqlagp_parser*) {
    clp_put_number(clp_parm(kPruneKind, 4), kPruneLogfile);
    if (clp_scanner.token_length != kLogFileName) return clp_reject(CLP_TEXT_LOG_FILE_NAME);
    return clp_copy_token(clp_parm(kPruneText, kPruneKind - kPruneText), kLogFileName, CLP_TEXT_LOG_FILE_NAME);
}
