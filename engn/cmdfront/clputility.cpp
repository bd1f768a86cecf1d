// The handlers of the utilities that the back end runs in a folder of its
// own: they hand over the front end's current drive and folder in the
// command's record (and report when the back end refused it), refuse a
// reversed partition range, and answer the utilities' questions, sending
// the block again until the back end is done. BIND, PRECOMPILE and EXPORT
// also clean up the temporary message file.
#include <cstring>
#include <string>

#include "clpfront.h"
#include "clpbindoptions.h"
#include "clphandlers.h"
#include "clputility.h"
#include "clpparser.h"
#include "sqlofile.h"

namespace {

// The directory block of a command: the drive (3 bytes), the folder at +3
// (261 bytes) and the back end's refusal flag at +0x108 (16 bits).
struct DirectoryBlock {
    // The command that owns the block; blockOf() compares it with the current command's id.
    int32_t id;
    // Where the drive starts, counted from the start of the command's parameters.
    uint32_t offset;
    // When false, captureDirectory() clears no flag and refused() answers false without reading
    // the record.
    bool refusalFlag = true;
    // 3 bytes of drive and 261 of folder make 264, or 0x108, so the flag normally follows the
    // folder directly. LOAD has it one byte later: 0x1bfb7 + 0x109 = 0x1c0c0.
    uint32_t refusalAt = 0x108;  // from the drive
};

// IMPORT, LOAD and QUERY LOAD have no handler in the table below; their rows serve the shared
// functions at the end. A command without a row cannot capture its directory.
const DirectoryBlock kDirectoryBlocks[] = {
    {.id = CLP_CMD_BIND, .offset = 0xd50},
    {.id = CLP_CMD_PRECOMPILE, .offset = 0x13f8},
    {.id = CLP_CMD_RECONCILE, .offset = 0x484},
    {.id = CLP_CMD_REDISTRIBUTE, .offset = 0x240},
    {.id = CLP_CMD_RESTORE, .offset = 0xc8c},
    {.id = CLP_CMD_ROLLFORWARD, .offset = 0x574},
    {.id = CLP_CMD_BACKUP, .offset = 0xc98},
    {.id = CLP_CMD_EXPORT, .offset = 0x19d7e},
    {.id = CLP_CMD_CREATE_DATABASE, .offset = 0x694},
    {.id = CLP_CMD_UPDATE_DBM_CFG, .offset = 0x12},
    {.id = CLP_CMD_PUT_ROUTINE, .offset = 0x18c, .refusalFlag = false},
    {.id = CLP_CMD_IMPORT, .offset = 0x1bd60},
    {.id = CLP_CMD_LOAD, .offset = 0x1bfb7, .refusalAt = 0x109},
    {.id = CLP_CMD_QUERY_LOAD, .offset = 0x20e},
};
constexpr uint32_t kDrive = 0, kDriveWidth = 3, kFolder = 3, kFolderWidth = 261;

enum : int32_t {
    kMsgFolderRefused = 1019,
    kMsgMessageFileInUse = 1020,
    kMsgApplicationsForced = 1024,
    kMsgNoPrecompiler = 1051,
    kMsgRestoreIncomplete = 1080,
    kMsgContinue = 4028,
    kMsgRowsExported = 4050,
    kMsgBackupTimeStamp = 5105,
    kMsgChoice = 5110,
};
constexpr int32_t kSqlMessageFileLocked = -35, kSqlMessageFileAbsent = -36, kSqlRoutineExists = -443;
constexpr int32_t kDeferredOnly = 1362;

// The reversed-range flags of the commands that check their partition range.
constexpr uint32_t kReorgRange = 0x2a8, kRedistributeRange = 0x23a, kArchiveRange = 0x434, kRollforwardRange = 0x568;

// Read from the command's record on each call and not kept, so a loop that tests code() sees the
// answer to the latest send.
sqlca reply() { return clp_cmdcb_sqlca(); }
int32_t code() { return reply().sqlcode; }
// Adds the current answer's sqlcode to the exit flags. Handlers call it after their last send, so
// that the final answer counts and not a question on the way.
void fold() { clp_exit_flags_from_sqlcode(clp_exit_flags, code()); }
void report(int announce) { clp_print_result(announce, kSqlCatalogue, reply()); }

// A width of 2 reads 16 bits, any other width reads 32. The value is unsigned.
uint64_t get(uint32_t offset, uint32_t width) {
    uint64_t value = 0;
    if (width == 2) {
        uint16_t v = 0;
        kvtGet16(cmdcb, sizeof cmdcb, clp_parm_field(offset, 2), &v);
        value = v;
    } else {
        uint32_t v = 0;
        kvtGet32(cmdcb, sizeof cmdcb, clp_parm_field(offset, 4), &v);
        value = v;
    }
    return value;
}

// Takes the same widths as get(); with width 2 only the low 16 bits of the value are stored.
void put(uint32_t offset, uint32_t width, uint32_t value) {
    if (width == 2) kvtPut16(cmdcb, sizeof cmdcb, clp_parm_field(offset, 2), static_cast<uint16_t>(value));
    else kvtPut32(cmdcb, sizeof cmdcb, clp_parm_field(offset, 4), value);
}

// A text of the record, read within its width.
std::string text(uint32_t offset, uint32_t width) {
    // strnlen stops at the field's end, so a text that fills its field without a terminator does
    // not run into the next one.
    const char* start = reinterpret_cast<const char*>(clp_parms() + offset);
    return std::string(start, strnlen(start, width));
}

const DirectoryBlock* blockOf() {
    for (const DirectoryBlock& b : kDirectoryBlocks)
        if (b.id == clp_cmd_id()) return &b;
    return nullptr;
}

// The front end's current drive and folder into the command's block, the
// refusal flag cleared: false when they could not be had.
bool captureDirectory() {
    const DirectoryBlock* b = blockOf();
    char drive[kDriveWidth + 1] = {}, folder[kFolderWidth] = {};
    if (!b || clp_get_current_dir(drive, folder) != 0) return false;
    // One byte of each field is left over: the drive gets at most 2 characters, such as "C:", and
    // the folder at most 260.
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm_field(b->offset + kDrive, kDriveWidth), drive, strnlen(drive, kDriveWidth - 1));
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm_field(b->offset + kFolder, kFolderWidth), folder,
               strnlen(folder, kFolderWidth - 1));
    // Without this, a 1 left in the record would look like a refusal after the send.
    if (b->refusalFlag) put(b->offset + b->refusalAt, 2, 0);
    return true;
}

