// The handlers of IMPORT, LOAD and LOAD QUERY: they hand over the front
// end's current drive and folder, answer the utility's questions with the
// user, print the row-count summary (also into the command's local message
// file), show the table state after LOAD QUERY, and remove the temporary
// message file and LOAD's partition message files.
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "clpfront.h"
#include "clphandlers.h"
#include "clpparser.h"
#include "clputility.h"
#include "kvtnumbers.h"
#include "sqlo.h"
#include "sqlofile.h"
#include "sqlofolder.h"

namespace {

enum : int32_t {
    kMsgRowsRead = 4051,
    kMsgRowsSkipped = 4052,
    kMsgRowsInserted = 4053,
    kMsgRowsUpdated = 4054,
    kMsgRowsRejected = 4055,
    kMsgRowsCommitted = 4056,
    kMsgRowsLoaded = 4057,
    kMsgRowsDeleted = 4058,
    kMsgRowsPartitioned = 4059,
    kMsgTableState = 4060,
};
constexpr int32_t kRowsRejectedWarning = 3107, kLoadDone = 3106;
constexpr int32_t kSqlFrontEndMessage = -504, kSqlSystemError = -901, kFrontEndInUse = 1028;
constexpr uint32_t kNo = 2;

sqlca reply() { return clp_cmdcb_sqlca(); }
int32_t code() { return reply().sqlcode; }

uint64_t get(uint32_t offset, uint32_t width) {
    uint64_t value = 0;
    for (uint32_t i = 0; i < width; ++i) value |= static_cast<uint64_t>(clp_parms()[offset + i]) << (8 * i);
    return value;
}

void put(uint32_t offset, uint32_t width, uint64_t value) {
    for (uint32_t i = 0; i < width; ++i) clp_parms()[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

std::string text(uint32_t offset, uint32_t width) {
    const char* start = reinterpret_cast<const char*>(clp_parms() + offset);
    return std::string(start, strnlen(start, width));
}

// ---------------------------------------------------------------- the local message file

// The command's own message file, open for appending while the report is
// written into it; write failures are only counted.
class LocalFile {
public:
    explicit LocalFile(const std::string& name) {
        constexpr uint32_t kMode = SQLO_OPEN_KEEP | SQLO_OPEN_CREATE | SQLO_OPEN_READ | SQLO_OPEN_WRITE | SQLO_OPEN_FRESH;
        const int rc = sqloopenp(name.c_str(), kMode, 0, &m_handle);
        if (rc == static_cast<int>(SQLO_FILE_EXISTED)) {
            sqlochgfileptr(m_handle, 0, 0, 2, nullptr);
        } else if (rc != 0) {
            if (m_handle >= 0) sqloclose(m_handle);
            m_handle = -1;
        }
    }
    ~LocalFile() {
        if (m_handle >= 0) sqloclose(m_handle);
    }
    LocalFile(const LocalFile&) = delete;
    LocalFile& operator=(const LocalFile&) = delete;

    bool open() const { return m_handle >= 0; }
    bool write(const std::string& line) {
        if (m_handle < 0) return true;
        size_t written = 0;
        return sqlowrite(m_handle, line.data(), line.size(), &written) == 0;
    }

private:
    SQLO_FHANDLE m_handle = -1;
};

// One message of kvtclp.mo as report output, and its text (unwrapped) into
// the local file when one is open: false when that write failed.
bool reportLine(int32_t number, std::initializer_list<std::string> tokens, LocalFile* file) {
    const sqlca ca = clp_message_sqlca(number, tokens);
    clp_print(CLP_REPORT, nullptr, kClpCatalogue, &ca, 0);
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    if (!file || !file->open()) return true;
    clp_format_inserts(number, std::vector<std::string>(tokens));
    return file->write(std::string(clp_message_text()) + "\r\n");
}

struct Counter {
    int32_t message;
    uint32_t offset, width;
};

// The summary: a line end, a message per counter, a line end after the last.
void summary(const std::vector<Counter>& counters, LocalFile* file) {
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    if (file) file->write("\r\n");
    for (const Counter& c : counters) reportLine(c.message, {std::to_string(get(c.offset, c.width))}, file);
    clp_print(CLP_REPORT, "\r\n", nullptr, nullptr, 0);
    if (file) file->write("\r\n");
}

// The result of IMPORT and LOAD: the sqlca and the statement log when the
// back end's lines were shown while it worked, else the result report.
void resultReport() {
    clp_exit_flags_from_sqlcode(clp_exit_flags, code());
    clp_utility_message_file_report(0);
}

// The shared start: false (reported, the temporary file removed) when the
// current folder cannot be had.
bool start() {
    clp_msgs_pending = 1;
    if (clp_utility_capture_directory()) return true;
    clp_utility_refusal_report(".");
    clp_utility_remove_temporary_message_file();
    return false;
}

// ---------------------------------------------------------------- IMPORT

constexpr uint32_t kImportCounters = 0x1bd2c, kImportReply = 0x1bd5c, kImportFirst = 0x1bd5e;

bool importAsks(int32_t sqlcode) { return sqlcode == 3195 || sqlcode == 3180 || sqlcode == 3182; }

int importResult() {
    put(kImportFirst, 2, 1);
    if (!start()) return 1;
    int rc = clp_bp_execute(0);
    if (rc != 0) return rc;
    if (clp_utility_refused()) {
        clp_utility_refusal_report(clp_utility_folder());
        return 0;
    }
    while (clp_options.opt_o && importAsks(code())) {
        clp_utility_print_question();
        put(kImportReply, 2, clp_utility_ask_yes_no());
        put(kImportFirst, 2, 0);
        if ((rc = clp_bp_execute(0)) != 0) return rc;
        if (clp_utility_refused()) {
            clp_utility_refusal_report(clp_utility_folder());
            return 0;
        }
    }
    if (!clp_options.opt_o && (importAsks(code()) || code() == 3220)) {
        // Nobody sees a question: the answer is no, once.
        put(kImportReply, 2, kNo);
        put(kImportFirst, 2, 0);
        if ((rc = clp_bp_execute(0)) != 0) return rc;
    }
    if ((code() == 0 || code() == kRowsRejectedWarning) && get(kImportReply, 2) != kNo) {
        std::vector<Counter> counters;
        for (int32_t i = 0; i < 6; ++i) counters.push_back({kMsgRowsRead + i, kImportCounters + 8u * i, 8});
        summary(counters, nullptr);
    }
    resultReport();
    return 0;
}

int importData() {
    const int rc = importResult();
    clp_utility_remove_temporary_message_file();
    return rc;
}

// ---------------------------------------------------------------- LOAD

constexpr uint32_t kLoadHasFile = 0x1ab30, kLoadFile = 0x1ab34, kLoadReply = 0x1ad3e, kLoadCounters = 0x1ad78;
constexpr uint32_t kLoadPrompting = 0x1bfa0, kLoadFirst = 0x1bfa2, kLoadLines = 0x1c174, kLoadCatalogue = 0x1c1b8;
constexpr size_t kPathMax = 260;
constexpr uint32_t kPartitionFilesMax = 2002;

const std::vector<Counter> kLoadSummary = {
    {kMsgRowsRead, kLoadCounters, 8},          {kMsgRowsSkipped, kLoadCounters + 8, 8},
    {kMsgRowsLoaded, kLoadCounters + 16, 8},   {kMsgRowsRejected, kLoadCounters + 24, 8},
    {kMsgRowsDeleted, kLoadCounters + 32, 8},  {kMsgRowsCommitted, kLoadCounters + 40, 8},
};

// The partition message files beside the temporary one: the regular files
// of its own folder whose names begin with its name, never through a link,
// 2,002 at most. A message file that the command named is the user's: it
// and the files beside it stay.
void removePartitionFiles() {
    if (!clp_msgfile_name || !clp_msgfile_is_temp) return;
    const std::string name = clp_msgfile_name;
    const size_t slash = name.find_last_of("\\/");
    if (name.size() >= kPathMax || slash == std::string::npos || slash == 0) return;
    const std::string folder = name.substr(0, slash + 1), prefix = name.substr(slash + 1);
    std::vector<std::string> found;
    SQLO_FIND_HANDLE search = nullptr;
    SQLO_FIND_ENTRY entry{};
    uint32_t count = 1;
    if (sqlofindf2((name + "*").c_str(), 0, &search, &entry, &count) != 0) return;
    do {
        if (count == 1 && std::strncmp(entry.name, prefix.c_str(), prefix.size()) == 0) found.push_back(entry.name);
        count = 1;
    } while (found.size() < kPartitionFilesMax && sqlofindn2(search, &entry, &count) == 0);
    sqlofindclose(search);
    for (const std::string& file : found) {
        const std::string path = folder + file;
        struct stat st {};
        std::string native = path;
        for (char& c : native)
            if (c == '\\') c = '/';
        if (path.size() > kPathMax || lstat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        sqlodelete(path.c_str(), 0);
    }
}

// An answer with a number of the front end's catalogue: shown from there,
// recorded as -504 (1028) or -901.
void frontEndAnswer() {
    const sqlca answer = reply();
    sqlca ca = answer;
    ca.sqlcode = answer.sqlcode == kFrontEndInUse ? kSqlFrontEndMessage : kSqlSystemError;
    std::memcpy(ca.sqlerrp, "SQL", 3);
    sqlofica(&ca);
    clp_put_cmdcb_sqlca(ca);
    clp_print_result(0, kClpCatalogue, answer);
}

bool loadAsks(int32_t sqlcode) { return sqlcode > 0 && sqlcode != kRowsRejectedWarning && sqlcode != kLoadDone; }

int loadResult() {
    put(kLoadFirst, 2, 1);
    put(kLoadReply, 2, get(kLoadPrompting, 2) == 0 ? 3 : 0);
    if (!start()) return 1;
    int rc = clp_bp_execute(0);
    const bool fromCatalogue = rc == 0 && get(kLoadCatalogue, 4) != 0;
    if (fromCatalogue) frontEndAnswer();
    if (rc != 0) return rc;
    const bool refused = !fromCatalogue && clp_utility_refused();
    if (refused) clp_utility_refusal_report(clp_utility_folder());
    while (!fromCatalogue && !refused && clp_options.opt_o && loadAsks(code())) {
        clp_utility_print_question();
        put(kLoadReply, 2, clp_utility_ask_choice(1, 9, 2));
        put(kLoadFirst, 2, 0);
        if ((rc = clp_bp_execute(0)) != 0) return rc;
    }
    if (get(kLoadLines, 4) != 0) {
        if ((rc = clp_bp_read_msglines(0)) != 0) return rc;
    } else if (!fromCatalogue && !refused && (code() == 0 || code() == kRowsRejectedWarning) &&
               get(kLoadReply, 2) != kNo) {
        LocalFile file(get(kLoadHasFile, 4) == 1 ? text(kLoadFile, 261) : std::string());
        summary(kLoadSummary, get(kLoadHasFile, 4) == 1 ? &file : nullptr);
    }
    if (!fromCatalogue && !refused) resultReport();
    return 0;
}

int loadData() {
    const int rc = loadResult();
    clp_utility_remove_temporary_message_file();
    removePartitionFiles();
    return rc;
}

// ---------------------------------------------------------------- LOAD QUERY

constexpr uint32_t kQueryHasFile = 0x0, kQueryFile = 0x4, kQueryCounters = 0x500, kQueryCountersWidth = 52;
constexpr uint32_t kQueryWanted = 0x4fc, kQueryState = 0x530, kQueryNoState = 0x534;

const std::vector<Counter> kQuerySummary = {
    {kMsgRowsRead, 0x500, 4},    {kMsgRowsSkipped, 0x504, 4}, {kMsgRowsLoaded, 0x50c, 4},
    {kMsgRowsRejected, 0x510, 4}, {kMsgRowsDeleted, 0x514, 4}, {kMsgRowsCommitted, 0x508, 4},
    {kMsgRowsPartitioned, 0x52c, 4},
};

// The table state's bits in the order of their messages.
struct StateBit {
    uint32_t bit;
    int32_t message;
};
const StateBit kStateBits[] = {
    {0x1, 4062},  {0x2, 4063},   {0x40, 4068},  {0x4, 4064},  {0x80, 4069},  {0x100, 4070},
    {0x200, 4071}, {0x8, 4066},  {0x10, 4067},  {0x400, 4072},
};
constexpr int32_t kMsgNormalState = 4061, kMsgOtherState = 4065;

void tableState(uint32_t state, LocalFile* file) {
    if (!reportLine(kMsgTableState, {}, file)) return;
    if ((state & ~0x400u) == 0 && !reportLine(kMsgNormalState, {}, file)) return;
    uint32_t left = state;
    for (const StateBit& b : kStateBits) {
        if (!(state & b.bit)) continue;
        left &= ~b.bit;
        if (!reportLine(b.message, {}, file)) return;
    }
    if (left != 0) reportLine(kMsgOtherState, {}, file);
}

bool countersPresent() {
    for (uint32_t i = 0; i < kQueryCountersWidth; ++i)
        if (i + kQueryCounters < kQueryState || i + kQueryCounters >= kQueryState + 4)
            if (clp_parms()[kQueryCounters + i] != 0) return true;
    return false;
}

int queryLoad() {
    if (!start()) return 1;
    const int rc = clp_bp_execute(0);
    clp_exit_flags_from_sqlcode(clp_exit_flags, code());
    clp_print_result(0, kSqlCatalogue, reply());
    if (rc == 0 && code() >= 0) {
        LocalFile file(get(kQueryHasFile, 4) == 1 ? text(kQueryFile, 261) : std::string());
        LocalFile* local = get(kQueryHasFile, 4) == 1 ? &file : nullptr;
        if (clp_utility_refused()) {
            clp_utility_refusal_report(clp_utility_folder());
        } else if (get(kQueryWanted, 4) == 1 && countersPresent()) {
            summary(kQuerySummary, local);
        }
        if (get(kQueryNoState, 4) != 1) tableState(static_cast<uint32_t>(get(kQueryState, 4)), local);
    }
    clp_utility_remove_temporary_message_file();
    return rc;
}

}  // namespace

const ClpHandlerEntry clp_data_movement_handlers[] = {
    {CLP_CMD_IMPORT, importData},
    {CLP_CMD_LOAD, loadData},
    {CLP_CMD_QUERY_LOAD, queryLoad},
};
const size_t clp_data_movement_handler_count = sizeof clp_data_movement_handlers / sizeof clp_data_movement_handlers[0];
