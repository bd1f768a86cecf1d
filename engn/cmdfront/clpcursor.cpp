// The cursor statements of the command line: DECLARE CURSOR, OPEN, FETCH,
// CLOSE and the positioned DELETE and UPDATE. The back end keeps the
// cursors (its own are named SQLCUR<n>) and answers each statement with a
// check code, which the shared check turns into a front-end message and
// the matching SQL error.
#include <cstdio>
#include <cstring>
#include <string>

#include "clpfront.h"
#include "clphandlers.h"
#include "sqlo.h"

namespace {

// Runs the cursor commands in two layers. clp_cursor_statement sends the control block and deals
// with refusals and SQL failures itself, answering 0 for both, so a result other than 0 means that
// the exchange with the back end failed. The handlers on top must therefore look at the check word
// and the SQL code again before they report success. All of them share cmdcb, whose sqlca changes
// with each answer and also when a refusal is written into it.
enum : int32_t {
    kMsgCursorFailed = 1031,
    kMsgTooManyCursors = 1032,
    kMsgNotDeclared = 1028,
    kMsgAlreadyOpen = 1029,
    kMsgNotOpen = 1030,
};

constexpr size_t kInternalNameRoom = 32;

sqlca reply() { return clp_cmdcb_sqlca(); }
int32_t code() { return reply().sqlcode; }
// Reads the code afresh from cmdcb, so it must follow the last change to the sqlca that is to
// count.
void fold() { clp_exit_flags_from_sqlcode(clp_exit_flags, code()); }

uint32_t word(kvtRecordField field) {
    uint32_t value = 0;
    // The CLPP offsets count from the start of cmd_parms, and clp_parm_field turns them into
    // offsets within cmdcb.
    kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(field.offset, field.width), &value);
    return value;
}

std::string cursorName() { return clp_cmdcb_text(clp_parm_field(CLPP_cursor_name.offset, CLPP_cursor_name.width)); }

// A check code's message and SQL error.
struct Refusal {
    uint32_t check;
    int32_t message;
    int32_t sqlcode;
    bool named;
};
constexpr Refusal kRefusals[] = {
    {CLP_CURSOR_TOO_MANY, kMsgTooManyCursors, -20005, false},
    {CLP_CURSOR_NOT_DECLARED, kMsgNotDeclared, -504, true},
    {CLP_CURSOR_ALREADY_OPEN, kMsgAlreadyOpen, -502, true},
    {CLP_CURSOR_NOT_OPEN, kMsgNotOpen, -501, true},
};

void refused(uint32_t check) {
    const Refusal* r = nullptr;
    for (const Refusal& candidate : kRefusals)
        if (candidate.check == check) r = &candidate;
    // A check code that is not in the table prints nothing and leaves the sqlca alone, but still
    // sets the error bit below.
    if (r) {
        sqlca ca = reply();
        std::memcpy(ca.sqlerrp, "SQL     ", sizeof ca.sqlerrp);
        ca.sqlcode = r->sqlcode;
        sqlofica(&ca);
        // The sqlca goes back into cmdcb so that later readers see the refusal: after
        // CLP_CURSOR_NOT_OPEN, code() gives -501.
        clp_put_cmdcb_sqlca(ca);
        const sqlca message = r->named ? clp_message_sqlca(r->message, {cursorName()}) : clp_message_sqlca(r->message);
        clp_print_result(0, kClpCatalogue, message);
    }
    clp_exit_flags |= CLP_EXIT_ERROR;
}

// FETCH's folder for its LOB files, or its refusal: message 1019 with the
// folder, bit 8, reported.
void folderRefused(const std::string& folder) {
    clp_exit_flags |= CLP_EXIT_SYSTEM;
    clp_print_result(0, kClpCatalogue, clp_message_sqlca(CLP_MSG_DIRECTORY, {folder}));
}

bool accepted() { return word(CLPP_cursor_check) == 0; }