bool refused() {
    const DirectoryBlock* b = blockOf();
    // Only the value 1 is a refusal.
    return b && b->refusalFlag && get(b->offset + b->refusalAt, 2) == 1;
}

std::string blockFolder() {
    const DirectoryBlock* b = blockOf();
    return b ? text(b->offset + kFolder, kFolderWidth) : std::string();
}

// Message 1019 with the folder (or "." when it could not be had), without
// the announcement; a front-end failure (bit 8).
void refusalReport(const std::string& folder) {
    clp_print_result(0, kClpCatalogue, clp_message_sqlca(kMsgFolderRefused, {folder}));
    clp_exit_flags |= CLP_EXIT_SYSTEM;
}

// A message of kvtclp.mo, then a line break.
void printMessage(int32_t number, std::initializer_list<std::string> tokens = {}) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    clp_print(CLP_NORMAL, nullptr, kClpCatalogue, &ca, 1);
    clp_print(CLP_NORMAL, "\r\n", nullptr, nullptr, 0);
}

// The back end's question: its SQL message.
void printQuestion() {
    const sqlca ca = reply();
    clp_print(CLP_NORMAL, nullptr, kSqlCatalogue, &ca, 1);
}

// The yes/no question: 1 for yes, 2 for no.
uint32_t askYesNo() {
    // Starts as no: unless the question sets it to 0, the result is 2.
    int answer = 1;
    clp_ask_yes_no(kMsgContinue, &answer);
    return answer == 0 ? 1 : 2;
}

// The three-way choice mapped to the answer word: 2, 3 and 4 to the
// command's codes.
uint32_t askChoice(uint32_t two, uint32_t three, uint32_t four) {
    // Starts at the last choice, and any answer other than 2 or 3 also gives `four`. With (1, 9,
    // 2), choice 2 sends 1, choice 3 sends 9 and the rest send 2.
    int answer = 4;
    clp_ask_choice(kMsgChoice, &answer);
    return answer == 2 ? two : answer == 3 ? three : four;
}

// The temporary message file goes after the command.
void removeTemporaryMessageFile() {
    if (!clp_msgfile_is_temp) return;
    // Closed before the delete, since some systems refuse to delete an open file. The handle is
    // then set to -1, so a second call does not close it again.
    if (clp_msgfile_handle != -1) sqloclose(clp_msgfile_handle);
    clp_msgfile_handle = -1;
    if (clp_msgfile_name) sqlodelete(clp_msgfile_name, 0);
}

