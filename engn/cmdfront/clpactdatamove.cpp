// The actions of EXPORT, IMPORT, LOAD and LOAD QUERY: the first actions set
// the id, the name text and the defaults; the clause actions fill the
// records at each command's offsets. The column method, ALLOW ... ACCESS,
// COMMITCOUNT, CHECK PENDING CASCADE and CLEANUP ONLY serve REORG too. The
// partitioned options are clpactpartload.cpp's, the copy target's media
// clauses clpactmedia.cpp's, the file names and MESSAGES clpactshared.cpp's.
#include <cstring>
#include <string>

#include "clp_grammar.h"
#include "clpactions.h"
#include "clpfront.h"
#include "clplexer.h"
#include "sqlnls.h"

namespace {

constexpr uint32_t kNone = UINT32_MAX;
constexpr size_t kFileNameMax = 260;

enum : int32_t {
    kTextModifiers = 250,
    kTextActionText = 342,
    kTextTablespace = 600,
    kTextNullIndicator = 360,
};

// EXPORT.
constexpr uint32_t kExportLobPaths = 0x20ac, kExportLobFiles = 0x20b8, kExportQueryLength = 0x9b50;
constexpr uint32_t kExportQuery = 0x9b52, kExportType = 0x19b54, kExportModifiers = 0x19b64, kExportMessages = 0x19c68;
constexpr uint32_t kExportEight = 0x19d70, kExportRows = 0x19d74, kExportList = 0x19d78, kExportHandler = 0x19d7c;
// IMPORT.
constexpr uint32_t kImportLobPaths = 0x9b38, kImportActionLength = 0xab14, kImportAction = 0xab16;
constexpr uint32_t kImportType = 0x1ab18, kImportModifiers = 0x1ab28, kImportNullCount = 0x1ac2c;
constexpr uint32_t kImportNulls = 0x1ac30, kImportRowCount = 0x1bc00, kImportRestartCount = 0x1bc08;
constexpr uint32_t kImportSkipCount = 0x1bc10, kImportCommitBlock = 0x1bc18, kImportWarningCount = 0x1bc1c;
constexpr uint32_t kImportNoTimeout = 0x1bc20, kImportAccess = 0x1bc22, kImportMessages = 0x1bc24;
constexpr uint32_t kImportAnswers = 0x1bd2c, kImportAnswersEnd = 0x1bd5c;
constexpr int kImportCommitSlot = 1;
// LOAD.
constexpr uint32_t kLoadKind = 0x0, kLoadSources = 0x4, kLoadLobPaths = 0xc, kLoadActionLength = 0x1fbc;
constexpr uint32_t kLoadAction = 0x1fbe, kLoadActionMax = 65535, kLoadType = 0x1aa1c, kLoadModifiers = 0x1aa2c;
constexpr uint32_t kLoadMessageFlag = 0x1ab30, kLoadMessages = 0x1ab34, kLoadRemote = 0x1ac39;
constexpr uint32_t kLoadOptions = 0x1ad3e, kLoadOptionsEnd = 0x1ada4, kLoadRowCount = 0x1ad40;
constexpr uint32_t kLoadRestartCount = 0x1ad48, kLoadReadAccessUse = 0x1ad50, kLoadSaveCount = 0x1ad54;
constexpr uint32_t kLoadDataBuffer = 0x1ad58, kLoadSortBuffer = 0x1ad5c, kLoadWarningCount = 0x1ad60;
constexpr uint32_t kLoadHoldQuiesce = 0x1ad64, kLoadCpu = 0x1ad66, kLoadDisk = 0x1ad68, kLoadNonrecoverable = 0x1ad6a;
constexpr uint32_t kLoadIndexing = 0x1ad6c, kLoadAccess = 0x1ad6e, kLoadLockWithForce = 0x1ad70;
constexpr uint32_t kLoadCascade = 0x1ad72, kLoadPhase = 0x1ad74, kLoadStatistics = 0x1ad75;
constexpr uint32_t kLoadUsingPaths = 0x1ada8, kLoadCopyKind = 0x1adb4, kLoadNullCount = 0x1afc8;
constexpr uint32_t kLoadNulls = 0x1afcc, kLoadList = 0x1bf9c, kLoadDistribution = 0x1bf9e, kLoadPrompting = 0x1bfa0;
constexpr uint32_t kLoadPartitioned = 0x1c0c4, kLoadPartitionedEnd = 0x1c10a, kLoadPartitionList = 0x1c10a;
constexpr uint32_t kLoadCleared = 0x1c154, kLoadClearedWidth = 36;
constexpr int kLoadTablespaceSlot = 12;
constexpr uint32_t kTablespaceBlock = 19;
constexpr size_t kTablespaceMax = 18;
// LOAD QUERY.
constexpr uint32_t kQueryFlag = 0x0, kQueryMessages = 0x4, kQueryFile = 0x109, kQueryTableFull = 0x318;
constexpr uint32_t kQuerySchema = 0x45a, kQueryName = 0x479, kQuerySummary = 0x4fc, kQueryDelta = 0x53c;
// REORG.
constexpr uint32_t kReorgAccess = 0x27e, kReorgCleanup = 0x29c;

constexpr uint32_t kMethodRoom = 1012, kMethodEntry = 8, kNameSlot = 31, kPair = 4;
constexpr size_t kMethodNameMax = 30;
constexpr uint32_t kListStep = 5;

bool is(int32_t id) { return clp_cmd_id() == id; }
int16_t matched() { return clp_parser.current_token; }
void put(uint32_t offset, uint32_t width, uint64_t value) { clp_put_number(clp_parm(offset, width), value); }
uint64_t get(uint32_t offset, uint32_t width) { return clp_get_number(clp_parm(offset, width)); }
void clear(uint32_t from, uint32_t to) {
    if (uint8_t* area = clp_parm_bytes(from, to - from)) std::memset(area, 0, to - from);
}
int flag(uint32_t offset) {
    put(offset, 2, 1);
    return 0;
}

int begin(int32_t id) {
    clp_set_cmd_id(id);
    cmd_name = clp_command_info(id).name;
    return 0;
}

int defaultMessages(uint32_t offset) {
    return clp_default_msgfile(clp_parm(offset, kFileNameMax + 1)) != 0 ? clp_reject(CLP_TEXT_NONE) : 0;
}

// The current token's text as typed (a quoted one without its quotes).
std::string tokenText() { return std::string(clp_scanner.token_text, clp_scanner.token_length); }

// ---------------------------------------------------------------- column methods

// Where a command keeps its column method: the letter, the count and the
// 8-byte entries; the pairs of METHOD L and the names of METHOD N.
struct Method {
    int32_t id;
    uint32_t letter, pairs, names;
    uint32_t nulls = kNone, nullCount = kNone;
};

const Method kMethods[] = {
    {.id = CLP_CMD_EXPORT, .letter = 0x0, .pairs = kNone, .names = 0x20c4},
    {.id = CLP_CMD_IMPORT, .letter = 0x0, .pairs = 0x9b44, .names = 0x20a9, .nulls = kImportNulls,
     .nullCount = kImportNullCount},
    {.id = CLP_CMD_LOAD, .letter = 0x18, .pairs = 0x19a4c, .names = 0x11fc0, .nulls = kLoadNulls,
     .nullCount = kLoadNullCount},
};

const Method* method() {
    for (const Method& m : kMethods)
        if (is(m.id)) return &m;
    return nullptr;
}

uint32_t countOf(const Method& m) { return static_cast<uint32_t>(get(m.letter + 2, 2)); }
uint32_t entryAt(const Method& m, uint32_t c) { return m.letter + 4 + c * kMethodEntry; }
void setLetter(const Method& m, char letter) { put(m.letter, 2, static_cast<uint8_t>(letter)); }

// ---------------------------------------------------------------- name lists

// One list that names join: its header (media byte, then the count and the
// address word), its block, its entries and the code of message 1054.
struct NameList {
    uint32_t header;
    int slot;
    uint32_t entry;
    size_t limit;
    const char* code;
};

constexpr NameList kExportPaths = {kExportLobPaths, 0, 220, 215, "2"};
constexpr NameList kExportFiles = {kExportLobFiles, 1, 260, 255, "2"};
constexpr NameList kImportPaths = {kImportLobPaths, 0, 220, 215, "2"};
constexpr NameList kLoadFiles = {kLoadSources - 4, 0, 260, 255, "1"};
constexpr NameList kLoadPaths = {kLoadLobPaths, 1, 220, 215, "2"};
constexpr NameList kLoadWorkPaths = {kLoadUsingPaths, 2, 220, 215, "3"};

const NameList* currentList() {
    if (is(CLP_CMD_EXPORT)) return get(kExportList, 2) == 0 ? &kExportPaths : &kExportFiles;
    if (is(CLP_CMD_IMPORT)) return &kImportPaths;
    if (!is(CLP_CMD_LOAD)) return nullptr;
    const uint64_t selector = get(kLoadList, 2);
    return selector == 0 ? &kLoadFiles : selector == 1 ? &kLoadPaths : &kLoadWorkPaths;
}

// ---------------------------------------------------------------- MODIFIED BY

const int16_t kExportStops[] = {clp_kw_METHOD, clp_kw_MESSAGES, clp_kw_SELECT, clp_kw_HIERARCHY, clp_kw_VALUES,
                                clp_kw_WITH};
const int16_t kImportStops[] = {clp_kw_METHOD,   clp_kw_COMMITCOUNT,    clp_kw_RESTARTCOUNT,   clp_kw_MESSAGES,
                                clp_kw_CREATE,   clp_kw_INSERT,         clp_kw_INSERT_UPDATE,  clp_kw_REPLACE,
                                clp_kw_REPLACE_CREATE, clp_kw_ALLOW,    clp_kw_SKIPCOUNT,      clp_kw_ROWCOUNT,
                                clp_kw_WARNINGCOUNT,   clp_kw_NOTIMEOUT};
const int16_t kLoadStops[] = {clp_kw_METHOD,  clp_kw_SAVECOUNT, clp_kw_RESTARTCOUNT, clp_kw_ROWCOUNT, clp_kw_WARNINGCOUNT,
                              clp_kw_MESSAGES, clp_kw_REMOTE,   clp_kw_INSERT,       clp_kw_REPLACE,  clp_kw_ANALYZE,
                              clp_kw_RESTART,  clp_kw_TERMINATE, clp_kw_TEMPFILES};

// The rest of the statement from the start of the keyword just matched,
// into a 16-bit length and the text after it; the parse then sees the end.
int captureRest(uint32_t lengthOffset, uint32_t textOffset, uint32_t width) {
    text_pos = token_start;
    clp_end_flag = 0;
    clp_scanner.token_code = SQLAG_NO_TOKEN;
    std::string text;
    if (clp_capture_raw(SQLAG_NO_TOKEN, 0, nullptr, width - 1, &text) != 0) return clp_reject(CLP_TEXT_NONE);
    put(lengthOffset, 2, text.size());
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(textOffset, width), text.data(), text.size());
    return 0;
}