// The statement's own report: success announced; 100 reported too.
int reportedCursorStatement() {
    const int rc = clp_cursor_statement();
    // Refusals and other SQL codes were already reported by clp_cursor_statement, so this test
    // keeps them from being reported twice.
    if (rc == 0 && accepted() && (code() == 0 || code() == 100)) {
        fold();
        clp_print_result(1, kSqlCatalogue, reply());
    }
    return rc;
}

int fetch() {
    const bool lobs = word(CLPP_fetch_lob_all) != 0;
    char drive[4] = {}, folder[kClpFileNameMax + 2] = {};
    if (lobs) {
        // Cleared before sending, so that a 1 found after the answer belongs to this FETCH and not
        // to an earlier one.
        kvtPut16(cmdcb, sizeof cmdcb, clp_parm_field(CLPP_fetch_directory_refused.offset, 2), 0);
        // Without a current folder the statement is not sent at all, and the failure's code is the
        // handler's result.
        if (int rc = clp_get_current_dir(drive, folder)) {
            folderRefused(folder);
            return rc;
        }
        clp_put_cmdcb_text(clp_parm_field(CLPP_fetch_drive.offset, CLPP_fetch_drive.width), drive);
        clp_put_cmdcb_text(clp_parm_field(CLPP_fetch_directory.offset, CLPP_fetch_directory.width), folder);
    }
    if (int rc = clp_cursor_statement()) return rc;
    uint16_t refusedFolder = 0;
    kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(CLPP_fetch_directory_refused.offset, 2), &refusedFolder);
    if (lobs && refusedFolder == 1) {
        folderRefused(folder);
        return 0;
    }
    int rc = 0;
    // The argument 1 makes the read end with a further control block, so the code() tests below
    // see the state after the lines and not the first answer.
    if (accepted()) rc = clp_bp_read_msglines(1);
    if (rc == 0 && accepted() && (code() <= 0 || code() == 100)) {
        fold();
        clp_print_result(0, kSqlCatalogue, reply());
        return 0;
    }
    // Reached by a refused cursor, a failed read of the lines, or a positive code other than 100.
    // These show the SQL result just when option a is on.
    if (clp_options.opt_a) {
        fold();
        clp_print_result(0, kSqlCatalogue, reply());
    }
    return rc;
}

}  // namespace

int clp_cursor_statement() {
    // Asks for no report, because how an answer is announced depends on the check word and on the
    // calling handler.
    if (int rc = clp_bp_execute(0)) return rc;
    const uint32_t check = word(CLPP_cursor_check);
    if (check != 0) {
        refused(check);
        return 0;
    }
    // Every code except 0 and 100 goes on to the failure messages, positive ones included.
    if (code() == 0 || code() == 100) return 0;
    char internal[kInternalNameRoom];
    // Cursor number 3 gives "SQLCUR3". The longest 32-bit number takes 11 characters, so 18 bytes
    // with the terminator are enough.
    std::snprintf(internal, sizeof internal, "%s%d", "SQLCUR", static_cast<int32_t>(word(CLPP_cursor_number)));
    const sqlca failed = clp_message_sqlca(kMsgCursorFailed, {cursorName(), internal});
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &failed, 1);
    clp_log_statement(0, kClpCatalogue, &failed);
    clp_print_result(1, kSqlCatalogue, reply());
    fold();
    return 0;
}

// FETCH has its own handler because message lines follow its answer and it may have to pass a
// folder.
const ClpHandlerEntry clp_cursor_handlers[] = {
    {CLP_CMD_DECLARE_CURSOR, reportedCursorStatement},
    {CLP_CMD_OPEN, reportedCursorStatement},
    {CLP_CMD_CLOSE, reportedCursorStatement},
    {CLP_CMD_POSITIONED, reportedCursorStatement},
    {CLP_CMD_FETCH, fetch},
};
// The table has no end marker, so code that walks it needs this count.
const size_t clp_cursor_handler_count = std::size(clp_cursor_handlers);