// The report of BIND, PRECOMPILE and EXPORT: the sqlca itself and the
// statement log when the back end's lines were not shown while it worked;
// else the result report.
void messageFileReport(int announce) {
    // The handlers here set clp_msgs_pending to 1 before they send, so 0 means it was cleared
    // while the command ran.
    if (clp_msgfile_is_temp && clp_msgs_pending == 0) {
        clp_show_sqlca();
        const sqlca ca = reply();
        clp_log_statement(0, kSqlCatalogue, &ca);
    } else {
        report(announce);
    }
}

// ---------------------------------------------------------------- BIND and PRECOMPILE

// The precompiler's library, which this system does not build.
constexpr char kPrecompilerLibrary[] = "lib/libkvtaprep.so";

// Returns 1 when the folder could not be had and nothing was sent, or the send's own code when
// that failed. A refusal or an SQL error returns 0, because the messages and the exit flags carry
// it.
int bindResult() {
    if (!captureDirectory()) {
        refusalReport(".");
        return 1;
    }
    if (int rc = clp_bp_execute(0)) return rc;
    if (refused()) {
        refusalReport(blockFolder());
        return 0;
    }
    fold();
    // This code gets its own message, with the file's name, only when the message file is the
    // temporary one.
    if (clp_msgfile_is_temp && code() == kSqlMessageFileLocked) {
        clp_print_result(0, kClpCatalogue,
                         clp_message_sqlca(kMsgMessageFileInUse, {text(kClpBindMessageFile, 261)}));
        clp_exit_flags |= CLP_EXIT_SYSTEM;
    } else if (clp_msgfile_is_temp && clp_msgs_pending == 0 && code() != kSqlMessageFileAbsent) {
        // An absent message file is excluded by the condition above and goes to the plain report.
        messageFileReport(1);
    } else {
        report(1);
    }
    return 0;
}

int bindOrPrecompile() {
    // The check gives 1 for found, 0 for missing and -1 when the install folder is unknown or the
    // path too long; the last two both end the command here.
    if (clp_cmd_id() == CLP_CMD_PRECOMPILE && clp_install_file_exists(kPrecompilerLibrary) != 1) {
        clp_print_result(0, kClpCatalogue, clp_message_sqlca(kMsgNoPrecompiler));
        clp_exit_flags |= CLP_EXIT_ERROR;
        return 0;
    }
    // Removes what an earlier run left under this name. The result is ignored, as there may be no
    // such file.
    sqlodelete(text(kClpBindMessageFile, 261).c_str(), 0);
    clp_msgs_pending = 1;
    // The code is kept and not returned at once, so that the temporary file is removed on every
    // outcome of the send.
    const int rc = bindResult();
    removeTemporaryMessageFile();
    return rc;
}

// ---------------------------------------------------------------- RECONCILE, UPDATE DBM CFG, CREATE DATABASE, PUT ROUTINE

// Capture, forward and the refusal: true when the answer is to be reported.
bool forwardWithDirectory(int* rc) {
    *rc = 0;
    // False has three causes: no folder (message printed, *rc is 1), a failed send (*rc is its
    // code, nothing printed here) and a refusal (message printed, *rc is 0). Callers just return
    // *rc.
    if (!captureDirectory()) {
        refusalReport(".");
        *rc = 1;
        return false;
    }
    if ((*rc = clp_bp_execute(0)) != 0) return false;
    if (refused()) {
        refusalReport(blockFolder());
        return false;
    }
    return true;
}

int reconcileOrDbmConfig() {
    int rc = 0;
    if (!forwardWithDirectory(&rc)) return rc;
    // For this code the success report comes first, from a fresh sqlca, and the answer's own
    // message follows below.
    if (clp_cmd_id() == CLP_CMD_UPDATE_DBM_CFG && code() == kDeferredOnly) {
        sqlca done;
        clp_init_sqlca(&done);
        clp_print_result(1, kSqlCatalogue, done);
    }
    fold();
    report(1);
    return 0;
}

int createDatabase() {
    constexpr size_t kStatementRoom = 1000;
    constexpr uint32_t kAutoconfigure = 0x7a2;
    const size_t length = std::strlen(clp_cmd_text);
    // Copied only if it fits with its terminator, so 999 characters at most; a longer statement
    // leaves the record as it was. The 1000 bytes end well before the directory block at 0x694.
    if (length < kStatementRoom) std::memcpy(clp_parms(), clp_cmd_text, length + 1);
    int rc = 0;
    if (!forwardWithDirectory(&rc)) return rc;
    // Here the result arrives as message lines, so the usual report is skipped.
    if (code() == 0 && clp_parms()[kAutoconfigure] != 0) return clp_bp_read_msglines(1);
    fold();
    report(1);
    return 0;
}