// ---------------------------------------------------------------- LOAD's action text

// The text as far as it is built; written whole after every token, without
// a terminator when it fills its 65,535 bytes.
std::string g_action;

int appendAction(const std::string& text, int32_t refusal) {
    if (g_action.size() + text.size() > kLoadActionMax) return clp_reject(refusal);
    g_action += text;
    uint8_t* field = clp_parm_bytes(kLoadAction, kLoadActionMax);
    if (!field) return clp_not_served();
    std::memcpy(field, g_action.data(), g_action.size());
    if (g_action.size() < kLoadActionMax) field[g_action.size()] = 0;
    put(kLoadActionLength, 2, g_action.size());
    return 0;
}

}  // namespace

// ---------------------------------------------------------------- first actions

int clp_act_export_start(sqlagp_parser*) {
    begin(CLP_CMD_EXPORT);
    if (int rc = defaultMessages(kExportMessages)) return rc;
    put(0x0, 2, 'D');
    put(0x2, 2, 0);
    put(kExportLobPaths, 1, 'L');
    put(kExportLobFiles, 1, 'C');
    put(kExportEight, 4, 8);
    put(kExportRows, 4, 0);
    put(kExportModifiers, 2, 0);
    put(kExportHandler, 2, 0);
    return 0;
}

int clp_act_import_start(sqlagp_parser*) {
    begin(CLP_CMD_IMPORT);
    if (int rc = defaultMessages(kImportMessages)) return rc;
    put(0x0, 2, 'D');
    put(0x2, 2, 0);
    put(kImportLobPaths, 1, 'L');
    put(kImportModifiers, 2, 0);
    clear(kImportAnswers, kImportAnswersEnd);
    put(kImportNullCount, 2, 0);
    return 0;
}

