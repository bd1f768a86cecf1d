// The actions of BACKUP, RESTORE and ROLLFORWARD, LIST BACKUP and LIST
// HISTORY, UPDATE HISTORY, the tape commands, the in-doubt lists and SET
// WRITE: the first actions set the id, the name text and the defaults; the
// clause actions fill the record at the command's offsets. The media,
// buffer and compression clauses are clpactmedia.cpp's.
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"

namespace {

// Text numbers handed to the copy helpers along with the limit; they do not affect where a value
// is stored.
enum : int32_t {
    kTextTimeStamp = 650,
    kTextStopTime = 310,
    kTextPath = 440,
    kTextObject = 380,
    kTextLocation = 350,
    kTextDevice = 130,
    kTextComment = 80,
    kTextTapeDevice = 740,
    kTextContaining = 615,
    kTextDroppedTable = 40,
};

// Stands for "this command has no such field": byCommand returns it and setFlag answers it with
// clp_not_served.
constexpr uint32_t kNone = UINT32_MAX;

// BACKUP DATABASE.
constexpr uint32_t kBackupOnline = 0x424, kBackupKind = 0x428, kBackupBuffers = 0x460, kBackupMedia = 0x46c;
constexpr uint32_t kBackupParallelism = 0x788, kBackupPrompting = 0xc94, kBackupPriority = 0xda4;
constexpr uint32_t kDefaultPriority = 50;
// RESTORE DATABASE.
constexpr uint32_t kRestoreInto = 0x9, kRestoreWithoutRolling = 0x42c, kRestoreWithoutDatalink = 0x430;
constexpr uint32_t kRestoreKind = 0x434, kRestoreOnline = 0x438, kRestoreReplaceHistory = 0x43c;
constexpr uint32_t kRestoreTakenAt = 0x465, kRestoreDirectory = 0x474, kRestoreDlreport = 0x54c;
constexpr uint32_t kRestoreBuffers = 0x64c, kRestoreNewLogPath = 0x650, kRestoreMedia = 0x760;
constexpr uint32_t kRestoreParallelism = 0xa7c, kRestorePrompting = 0xc88, kRestoreReplaceExisting = 0xd96;
constexpr uint32_t kRestoreStep = 0xd98;
// ROLLFORWARD.
constexpr uint32_t kRollAction = 0x14, kRollStopTime = 0x18, kRollFirstLogPath = 0x447, kRollLogCount = 0x548;
constexpr uint32_t kRollLogList = 0x54c, kRollOnline = 0x550, kRollScope = 0x55c, kRollDroppedTable = 0x67e;
constexpr uint32_t kRollExportDirectory = 0x69e, kRollFlags = 0xbc4;
// An entry is 260 bytes: 4 for the partition number and the length, then 256 for the path, which
// leaves room for 255 characters and a terminator.
constexpr uint32_t kLogPathEntry = 260, kLogPathText = 4, kLogPathSlot = 1, kListStep = 5;
// Exactly 26 characters, the length of a full stop time, so it fits the 27-byte field with its
// terminator.
constexpr char kEndOfLogs[] = "9999-12-31-23.59.59.999999";
// LIST BACKUP and LIST HISTORY, UPDATE HISTORY.
constexpr uint32_t kHistorySince = 0x13, kHistoryObject = 0x2e, kHistoryFilter = 0x174, kHistoryObjectWidth = 0x142;
constexpr uint32_t kUpdateObject = 0x0, kUpdateLocation = 0x1e, kUpdateDevice = 0x123, kUpdateComment = 0x125;
// The tape commands, the in-doubt lists, SET WRITE.
constexpr uint32_t kTapeDevice = 0x0, kTapeBlockSize = 0x100, kTapePosition = 0x104;
constexpr uint32_t kIndoubtPrompting = 0xe80c, kDrdaIndoubtPrompting = 0xc;

bool is(int32_t id) { return clp_cmd_id() == id; }
int16_t matched() { return clp_parser.current_token; }
void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }
// Reads the 4-byte word and writes it back with the bits added, so earlier bits survive. Actions
// that use put on the same word replace them instead.
void orInto(uint32_t offset, uint64_t bits) { put(offset, 4, get(offset, 4) | bits); }
// The field is made one byte wider than the limit, for the terminator. The stop time, at 0x18 with
// limit 26, takes 27 bytes and ends just before 0x33.
int copy(uint32_t offset, size_t limit, int32_t text) { return clp_copy_token(clp_parm(offset, static_cast<uint32_t>(limit + 1)), limit, text); }