// The third token of the answer begins "BIND": the routine's bind lines follow.
bool bindLinesFollow() {
    const sqlca ca = reply();
    std::string tokens(ca.sqlerrmc, strnlen(ca.sqlerrmc, sizeof ca.sqlerrmc));
    // Drops two tokens with their 0xff separators: from "A", "B" and "BIND x" only "BIND x" is
    // left. With fewer than three tokens the answer is false.
    for (int skip = 0; skip < 2; ++skip) {
        const size_t separator = tokens.find('\xff');
        if (separator == std::string::npos) return false;
        tokens.erase(0, separator + 1);
    }
    return tokens.compare(0, 4, "BIND") == 0;
}

int putRoutine() {
    // Unlike the other handlers, this one also stores the refusal in the command's record. There
    // is no refused() test after the send, because this command's block has no flag.
    if (!captureDirectory()) {
        const sqlca ca = clp_message_sqlca(kMsgFolderRefused, {"."});
        clp_put_cmdcb_sqlca(ca);
        clp_exit_flags |= CLP_EXIT_SYSTEM;
        clp_print_result(0, kClpCatalogue, ca);
        return 1;
    }
    if (int rc = clp_bp_execute(0)) return rc;
    if (code() == kSqlRoutineExists && bindLinesFollow()) return clp_bp_read_msglines(0);
    fold();
    report(1);
    return 0;
}

// ---------------------------------------------------------------- REDISTRIBUTE, REORG, ARCHIVE LOG

int redistribute() {
    constexpr uint32_t kWithDirectory = 0x34a;
    // A reversed range has been reported by this call, so the command ends without a send.
    if (clp_report_reversed_range(kRedistributeRange)) return 0;
    const DirectoryBlock* b = blockOf();
    bool failed = false;
    if (get(kWithDirectory, 2) == 1 && !captureDirectory()) {
        // Sets the refusal flag itself, so that the report below covers this case as well. The
        // send is skipped and the handler returns 0.
        put(b->offset + b->refusalAt, 2, 1);
        failed = true;
    }
    int rc = 0;
    if (!failed) rc = clp_bp_execute(0);
    if (refused()) refusalReport(blockFolder());
    // A refusal has been reported already, and a failed send hands back its code with no report
    // here.
    if (rc != 0 || refused()) return rc;
    fold();
    report(1);
    return 0;
}

int reorg() {
    constexpr uint32_t kOnTable = 0x0, kInplace = 0x27c;
    if (clp_report_reversed_range(kReorgRange)) return 0;
    if (int rc = clp_bp_execute(0)) return rc;
    fold();
    report(1);
    // The extra message needs success, a table reorganization and one that is not in place.
    if (code() == 0 && get(kOnTable, 2) == 1 && get(kInplace, 2) == 0) printMessage(kMsgApplicationsForced);
    return 0;
}

// No fold or report follows here, unlike in the other handlers; the call passes 1 where they pass
// 0.
int archiveLog() { return clp_report_reversed_range(kArchiveRange) ? 0 : clp_bp_execute(1); }

// ---------------------------------------------------------------- RESTORE

constexpr uint32_t kRestoreAnswer = 0x440, kRestoreKind = 0x434, kRestoreFirst = 0xc8a, kRestorePrompting = 0xc88;
constexpr uint32_t kRestoreReplace = 0xd96, kRestoreStep = 0xd98, kRestoreIncomplete = 0xd9c;
constexpr uint32_t kIncremental = 16;

// Picks the answer word for the first send from the restore step and the prompting flag. Step 1
// gives 100 with prompting and 101 without; step 2 gives 1 either way.
uint32_t restoreFirstAnswer() {
    const bool prompting = get(kRestorePrompting, 2) != 0;
    switch (get(kRestoreStep, 2)) {
    case 0: return prompting ? 0 : 3;
    case 1: return prompting ? 100 : 101;
    case 2: return 1;
    default:
        if (get(kRestoreKind, 4) & kIncremental) {
            // A side effect on the record: the step goes out as 0, and restoreStops() later sees 0
            // too. It happens when the kind has bit 16 set, as in 0x30, and then the answer is 13.
            put(kRestoreStep, 2, 0);
            return 13;
        }
        return 2;
    }
}