int clp_act_load_start(sqlagp_parser*) {
    begin(CLP_CMD_LOAD);
    g_action.clear();
    put(kLoadKind, 1, 'S');
    put(0x18, 2, 'D');
    put(0x1a, 2, 0);
    put(kLoadModifiers, 2, 0);
    clear(kLoadOptions, kLoadOptionsEnd);
    put(kLoadPhase, 1, 'A');
    put(kLoadStatistics, 1, ' ');
    put(kLoadDistribution, 1, 0);
    put(kLoadNullCount, 2, 0);
    put(kLoadPrompting, 2, 1);
    put(kLoadRemote, 1, 0);
    put(kLoadUsingPaths, 1, 'L');
    put(kLoadLobPaths, 1, 'L');
    put(kLoadCopyKind, 1, 'L');
    clear(kLoadPartitioned, kLoadPartitionedEnd);
    put(kLoadPartitionList, 2, 0xffff);
    clear(kLoadCleared, kLoadCleared + kLoadClearedWidth);
    put(kLoadMessageFlag, 4, 0);
    return defaultMessages(kLoadMessages);
}

int clp_act_query_load_start(sqlagp_parser*) {
    begin(CLP_CMD_QUERY_LOAD);
    put(kQueryFlag, 4, 0);
    put(kQueryFile, 1, 0);
    if (int rc = defaultMessages(kQueryMessages)) return rc;
    for (uint32_t text : {kQueryTableFull, kQuerySchema, kQueryName}) put(text, 1, 0);
    put(kQuerySummary, 4, 1);
    put(kQueryDelta, 4, 0);
    return 0;
}