// Must run before any clause action, since those check the command id set here and refuse the
// clause under another one. It returns 0 so that a command without defaults can use it as its
// whole action.
int begin(int32_t id, const char* name = nullptr) {
    clp_set_cmd_id(id);
    cmd_name = name ? name : clp_command_info(id).name;
    return 0;
}

// The field of the command's row, or kNone.
uint32_t byCommand(uint32_t backup, uint32_t restore, uint32_t rollforward = kNone) {
    // A command outside these three, or one whose column is kNone, has no such field, and the
    // clause is then refused.
    return is(CLP_CMD_BACKUP) ? backup : is(CLP_CMD_RESTORE) ? restore : is(CLP_CMD_ROLLFORWARD) ? rollforward : kNone;
}

// Lets callers pass byCommand's result unchecked, because kNone is caught before anything is
// written.
int setFlag(uint32_t offset, uint32_t width, uint64_t value) {
    if (offset == kNone) return clp_not_served();
    put(offset, width, value);
    return 0;
}

// The operations of LIST HISTORY: the filter and the name text.
struct HistoryOperation {
    int16_t keyword;
    uint16_t filter;
    const char* name;
};

// The keyword picks both the filter value and the name, so a row added here needs no change in
// clp_act_history_operation.
const HistoryOperation kHistoryOperations[] = {
    {clp_kw_BACKUP, 1, "LIST HISTORY BACKUP"},
    {clp_kw_ROLLFORWARD, 2, "LIST HISTORY ROLLFORWARD"},
    {clp_kw_REORG, 4, "LIST HISTORY REORG"},
    {clp_kw_ALTER, 5, "LIST HISTORY ALTER TABLESPACE"},
    {clp_kw_DROPPED, 6, "LIST HISTORY DROPPED TABLE"},
    {clp_kw_LOAD, 7, "LIST HISTORY LOAD"},
    {clp_kw_RENAME, 8, "LIST HISTORY RENAME TABLESPACE"},
    {clp_kw_CREATE, 9, "LIST HISTORY CREATE TABLESPACE"},
    {clp_kw_ARCHIVE, 10, "LIST HISTORY ARCHIVE LOG"},
};

}  // namespace

// ---------------------------------------------------------------- BACKUP, RESTORE, ROLLFORWARD

int clp_act_backup_start(sqlagp_parser*) {
    begin(CLP_CMD_BACKUP);
    put(kBackupMedia, 1, 'L');
    // Prompting is on unless clp_act_without_prompting later writes 0; RESTORE starts the same
    // way.
    put(kBackupPrompting, 2, 1);
    return 0;
}

int clp_act_restore_start(sqlagp_parser*) {
    begin(CLP_CMD_RESTORE);
    put(kRestoreMedia, 1, 'L');
    put(kRestorePrompting, 2, 1);
    return 0;
}

int clp_act_rollforward_start(sqlagp_parser*) {
    begin(CLP_CMD_ROLLFORWARD);
    // 4 is also the QUERY STATUS action, so a ROLLFORWARD that names no action has that one.
    put(kRollAction, 4, 4);
    put(kRollScope, 4, 1);
    return 0;
}

// TABLESPACE (BACKUP 3, RESTORE 4) and RESTORE's HISTORY FILE (5).
int clp_act_tablespace_kind(sqlagp_parser*) {
    // These are plain writes, not ORs, so this action has to run before INCREMENTAL or DELTA; run
    // after them, it would erase their bits.
    if (is(CLP_CMD_BACKUP)) return setFlag(kBackupKind, 4, 3);
    if (is(CLP_CMD_RESTORE)) return setFlag(kRestoreKind, 4, matched() == clp_kw_FILE ? 5 : 4);
    // ROLLFORWARD accepts the keyword here without storing a kind.
    return is(CLP_CMD_ROLLFORWARD) ? 0 : clp_not_served();
}

int clp_act_online(sqlagp_parser*) { return setFlag(byCommand(kBackupOnline, kRestoreOnline, kRollOnline), 4, 1); }