// These codes are positive but are no questions, so they end the loop in restore() and go to the
// final report. 1277 is one of them only in step 1.
bool restoreStops(int32_t sqlcode) {
    for (int32_t c : {2517, 2520, 2521, 2540, 2541, 2563, 2565, 2566})
        if (sqlcode == c) return true;
    return sqlcode == 1277 && get(kRestoreStep, 2) == 1;
}

// These codes get a yes or no; other questions get the three-way choice.
bool asksToReplace(int32_t sqlcode) { return (sqlcode >= 2523 && sqlcode <= 2529) || sqlcode == 2539; }

int restore() {
    // 1 marks the first send, and the loop below sets it to 0 for the repeats. Both words must be
    // in the record before it is forwarded.
    put(kRestoreFirst, 2, 1);
    put(kRestoreAnswer, 4, restoreFirstAnswer());
    int rc = 0;
    if (!forwardWithDirectory(&rc)) return rc;
    // Checked before any question: an incomplete restore ends here with its own message and the
    // error exit flag.
    if (get(kRestoreIncomplete, 4) != 0) {
        clp_format_inserts(kMsgRestoreIncomplete, {});
        clp_print(CLP_NORMAL, (std::string(clp_message_text()) + "\r\n").c_str(), nullptr, nullptr, 0);
        clp_exit_flags |= CLP_EXIT_ERROR;
        return 0;
    }
    // Positive codes are treated as questions. Without option o none is asked, and the code goes
    // straight to the report.
    while (clp_options.opt_o && code() > 0 && !restoreStops(code())) {
        printQuestion();
        uint32_t answer = 0;
        // A replace flag of 1 in the command answers yes in advance; the question is still shown,
        // but no reply is read.
        if (asksToReplace(code())) answer = get(kRestoreReplace, 2) == 1 ? 1 : askYesNo();
        else answer = askChoice(1, 9, 2);
        put(kRestoreAnswer, 4, answer);
        put(kRestoreFirst, 2, 0);
        // Sends the block again with the new answer; the loop's condition then tests the new
        // reply.
        if ((rc = clp_bp_execute(0)) != 0) return rc;
    }
    fold();
    report(1);
    return rc;
}

// ---------------------------------------------------------------- ROLLFORWARD

int rollforward() {
    constexpr uint32_t kAction = 0x14, kHasBlocks = 0x570, kQueryStatus = 4;
    constexpr int32_t kLoadRecoveryQuestion = 3799;
    uint32_t hasBlocks = 0;
    kvtGet32(cmdcb, sizeof cmdcb, CLPF_cmdcb_has_blocks, &hasBlocks);
    // Copies the flag from the command block's own field into the parameters, which must happen
    // before the send.
    put(kHasBlocks, 4, hasBlocks);
    if (clp_report_reversed_range(kRollforwardRange)) return 0;
    if (!captureDirectory()) {
        refusalReport(".");
        return 1;
    }
    if (int rc = clp_bp_execute(0)) return rc;
    if (refused()) refusalReport(blockFolder());
    while (clp_options.opt_o && code() == kLoadRecoveryQuestion) {
        printQuestion();
        // The answer goes into the action word itself, replacing the command's action: choice 2
        // gives 11, choice 3 gives 13 and anything else 12.
        put(kAction, 4, askChoice(11, 13, 12));
        if (int rc = clp_bp_execute(0)) return rc;
    }
    int rc = 0;
    // Message lines are read only after success, and their code is returned after the report.
    if (code() == 0) rc = clp_bp_read_msglines(0);
    fold();
    // The announcement is left out in one case, a status query (action 4) that ended with 0.
    report(get(kAction, 4) != kQueryStatus || code() != 0);
    return rc;
}

// ---------------------------------------------------------------- BACKUP

int backup() {
    constexpr uint32_t kAnswer = 0x42c, kTimeStamp = 0x451, kTimeStampWidth = 15, kFirst = 0xc96, kPrompting = 0xc94;
    constexpr uint32_t kCancel = 2;
    put(kFirst, 2, 1);
    // The first answer is 0 when the command prompts and 3 when it does not.
    put(kAnswer, 4, get(kPrompting, 2) != 0 ? 0 : 3);
    int rc = 0;
    if (!forwardWithDirectory(&rc)) return rc;
    // 1196 and 2425 are positive but go to the report without a question.
    while (clp_options.opt_o && code() > 0 && code() != 1196 && code() != 2425) {
        printQuestion();
        put(kAnswer, 4, askChoice(1, 9, 2));
        put(kFirst, 2, 0);
        if ((rc = clp_bp_execute(0)) != 0) return rc;
    }
    // Choice 4 is sent as 2, the cancel code, so a cancelled backup shows no time stamp even if it
    // ends with 0.
    if (code() == 0 && get(kAnswer, 4) != kCancel) {
        clp_print(CLP_NORMAL, "\r\n", nullptr, nullptr, 0);
        printMessage(kMsgBackupTimeStamp, {text(kTimeStamp, kTimeStampWidth)});
    }
    fold();
    report(0);
    return 0;
}