int clp_act_load_client(sqlagp_parser*) {
    put(kLoadKind, 1, 'C');
    return 0;
}

// ---------------------------------------------------------------- OF type, lists, MODIFIED BY

int clp_act_file_type(sqlagp_parser*) {
    const int16_t t = matched();
    uint32_t field = kNone;
    bool taken = false;
    switch (clp_cmd_id()) {
    case CLP_CMD_EXPORT: field = kExportType; taken = t == clp_kw_IXF || t == clp_kw_DEL || t == clp_kw_WSF; break;
    case CLP_CMD_IMPORT:
        field = kImportType;
        taken = t == clp_kw_ASC || t == clp_kw_DEL || t == clp_kw_IXF || t == clp_kw_WSF;
        break;
    case CLP_CMD_LOAD:
        field = kLoadType;
        taken = t == clp_kw_ASC || t == clp_kw_DEL || t == clp_kw_IXF || t == clp_kw_CURSOR;
        break;
    default: break;
    }
    if (!taken) return clp_not_served();
    const std::string text = tokenText();
    kvtPutText(cmdcb, sizeof cmdcb, clp_parm(field, 16), text.data(), text.size());
    if (t == clp_kw_CURSOR) put(kLoadKind, 1, 'Q');
    return 0;
}

// LOBS TO, LOBFILE, LOBS FROM, LOAD's FROM and USING choose the list that
// the next names join.
int clp_act_name_list(sqlagp_parser*) {
    const int16_t t = matched();
    if (is(CLP_CMD_EXPORT)) put(kExportList, 2, t == clp_kw_LOBFILE ? 1 : 0);
    else if (is(CLP_CMD_LOAD)) put(kLoadList, 2, t == clp_kw_USING ? 2 : clp_parser.prev_token == clp_kw_LOBS ? 1 : 0);
    else if (!is(CLP_CMD_IMPORT)) return clp_not_served();
    return 0;
}

int clp_act_list_name(sqlagp_parser*) {
    const NameList* list = currentList();
    if (!list) return clp_not_served();
    const kvtRecordField count = clp_parm(list->header + 4, 4);
    const int rc = clp_list_grow(list->entry, clp_parm(list->header + 8, 4), count, kListStep, list->slot);
    if (rc == 16) clp_msg_1054(cmd_name, list->code);
    if (rc) return rc;
    uint8_t* entry = clp_list_element(list->slot, list->entry, static_cast<uint32_t>(clp_get_number(count) - 1));
    if (!entry) return clp_not_served();
    return clp_copy_token_into(entry + 4, list->entry - 4, list->limit, CLP_TEXT_FILE_NAME, CLP_COPY_PLAIN);
}