// INCREMENTAL ORs 16 into the kind, DELTA (BACKUP) 48.
int clp_act_incremental(sqlagp_parser*) {
    // ROLLFORWARD has no kind field, so byCommand gives kNone and the clause is refused, as is
    // DELTA for RESTORE.
    const uint32_t kind = byCommand(kBackupKind, kRestoreKind);
    if (kind == kNone || (matched() == clp_kw_DELTA && !is(CLP_CMD_BACKUP))) return clp_not_served();
    // 48 already contains the 16 of INCREMENTAL (32 + 16), so running both actions gives the same
    // as DELTA alone. A BACKUP with TABLESPACE has kind 3, which becomes 19 with INCREMENTAL and
    // 51 with DELTA.
    orInto(kind, matched() == clp_kw_DELTA ? 48 : 16);
    return 0;
}

int clp_act_incremental_automatic(sqlagp_parser*) {
    if (!is(CLP_CMD_RESTORE)) return clp_not_served();
    // Added to the bits already there: RESTORE with TABLESPACE and INCREMENTAL has 4 + 16 = 20,
    // and this makes it 276.
    orInto(kRestoreKind, 256);
    return 0;
}

// The number conversion writes straight into the field, and its return code becomes the action's.
int clp_act_buffers(sqlagp_parser*) {
    const uint32_t field = byCommand(kBackupBuffers, kRestoreBuffers);
    return field == kNone ? clp_not_served() : clp_token_to_uint32(clp_parm(field, 4));
}

int clp_act_parallelism(sqlagp_parser*) {
    const uint32_t field = byCommand(kBackupParallelism, kRestoreParallelism);
    return field == kNone ? clp_not_served() : clp_token_to_uint32(clp_parm(field, 4));
}

int clp_act_backup_priority(sqlagp_parser*) {
    // Stores the default for the bare keyword; clp_act_backup_priority_value overwrites it when a
    // number follows, so it must run second.
    return is(CLP_CMD_BACKUP) ? setFlag(kBackupPriority, 4, kDefaultPriority) : clp_not_served();
}

int clp_act_backup_priority_value(sqlagp_parser*) {
    return is(CLP_CMD_BACKUP) ? clp_token_to_uint32(clp_parm(kBackupPriority, 4)) : clp_not_served();
}

// Clears the 1 that the start action stored. ROLLFORWARD has no prompting field and is refused.
int clp_act_without_prompting(sqlagp_parser*) { return setFlag(byCommand(kBackupPrompting, kRestorePrompting), 2, 0); }

// CONTINUE 2; ABORT (also INCREMENTAL ABORT) 3.
int clp_act_restore_step(sqlagp_parser*) {
    if (!is(CLP_CMD_RESTORE)) return clp_not_served();
    put(kRestoreStep, 2, matched() == clp_kw_CONTINUE ? 2 : 3);
    return 0;
}

int clp_act_restore_redirect(sqlagp_parser*) {
    if (!is(CLP_CMD_RESTORE)) return clp_not_served();
    // A step of 3 is kept, so ABORT wins over REDIRECT in either order: REDIRECT leaves a 3 alone,
    // and ABORT overwrites a 1. A step of 0 or 2 becomes 1.
    if (get(kRestoreStep, 2) != 3) put(kRestoreStep, 2, 1);
    return 0;
}

int clp_act_taken_at(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? copy(kRestoreTakenAt, 26, kTextTimeStamp) : clp_not_served(); }
int clp_act_restore_directory(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? copy(kRestoreDirectory, 260, kTextPath) : clp_not_served(); }
int clp_act_restore_into(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? copy(kRestoreInto, 8, CLP_TEXT_ALIAS) : clp_not_served(); }
int clp_act_new_log_path(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? copy(kRestoreNewLogPath, 260, kTextPath) : clp_not_served(); }
int clp_act_dlreport(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? copy(kRestoreDlreport, 255, CLP_TEXT_FILE_NAME) : clp_not_served(); }
int clp_act_replace_history(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? setFlag(kRestoreReplaceHistory, 4, 1) : clp_not_served(); }
int clp_act_replace_existing(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? setFlag(kRestoreReplaceExisting, 2, 1) : clp_not_served(); }
int clp_act_without_rolling(sqlagp_parser*) { return is(CLP_CMD_RESTORE) ? setFlag(kRestoreWithoutRolling, 4, 1) : clp_not_served(); }