// ---------------------------------------------------------------- EXPORT

bool exportAsks(int32_t sqlcode) { return sqlcode == 3180 || sqlcode == 3182 || sqlcode == 3195; }

int exportResult() {
    constexpr uint32_t kRows = 0x19d74, kFirst = 0x19d7a, kAnswer = 0x19d7c, kNo = 2;
    // As in BACKUP, 1 goes with the first send and 0 with each repeat.
    put(kFirst, 2, 1);
    int rc = 0;
    if (!forwardWithDirectory(&rc)) return rc;
    while (clp_options.opt_o && exportAsks(code())) {
        printQuestion();
        // Yes is stored as 1 and no as 2, which is kNo, so a no here also suppresses the row count
        // below.
        put(kAnswer, 2, askYesNo());
        put(kFirst, 2, 0);
        if ((rc = clp_bp_execute(0)) != 0) return rc;
    }
    if (!clp_options.opt_o && exportAsks(code())) {
        // Nobody sees a question: the answer is no, once.
        put(kAnswer, 2, kNo);
        put(kFirst, 2, 0);
        // Sent once and not in a loop: if the back end asks again, that code goes to the report.
        if ((rc = clp_bp_execute(0)) != 0) return rc;
    }
    // 3107 counts as a finished export too, so its rows are shown.
    if ((code() == 0 || code() == 3107) && get(kAnswer, 2) != kNo) {
        clp_print(CLP_NORMAL, "\r\n", nullptr, nullptr, 0);
        printMessage(kMsgRowsExported, {std::to_string(get(kRows, 4))});
    }
    fold();
    messageFileReport(0);
    return 0;
}

int exportData() {
    clp_msgs_pending = 1;
    // The temporary file is needed until the report is done, so it is removed after exportResult()
    // returns, whatever the code.
    const int rc = exportResult();
    removeTemporaryMessageFile();
    return rc;
}

}  // namespace

// Pairs a command's id with its handler. Two functions serve two commands each and look at
// clp_cmd_id() to tell them apart.
const ClpHandlerEntry clp_utility_handlers[] = {
    {CLP_CMD_BIND, bindOrPrecompile},
    {CLP_CMD_PRECOMPILE, bindOrPrecompile},
    {CLP_CMD_RECONCILE, reconcileOrDbmConfig},
    {CLP_CMD_UPDATE_DBM_CFG, reconcileOrDbmConfig},
    {CLP_CMD_CREATE_DATABASE, createDatabase},
    {CLP_CMD_PUT_ROUTINE, putRoutine},
    {CLP_CMD_REDISTRIBUTE, redistribute},
    {CLP_CMD_REORG, reorg},
    {CLP_CMD_ARCHIVE_LOG, archiveLog},
    {CLP_CMD_RESTORE, restore},
    {CLP_CMD_ROLLFORWARD, rollforward},
    {CLP_CMD_BACKUP, backup},
    {CLP_CMD_EXPORT, exportData},
};
const size_t clp_utility_handler_count = sizeof clp_utility_handlers / sizeof clp_utility_handlers[0];

// The shared steps for the handlers of other files (clputility.h).
bool clp_utility_capture_directory() { return captureDirectory(); }
// These functions work on the command that is current at the call. If it has no row in
// kDirectoryBlocks, the refusal test gives false and the folder is empty.
bool clp_utility_refused() { return refused(); }
std::string clp_utility_folder() { return blockFolder(); }
void clp_utility_refusal_report(const std::string& folder) { refusalReport(folder); }
void clp_utility_print_question() { printQuestion(); }
uint32_t clp_utility_ask_yes_no() { return askYesNo(); }
uint32_t clp_utility_ask_choice(uint32_t two, uint32_t three, uint32_t four) { return askChoice(two, three, four); }
void clp_utility_message_file_report(int announce) { messageFileReport(announce); }
void clp_utility_remove_temporary_message_file() { removeTemporaryMessageFile(); }