int clp_act_modified_by(sqlagp_parser*) {
    uint32_t field = kNone;
    const int16_t* stops = nullptr;
    int count = 0;
    switch (clp_cmd_id()) {
    case CLP_CMD_EXPORT: field = kExportModifiers, stops = kExportStops, count = std::size(kExportStops); break;
    case CLP_CMD_IMPORT: field = kImportModifiers, stops = kImportStops, count = std::size(kImportStops); break;
    case CLP_CMD_LOAD: field = kLoadModifiers, stops = kLoadStops, count = std::size(kLoadStops); break;
    default: return clp_not_served();
    }
    uint32_t length = 0;
    constexpr size_t kModifiersMax = 255;
    if (clp_capture_text(SQLAG_NO_TOKEN, count, stops, kModifiersMax, &length, clp_parm(field + 2, kModifiersMax + 1)))
        return clp_reject(kTextModifiers);
    put(field, 2, length);
    return 0;
}

// ---------------------------------------------------------------- METHOD L, N, P and NULL INDICATORS

int clp_act_method_begin(sqlagp_parser*) {
    const Method* m = method();
    if (!m || m->pairs == kNone) return clp_not_served();
    const uint32_t c = countOf(*m);
    if (c >= kMethodRoom) return clp_reject(CLP_TEXT_SHORT);
    return clp_token_to_short(clp_parm(m->pairs + c * kPair, 2));
}

int clp_act_method_end(sqlagp_parser*) {
    const Method* m = method();
    if (!m || m->pairs == kNone) return clp_not_served();
    const uint32_t c = countOf(*m);
    if (c >= kMethodRoom) return clp_reject(CLP_TEXT_SHORT);
    if (c == 0) setLetter(*m, 'L');
    if (int rc = clp_token_to_short(clp_parm(m->pairs + c * kPair + 2, 2))) return rc;
    put(m->letter + 2, 2, c + 1);
    return 0;
}

int clp_act_method_name(sqlagp_parser*) {
    const Method* m = method();
    if (!m) return clp_not_served();
    const uint32_t c = countOf(*m);
    if (c >= kMethodRoom) return clp_reject(CLP_TEXT_LONG_NAME);
    put(entryAt(*m, c), 2, clp_scanner.token_length);
    put(m->letter + 2, 2, c + 1);
    setLetter(*m, 'N');
    return clp_copy_token(clp_parm(m->names + c * kNameSlot, kNameSlot), kMethodNameMax, CLP_TEXT_LONG_NAME);
}

int clp_act_method_position(sqlagp_parser*) {
    const Method* m = method();
    if (!m || m->pairs == kNone) return clp_not_served();
    const uint32_t c = countOf(*m);
    if (c >= kMethodRoom) return clp_reject(CLP_TEXT_SHORT);
    put(m->letter + 2, 2, c + 1);
    setLetter(*m, 'P');
    return clp_token_to_short(clp_parm(entryAt(*m, c), 2));
}

int clp_act_null_indicator(sqlagp_parser*) {
    const Method* m = method();
    if (!m || m->nulls == kNone) return clp_not_served();
    const uint32_t c = static_cast<uint32_t>(get(m->nullCount, 2));
    if (c >= kMethodRoom) return clp_reject(kTextNullIndicator);
    if (int rc = clp_token_to_int(clp_parm(m->nulls + c * 4, 4))) return rc;
    put(m->nullCount, 2, c + 1);
    return 0;
}

// ---------------------------------------------------------------- ALLOW, COMMITCOUNT, CASCADE, CLEANUP

int clp_act_access(sqlagp_parser*) {
    const int16_t w = matched();
    int code = -1;
    uint32_t field = kNone;
    if (is(CLP_CMD_IMPORT)) field = kImportAccess, code = w == clp_kw_NO ? 0 : w == clp_kw_WRITE ? 2 : -1;
    if (is(CLP_CMD_LOAD)) field = kLoadAccess, code = w == clp_kw_NO ? 0 : w == clp_kw_READ ? 1 : -1;
    if (is(CLP_CMD_REORG))
        field = kReorgAccess, code = w == clp_kw_NO ? 3 : w == clp_kw_READ ? 5 : w == clp_kw_WRITE ? 4 : -1;
    if (code < 0) return clp_not_served();
    put(field, 2, static_cast<uint64_t>(code));
    return 0;
}