// WITHOUT DATALINK: RESTORE's flag; ROLLFORWARD takes it without effect.
int clp_act_without_datalink(sqlagp_parser*) {
    if (is(CLP_CMD_ROLLFORWARD)) return 0;
    return is(CLP_CMD_RESTORE) ? setFlag(kRestoreWithoutDatalink, 4, 1) : clp_not_served();
}

// After the time clause of TO: action 1; AND COMPLETE or AND STOP then 3.
int clp_act_rollforward_to(sqlagp_parser*) { return is(CLP_CMD_ROLLFORWARD) ? setFlag(kRollAction, 4, 1) : clp_not_served(); }
// Overwrites the 1 from clp_act_rollforward_to, so it has to run after it; in the opposite order
// the action would end as 1.
int clp_act_rollforward_and(sqlagp_parser*) { return is(CLP_CMD_ROLLFORWARD) ? setFlag(kRollAction, 4, 3) : clp_not_served(); }

int clp_act_rollforward_time(sqlagp_parser*) {
    return is(CLP_CMD_ROLLFORWARD) ? copy(kRollStopTime, 26, kTextStopTime) : clp_not_served();
}

int clp_act_end_of_logs(sqlagp_parser*) {
    if (!is(CLP_CMD_ROLLFORWARD)) return clp_not_served();
    // Fills the same field as clp_act_rollforward_time, so whichever runs last decides the stop
    // time.
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(kRollStopTime, 27), kEndOfLogs, sizeof kEndOfLogs - 1);
    return 0;
}

// COMPLETE or STOP 2, QUERY STATUS 4, CONTINUE LOAD RECOVERY 11, TERMINATE
// LOAD RECOVERY 12, TERMINATE DEVICE FOR LOAD RECOVERY 13.
int clp_act_rollforward_action(sqlagp_parser*) {
    if (!is(CLP_CMD_ROLLFORWARD)) return clp_not_served();
    // One action serves several grammar places, and the last matched keyword tells them apart.
    // Each result replaces the default of 4 from the start action.
    switch (matched()) {
    case clp_kw_COMPLETE:
    case clp_kw_STOP: return setFlag(kRollAction, 4, 2);
    case clp_kw_STATUS: return setFlag(kRollAction, 4, 4);
    case clp_kw_CONTINUE: return setFlag(kRollAction, 4, 11);
    case clp_kw_TERMINATE: return setFlag(kRollAction, 4, 12);
    case clp_kw_DEVICE: return setFlag(kRollAction, 4, 13);
    default: return clp_not_served();
    }
}

int clp_act_local_time(sqlagp_parser*) {
    if (!is(CLP_CMD_ROLLFORWARD)) return clp_not_served();
    // Shares one word with NORETRIEVE, whose bit is 2; both clauses together give 3 in either
    // order.
    orInto(kRollFlags, 1);
    return 0;
}

int clp_act_noretrieve(sqlagp_parser*) {
    if (!is(CLP_CMD_ROLLFORWARD)) return clp_not_served();
    orInto(kRollFlags, 2);
    return 0;
}

// The first overflow log path at +447; each further one a 260-byte entry of
// block 1: its partition number, the path's length, the path from byte 4.
int clp_act_overflow_path(sqlagp_parser*) {
    if (!is(CLP_CMD_ROLLFORWARD)) return clp_not_served();
    constexpr size_t kPathMax = 255;
    // The single field is used when it is still empty and no list entry exists; otherwise the path
    // goes to the list. A second path therefore becomes entry 0 of the list.
    if (clp_parm(kRollFirstLogPath, 1).width && get(kRollFirstLogPath, 1) == 0 && get(kRollLogCount, 4) == 0)
        return copy(kRollFirstLogPath, kPathMax, kTextPath);
    // Must come before the entry is located: growing counts the new entry, so the last index is
    // the count minus 1. The list is extended in steps of 5.
    const int rc = clp_list_grow(kLogPathEntry, clp_parm(kRollLogList, 4), clp_parm(kRollLogCount, 4), kListStep,
                                 kLogPathSlot);
    if (rc == 16) clp_msg_1054(cmd_name, "9");
    if (rc) return rc;
    const uint32_t last = static_cast<uint32_t>(get(kRollLogCount, 4) - 1);
    uint8_t* entry = clp_list_element(kLogPathSlot, kLogPathEntry, last);
    if (!entry) return clp_not_served();
    if (int copied = clp_copy_token_into(entry + kLogPathText, kLogPathEntry - kLogPathText, kPathMax, kTextPath,
                                         CLP_COPY_PLAIN))
        return copied;
    // Taken from the scanner after the copy has succeeded, so it is the length of the path just
    // stored. It is written low byte first whatever the host's order: a path of 200 characters
    // gives c8 00.
    const uint16_t length = static_cast<uint16_t>(clp_scanner.token_length);
    entry[2] = static_cast<uint8_t>(length);
    entry[3] = static_cast<uint8_t>(length >> 8);
    return 0;
}