int clp_act_commit_count(sqlagp_parser*) {
    if (!is(CLP_CMD_IMPORT)) return clp_not_served();
    uint8_t* block = nullptr;
    if (int rc = clp_attach_block(kImportCommitSlot, 4, clp_parm(kImportCommitBlock, 4), &block)) return rc;
    if (matched() == clp_kw_AUTOMATIC) {
        std::memset(block, 0xff, 4);
        return 0;
    }
    int32_t value = 0;
    if (!clp_token_int_value(&value)) return clp_reject(CLP_TEXT_INT);
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * i));
    return 0;
}

int clp_act_cascade(sqlagp_parser*) {
    if (is(CLP_CMD_LOAD)) put(kLoadCascade, 2, matched() == clp_kw_IMMEDIATE ? 1 : 0);
    return 0;
}

int clp_act_cleanup_only(sqlagp_parser*) {
    if (!is(CLP_CMD_REORG)) return clp_not_served();
    put(kReorgCleanup, 2, matched() == clp_kw_PAGES ? 22 : 21);
    return 0;
}

// ---------------------------------------------------------------- counts and switches

int clp_act_row_count(sqlagp_parser*) {
    if (is(CLP_CMD_IMPORT)) return clp_token_to_uint64(clp_parm(kImportRowCount, 8));
    return is(CLP_CMD_LOAD) ? clp_token_to_uint64(clp_parm(kLoadRowCount, 8)) : clp_not_served();
}

int clp_act_restart_count(sqlagp_parser*) {
    if (is(CLP_CMD_IMPORT)) return clp_token_to_uint64(clp_parm(kImportRestartCount, 8));
    if (!is(CLP_CMD_LOAD)) return clp_not_served();
    if (clp_scanner.token_length == 1) {
        const char c = static_cast<char>(clp_scanner.token_text[0] & ~0x20);
        if (c == 'B' || c == 'D') {
            put(kLoadPhase, 1, static_cast<uint8_t>(c));
            put(kLoadRestartCount, 8, 0);
            return 0;
        }
    }
    if (int rc = clp_token_to_uint64(clp_parm(kLoadRestartCount, 8))) return rc;
    put(kLoadPhase, 1, 'L');
    return 0;
}

int clp_act_skip_count(sqlagp_parser*) {
    return is(CLP_CMD_IMPORT) ? clp_token_to_uint64(clp_parm(kImportSkipCount, 8)) : clp_not_served();
}

int clp_act_save_count(sqlagp_parser*) {
    return is(CLP_CMD_LOAD) ? clp_token_to_uint32(clp_parm(kLoadSaveCount, 4)) : clp_not_served();
}

// Under another command the clause is taken and not stored.
int clp_act_warning_count(sqlagp_parser*) {
    if (is(CLP_CMD_IMPORT)) return clp_token_to_uint32(clp_parm(kImportWarningCount, 4));
    if (is(CLP_CMD_LOAD)) return clp_token_to_uint32(clp_parm(kLoadWarningCount, 4));
    return 0;
}

int clp_act_no_timeout(sqlagp_parser*) { return is(CLP_CMD_IMPORT) ? flag(kImportNoTimeout) : clp_not_served(); }
int clp_act_data_buffer(sqlagp_parser*) { return clp_token_to_uint32(clp_parm(kLoadDataBuffer, 4)); }
int clp_act_sort_buffer(sqlagp_parser*) { return clp_token_to_uint32(clp_parm(kLoadSortBuffer, 4)); }
int clp_act_cpu_parallelism(sqlagp_parser*) { return clp_token_to_ushort(clp_parm(kLoadCpu, 2)); }
int clp_act_disk_parallelism(sqlagp_parser*) { return clp_token_to_ushort(clp_parm(kLoadDisk, 2)); }
int clp_act_hold_quiesce(sqlagp_parser*) { return flag(kLoadHoldQuiesce); }
int clp_act_nonrecoverable(sqlagp_parser*) { return flag(kLoadNonrecoverable); }
int clp_act_lock_with_force(sqlagp_parser*) { return flag(kLoadLockWithForce); }

int clp_act_load_without_prompting(sqlagp_parser*) {
    put(kLoadPrompting, 2, 0);
    return 0;
}

int clp_act_indexing_mode(sqlagp_parser*) {
    const int16_t w = matched();
    put(kLoadIndexing, 2, w == clp_kw_REBUILD ? 1 : w == clp_kw_INCREMENTAL ? 2 : w == clp_kw_DEFERRED ? 3 : 0);
    return 0;
}

// READ ACCESS USE: the table space in a 19-byte block of its own, a word
// upper-cased as names are.
int clp_act_read_access_use(sqlagp_parser*) {
    uint8_t* block = nullptr;
    const int rc = clp_attach_block(kLoadTablespaceSlot, kTablespaceBlock, clp_parm(kLoadReadAccessUse, 4), &block);
    if (rc == 16) clp_msg_1054(cmd_name, "6");
    if (rc) return rc;
    if (int copied = clp_copy_token_into(block, kTablespaceBlock, kTablespaceMax, kTextTablespace, CLP_COPY_PLAIN))
        return copied;
    if (clp_scanner.token_code != SQLAG_TOKEN_DSTRING)
        sqlnlstoup(static_cast<uint32_t>(std::strlen(reinterpret_cast<char*>(block))), clp_codepage,
                   reinterpret_cast<char*>(block));
    return 0;
}

// ---------------------------------------------------------------- captured texts

int clp_act_export_query(sqlagp_parser*) {
    return captureRest(kExportQueryLength, kExportQuery, kExportType - kExportQuery);
}

int clp_act_import_action(sqlagp_parser*) {
    return captureRest(kImportActionLength, kImportAction, kImportType - kImportAction);
}

// LOAD's action text: the action word starts it anew; keywords, the
// parentheses and the commas follow as typed, each with a blank after it
// (and one before FOR and DATALINK); the table and column names without.
int clp_act_load_action(sqlagp_parser*) {
    g_action.clear();
    return appendAction(tokenText() + " ", kTextActionText);
}

int clp_act_load_word(sqlagp_parser*) {
    const int16_t w = matched();
    const std::string before = w == clp_kw_FOR || w == clp_kw_DATALINK ? " " : "";
    return appendAction(before + tokenText() + " ", kTextActionText);
}

int clp_act_load_table(sqlagp_parser*) {
    std::string name;
    if (int rc = clp_read_raw_table_name(&name, CLP_TEXT_TABLE_NAME)) return rc;
    return appendAction(name, CLP_TEXT_TABLE_NAME);
}

int clp_act_load_column(sqlagp_parser*) { return appendAction(tokenText(), CLP_TEXT_LONG_NAME); }

int clp_act_load_url_value(sqlagp_parser*) { return appendAction("\"" + tokenText() + "\" ", kTextActionText); }

// ---------------------------------------------------------------- STATISTICS

int clp_act_statistics(sqlagp_parser*) {
    const int16_t w = matched();
    const uint8_t choice = static_cast<uint8_t>(get(kLoadStatistics, 1));
    uint8_t next = choice;
    if (w == clp_kw_YES) next = 'T';
    if (w == clp_kw_DISTRIBUTION) {
        put(kLoadDistribution, 1, 1);
        next = 'D';
    }
    if (w == clp_kw_AND) next = get(kLoadDistribution, 1) == 1 ? 'E' : 'B';
    if (w == clp_kw_FOR) next = 'I';
    if (w == clp_kw_DETAILED) {
        next = choice == 'E' ? 'A' : choice == 'B' ? 'Y' : choice == 'I' ? 'X' : 0;
        if (next == 0) return clp_not_served();
    }
    put(kLoadStatistics, 1, next);
    return 0;
}

int clp_act_copy_yes(sqlagp_parser*) {
    put(kLoadCopyKind, 1, 'L');
    return 0;
}

// ---------------------------------------------------------------- LOAD QUERY

int clp_act_no_summary(sqlagp_parser*) {
    put(kQuerySummary, 4, 0);
    return 0;
}

int clp_act_summary_only(sqlagp_parser*) {
    put(kQuerySummary, 4, 1);
    put(kQueryDelta, 4, 1);
    return 0;
}

int clp_act_show_delta(sqlagp_parser*) {
    put(kQueryDelta, 4, 2);
    return 0;
}