int clp_act_overflow_partition(sqlagp_parser*) {
    // Applies to list entries; with none, there is no partition number to set, because the first
    // path's own field has no place for one.
    if (!is(CLP_CMD_ROLLFORWARD) || get(kRollLogCount, 4) == 0) return clp_not_served();
    int16_t number = 0;
    if (!clp_token_short_value(&number)) return clp_reject(CLP_TEXT_SHORT);
    // Picks the last entry, so this must run after the action of its own path; run earlier, it
    // would number the entry before it.
    uint8_t* entry = clp_list_element(kLogPathSlot, kLogPathEntry, static_cast<uint32_t>(get(kRollLogCount, 4) - 1));
    if (!entry) return clp_not_served();
    // Going through uint16_t makes the shift work on the bit pattern, also for negative numbers.
    // 300 is 0x012c and is stored as 2c 01; -1 is stored as ff ff.
    entry[0] = static_cast<uint8_t>(static_cast<uint16_t>(number));
    entry[1] = static_cast<uint8_t>(static_cast<uint16_t>(number) >> 8);
    return 0;
}

// The dropped table's id: its field ends where the export directory begins
// (+69e), so an id is kept to the 31 characters that fit before it.
int clp_act_dropped_table(sqlagp_parser*) {
    if (!is(CLP_CMD_ROLLFORWARD)) return clp_not_served();
    // 0x69e - 0x67e gives 32 bytes, and taking one off for the terminator leaves 31.
    constexpr size_t kRoom = kRollExportDirectory - kRollDroppedTable - 1;
    return copy(kRollDroppedTable, kRoom, kTextDroppedTable);
}

// ---------------------------------------------------------------- LIST BACKUP, LIST HISTORY, UPDATE HISTORY

int clp_act_list_backup(sqlagp_parser*) {
    begin(CLP_CMD_LIST_BACKUP, "LIST BACKUP");
    // The same filter that the BACKUP row of kHistoryOperations sets; the two forms then differ in
    // the name text.
    put(kHistoryFilter, 2, 1);
    return 0;
}

int clp_act_list_history(sqlagp_parser*) {
    // Shares its command id with LIST BACKUP, so the later history clauses serve both. Filter 0
    // matches no row of the table and stands until an operation is named.
    begin(CLP_CMD_LIST_BACKUP, "LIST HISTORY");
    put(kHistoryFilter, 2, 0);
    return 0;
}

int clp_act_history_operation(sqlagp_parser*) {
    if (!is(CLP_CMD_LIST_BACKUP)) return clp_not_served();
    for (const HistoryOperation& op : kHistoryOperations)
        if (op.keyword == matched()) {
            put(kHistoryFilter, 2, op.filter);
            // Replaces the name set by the start action, so messages that use cmd_name carry the
            // full form of the command.
            cmd_name = op.name;
            return 0;
        }
    return clp_not_served();
}

int clp_act_history_since(sqlagp_parser*) {
    return is(CLP_CMD_LIST_BACKUP) ? copy(kHistorySince, 26, kTextTimeStamp) : clp_not_served();
}

// CONTAINING: a qualified name, kept whole in one field.
int clp_act_history_containing(sqlagp_parser*) {
    if (!is(CLP_CMD_LIST_BACKUP)) return clp_not_served();
    // The field runs from 0x2e to 0x2e + 0x142 = 0x170 and so ends 4 bytes before the filter at
    // 0x174. The same field is passed for all three parts, which is what keeps the name in one
    // piece.
    const kvtRecordField object = clp_parm(kHistoryObject, kHistoryObjectWidth);
    return clp_read_qualified_name(clp_kw_CONTAINING, kTextContaining, object, object, object, 128);
}

int clp_act_update_history(sqlagp_parser*) { return begin(CLP_CMD_UPDATE_HISTORY); }

int clp_act_history_object(sqlagp_parser*) {
    // UPDATE HISTORY's fields lie end to end: 30 bytes for the object reach 0x1e, 261 for the
    // location reach 0x123, and 2 for the device reach 0x125, where the comment starts. A larger
    // limit in one would overwrite the next.
    return is(CLP_CMD_UPDATE_HISTORY) ? copy(kUpdateObject, 29, kTextObject) : clp_not_served();
}

int clp_act_history_location(sqlagp_parser*) {
    return is(CLP_CMD_UPDATE_HISTORY) ? copy(kUpdateLocation, 260, kTextLocation) : clp_not_served();
}

int clp_act_history_device(sqlagp_parser*) {
    return is(CLP_CMD_UPDATE_HISTORY) ? copy(kUpdateDevice, 1, kTextDevice) : clp_not_served();
}

int clp_act_history_comment(sqlagp_parser*) {
    if (!is(CLP_CMD_UPDATE_HISTORY)) return clp_not_served();
    // Uses the or-null form of the copy, unlike the other UPDATE HISTORY fields, and passes the
    // width of 31 itself because it does not go through copy.
    return clp_copy_token_or_null(clp_parm(kUpdateComment, 31), 30, kTextComment);
}

// ---------------------------------------------------------------- tapes, in-doubt lists, SET WRITE

int clp_act_initialize_tape(sqlagp_parser*) {
    begin(CLP_CMD_INITIALIZE_TAPE);
    // Stays in place when no block size is given, so the largest value is told apart from an
    // explicit 0; clp_act_tape_block_size overwrites it.
    put(kTapeBlockSize, 4, UINT32_MAX);
    put(kTapePosition, 4, 0);
    return 0;
}

int clp_act_rewind_tape(sqlagp_parser*) { return begin(CLP_CMD_REWIND_TAPE); }
int clp_act_set_tape_position(sqlagp_parser*) { return begin(CLP_CMD_SET_TAPE_POSITION); }

int clp_act_tape_device(sqlagp_parser*) {
    // The three tape commands share the device field at offset 0, while block size and position
    // each belong to one of them.
    const bool tape = is(CLP_CMD_INITIALIZE_TAPE) || is(CLP_CMD_REWIND_TAPE) || is(CLP_CMD_SET_TAPE_POSITION);
    return tape ? copy(kTapeDevice, 255, kTextTapeDevice) : clp_not_served();
}

int clp_act_tape_block_size(sqlagp_parser*) {
    return is(CLP_CMD_INITIALIZE_TAPE) ? clp_token_to_uint32(clp_parm(kTapeBlockSize, 4)) : clp_not_served();
}

int clp_act_tape_position(sqlagp_parser*) {
    return is(CLP_CMD_SET_TAPE_POSITION) ? clp_token_to_uint32(clp_parm(kTapePosition, 4)) : clp_not_served();
}

int clp_act_list_indoubt(sqlagp_parser*) { return begin(CLP_CMD_LIST_INDOUBT); }
int clp_act_list_drda_indoubt(sqlagp_parser*) { return begin(CLP_CMD_LIST_DRDA_INDOUBT); }

int clp_act_indoubt_prompting(sqlagp_parser*) {
    // The two in-doubt commands keep this flag far apart in their records, at 0xe80c and 0xc, so
    // the id must be checked before the offset is chosen.
    if (is(CLP_CMD_LIST_INDOUBT)) return setFlag(kIndoubtPrompting, 4, 1);
    return is(CLP_CMD_LIST_DRDA_INDOUBT) ? setFlag(kDrdaIndoubtPrompting, 4, 1) : clp_not_served();
}

int clp_act_set_write(sqlagp_parser*) {
    begin(CLP_CMD_SET_WRITE);
    // Any keyword other than SUSPEND gives 2, so a further keyword in the grammar would need its
    // own case here.
    put(0x0, 4, matched() == clp_kw_SUSPEND ? 1 : 2);
    return 0;
}
