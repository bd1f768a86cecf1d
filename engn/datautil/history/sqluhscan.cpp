// Scans of the history file: eight slots per engine agent, in the
// agent's datautil area (freed with the agent). The file is open only
// inside each call, so writers may change it between two calls: the
// counters of its header tell the scan (2155), and after a prune the scan
// starts again from the first entry.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqlnls.h"
#include "sqloinst.h"
#include "sqlt.h"
#include "sqluhio.h"
#include "sqluhnotes.h"
#include "sqluhist.h"
#include "sqluhtext.h"
#include "sqlutextutil.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

using namespace kvt::history;

namespace {

// Keeps scans of the history file alive between calls that each open and close the file. openScan
// finds the database's folder, builds the filters, counts the matches and fills a slot of the
// calling agent; the handle is the slot's index. nextEntry takes up the reading at the slot's
// resumeOffset, compares the saved header counters with the file's, and reads on until an entry
// passes the filters. A resumeOffset of 0 marks a slot as free, so claiming, looking up and
// closing a slot all turn on that field.
constexpr uint32_t kScanFunction = 30;
// The two limits are tested differently: a qualified name may have exactly 159 characters, while
// an unqualified one of 19 is already refused, so 18 is its longest.
constexpr size_t kQualifiedLimit = 159, kUnqualifiedLimit = 19;

struct ScanArea {
    SQLUH_SCAN_SLOT slots[SQLUH_SCAN_SLOTS];
};

void freeArea(void* area) {
    auto* a = static_cast<ScanArea*>(area);
    // Each slot owns its command buffer through a bare pointer, so deleting the area alone would
    // leak the buffers.
    for (SQLUH_SCAN_SLOT& slot : a->slots) delete[] slot.command;
    delete a;
}

// The calling agent's slots, made on first use.
ScanArea* areaOfAgent() {
    sqle_agent_privatecb* agent = kvtAgentOfThread();
    if (!agent) return nullptr;
    if (!agent->datautilArea) {
        agent->datautilArea = new (std::nothrow) ScanArea{};
        agent->datautilAreaFree = agent->datautilArea ? freeArea : nullptr;
    }
    return static_cast<ScanArea*>(agent->datautilArea);
}

SQLUH_SCAN_SLOT* slotOf(uint16_t handle) {
    ScanArea* area = areaOfAgent();
    // Handles are plain indexes into the calling agent's own slots, so the same number names a
    // different scan in another agent. Out of range and closed handles both give null.
    if (!area || handle >= SQLUH_SCAN_SLOTS || area->slots[handle].resumeOffset == 0) return nullptr;
    return &area->slots[handle];
}

void setCode(sqlca* ca, int code, const char* token, const char* probe) {
    if (!ca) return;
    const uint16_t length = uint16_t(token ? std::strlen(token) : 0);
    if (isReasonCodeOf(code)) sqlzRcToSqlca(code, ca);
    else sqlegsca(code, token ? 1 : 0, &length, &token, ca);
    std::memcpy(ca->sqlerrp, probe, std::min<size_t>(std::strlen(probe), sizeof ca->sqlerrp));
}

std::string trimmed(const char* text, size_t size) {
    std::string_view v(text, strnlen(text, size));
    const size_t last = v.find_last_not_of(' ');
    return std::string(last == std::string_view::npos ? std::string_view() : v.substr(0, last + 1));
}

// The folder of the alias's database, through the system database
// directory and the local one on the database's path.
int historyFolder(const char* alias, std::string& folder, sqlca* ca) {
    char instance[16] = {};
    if (int rc = sqlogins(instance)) return rc;
    char padded[9];
    // The directory's alias is compared as 8 bytes with blank padding: SALES becomes SALES and
    // three blanks, and a longer alias is cut to 8.
    std::snprintf(padded, sizeof padded, "%-8.8s", alias);
    uint16_t handle = 0, count = 0;
    std::string name, path;
    bool remote = false;
    if (int rc = sqledosd_dx(nullptr, &handle, 8, &count, ca); rc || ca->sqlcode < 0) return ca->sqlcode ? ca->sqlcode : rc;
    for (uint16_t i = 0; i < count && name.empty(); ++i) {
        sqledinfo_dx* entry = nullptr;
        if (sqledgne_dx(handle, &entry, ca) != 0 || !entry) break;
        if (std::memcmp(entry->entry.alias, padded, 8) != 0) continue;
        remote = entry->entry.type == SQLE_REMOTE;
        name = trimmed(entry->entry.dbname, sizeof entry->entry.dbname);
        path = std::string(entry->path, strnlen(entry->path, sizeof entry->path));
    }
    (void)sqledcls_dx(handle, ca);
    if (name.empty() || remote) return SQLUH_RC_DB_NOT_FOUND;
    std::string subfolder;
    if (int rc = sqledosd_dx(path.c_str(), &handle, 8, &count, ca); rc || ca->sqlcode < 0) return ca->sqlcode ? ca->sqlcode : rc;
    for (uint16_t i = 0; i < count && subfolder.empty(); ++i) {
        sqledinfo_dx* entry = nullptr;
        if (sqledgne_dx(handle, &entry, ca) != 0 || !entry) break;
        if (trimmed(entry->entry.dbname, sizeof entry->entry.dbname) == name)
            subfolder = trimmed(entry->entry.intname, sizeof entry->entry.intname);
    }
    (void)sqledcls_dx(handle, ca);
    if (subfolder.empty()) return SQLUH_RC_DB_NOT_FOUND;
    const char* node = sqlz_krcbp ? sqlz_krcbp->nodeFolder : "NODE0000";
    // With path /data, instance inst1, node folder NODE0000 and internal name SQL00001 this gives
    // /data/inst1/NODE0000/SQL00001/.
    folder = path + "/" + instance + "/" + node + "/" + subfolder + "/";
    // The strict comparison leaves the byte for the terminator that openScan's strcpy adds.
    return folder.size() < sizeof(SQLUH_SCAN_SLOT::folder) ? 0 : SQLO_AREA_TOO_SMALL;
}

// The object filter: a qualified table name, or a table or table-space name.
int objectFilter(const char* object, SQLUH_SCAN_SLOT& slot) {
    std::string text(object);
    (void)sqlnlstoup(text.size(), 0, text.data());
    if (text.find('.') != std::string::npos) {
        if (text.size() > kQualifiedLimit) {
            (void)sqlt_logerr_str(SQLUH_COMPONENT, kScanFunction, 1, "Error in file sqluhops: qualified name too long.",
                                  nullptr, 0, 2);
            return SQLUH_RC_BAD_PARAMETER;
        }
        char schema[SQLU_SCHEMA_OUTPUT_SIZE], name[SQLUH_MAX_TABLE_NAME + 1];
        if (sqluSplitQualifiedName(text.c_str(), schema, name, SQLUH_MAX_TABLE_NAME) != 0 ||
            std::strlen(schema) > SQLUH_MAX_QUALIFIER) {
            (void)sqlt_logerr_str(SQLUH_COMPONENT, kScanFunction, 2,
                                  "Error in file sqluhops: failed to split qualified table.", nullptr, 0, 2);
            return SQLUH_RC_BAD_PARAMETER;
        }
        std::string qualifier(schema);
        if (qualifier.size() < 8) qualifier.resize(8, ' ');  // as the catalog pads schemas
        std::memcpy(slot.qualifierFilter, qualifier.c_str(), qualifier.size() + 1);
        std::snprintf(slot.nameFilter, sizeof slot.nameFilter, "%s", name);
        slot.tablespaceFilter = false;
        return 0;
    }
    if (text.size() >= kUnqualifiedLimit) return SQLUH_RC_BAD_PARAMETER;
    slot.qualifierFilter[0] = 0;
    std::snprintf(slot.nameFilter, sizeof slot.nameFilter, "%s", text.c_str());
    // An unqualified name may be a table space, so readFiltered also passes it as one; a qualified
    // name turns this off.
    slot.tablespaceFilter = true;
    return 0;
}

// Kind 0 takes every operation. Kind 3 and values above 10 take none, so a scan opened with one
// has a count of 0 and its first read finds no entry.
bool kindSelects(uint16_t kind, char operation) {
    switch (kind) {
    case 0: return true;
    case 1: return operation == 'B' || operation == 'R';
    case 2: return operation == 'F';
    case 4: return operation == 'G';
    case 5: return operation == 'T';
    case 6: return operation == 'D';
    case 7: return operation == 'C' || operation == 'L' || operation == 'U';
    case 8: return operation == 'N';
    case 9: return operation == 'A' || operation == 'O';
    case 10: return operation == 'X';
    default: return false;
    }
}

bool passes(const SQLUH_SCAN_SLOT& slot, const SQLUH_ENTRY_DATA& d, uint32_t flags, bool skipFailed) {
    if (!kindSelects(slot.kind, d.operation) || d.status == 'N') return false;
    // The read only sets flags; the choice is made here. An entry at the filter's time or later
    // passes, and a name passes either as a table together with its qualifier or as a table space.
    if (slot.timeFilter[0] && !(flags & (SQLUH_MATCH_SAME_TIME | SQLUH_MATCH_NEWER))) return false;
    if (skipFailed && (flags & SQLUH_MATCH_FAILED)) return false;
    if (!slot.nameFilter[0]) return true;
    const bool table = (flags & SQLUH_MATCH_QUALIFIER) && (flags & SQLUH_MATCH_TABLE_NAME);
    return table || (flags & SQLUH_MATCH_TABLESPACE);
}

int readFiltered(SQLUH_HANDLE& h, const SQLUH_SCAN_SLOT& slot, SQLUH_ENTRY& entry, uint32_t& flags) {
    const char* names = slot.nameFilter[0] ? slot.nameFilter : nullptr;
    return sqluhReadEntry(h.file, &entry, &h.read, slot.timeFilter[0] ? slot.timeFilter : nullptr,
                          names ? slot.qualifierFilter : nullptr, names,
                          names && slot.tablespaceFilter ? slot.nameFilter : nullptr, &flags);
}

// The matching entries of the file, for the open's count.
int countMatching(SQLUH_HANDLE& h, const SQLUH_SCAN_SLOT& slot, uint16_t& count) {
    // The entry data has no buffers, so an entry with table spaces can come back as
    // SQLUH_RC_TS_TRUNCATED; it is still counted.
    SQLUH_ENTRY_DATA data{};
    SQLUH_ENTRY entry{};
    entry.data = &data;
    count = 0;
    int rc = sqluhRewind(h.file);
    while (rc == 0 || rc == SQLUH_RC_TS_TRUNCATED) {
        uint32_t flags = 0;
        rc = readFiltered(h, slot, entry, flags);
        // Failed entries count here, as skipFailed is false, so a scan that skips them can deliver
        // fewer entries than the open announced.
        if ((rc == 0 || rc == SQLUH_RC_TS_TRUNCATED) && passes(slot, data, flags, false)) ++count;
    }
    return rc == SQLO_END_OF_FILE ? 0 : rc;
}

// The buffer only grows. The old text is not carried over, and on failure the old buffer stays in
// place. A length of 100 asks for 101 bytes, for the terminator.
bool growCommand(SQLUH_SCAN_SLOT& slot, uint32_t length) {
    if (slot.command && slot.commandCapacity >= length + 1) return true;
    char* bigger = new (std::nothrow) char[length + 1]();
    if (!bigger) return false;
    delete[] slot.command;
    slot.command = bigger;
    slot.commandCapacity = length + 1;
    return true;
}

int openScan(const char* alias, const char* timeStamp, const char* object, uint32_t* maxTablespaces, uint16_t* count,
             uint16_t* handle, uint16_t kind, sqlca* ca) {
    ScanArea* area = areaOfAgent();
    if (!area) return SQLUH_RC_BAD_PARAMETER;
    // The slot is built locally and copied into the area only when everything has succeeded, so a
    // failed open leaves the area's slot free.
    SQLUH_SCAN_SLOT slot{};
    std::string folder;
    if (int rc = historyFolder(alias, folder, ca)) return rc;
    if (object && *object)
        if (int rc = objectFilter(object, slot)) return rc;
    SQLUH_SCAN_SLOT* free = std::find_if(std::begin(area->slots), std::end(area->slots),
                                         [](const SQLUH_SCAN_SLOT& s) { return s.resumeOffset == 0; });
    if (free == std::end(area->slots)) return SQLUH_RC_TOO_MANY_SCANS;
    std::strcpy(slot.folder, folder.c_str());
    if (timeStamp && *timeStamp && std::strncmp(timeStamp, SQLUH_NO_TIME, 14) != 0)
        std::memcpy(slot.timeFilter, timeStamp, strnlen(timeStamp, 14));
    slot.kind = kind;
    SQLUH_HANDLE* h = nullptr;
    if (int rc = sqluhOpenFile(&h, slot.folder, 4); rc < 0) return rc;
    int rc = growCommand(slot, h->header.maxCommandLength) ? 0 : SQLUH_RC_NO_MEMORY;
    if (rc == 0 && (kind != 0 || slot.timeFilter[0] || slot.nameFilter[0])) rc = countMatching(*h, slot, *count);
    else if (rc == 0) *count = uint16_t(h->header.entryCount);
    if (rc == 0) {
        *maxTablespaces = h->header.maxTablespaces;
        slot.resumeOffset = SQLUH_FIRST_ENTRY;
        slot.firstSeq = h->header.firstSeq;
        slot.insertCount = h->header.insertCount;
        slot.updateCount = h->header.updateCount;
        slot.reorgCount = h->header.reorgCount;
        slot.partition = h->header.partition;
        *free = slot;
        slot.command = nullptr;  // the area's slot owns it now
        *handle = uint16_t(free - std::begin(area->slots));
    }
    delete[] slot.command;
    (void)sqluhCloseFile(&h);
    return rc;
}

// The next entry of the scan into the caller's data (mode 0: its command
// text stays in the slot).
int nextEntry(SQLUH_SCAN_SLOT& slot, int mode, SQLUH_ENTRY_DATA& data, bool skipFailed, bool stepBack) {
    SQLUH_HANDLE* h = nullptr;
    if (int rc = sqluhOpenFile(&h, slot.folder, 4); rc < 0) return rc;
    bool changed = false;
    // A prune rewrites the file, so the saved offset may no longer be the start of an entry.
    // Starting again can deliver entries the caller has already seen.
    if (h->header.reorgCount != slot.reorgCount) {
        slot.resumeOffset = SQLUH_FIRST_ENTRY;
        changed = true;
    }
    // Inserts and updates leave the offset in force and are only reported. The new counters are
    // stored at once, so the next call does not report the same change again.
    changed |= h->header.insertCount != slot.insertCount || h->header.updateCount != slot.updateCount;
    slot.reorgCount = h->header.reorgCount;
    slot.insertCount = h->header.insertCount;
    slot.updateCount = h->header.updateCount;
    const SQLUH_TEXT callers = data.commandText;
    int rc = seekTo(h->file, slot.resumeOffset);
    // Mode 0 reads the command text into the slot's buffer, sized by the header's
    // maxCommandLength, instead of the caller's; the caller can then fetch it with mode 1.
    if (rc == 0 && mode == 0) {
        rc = growCommand(slot, h->header.maxCommandLength) ? 0 : SQLUH_RC_NO_MEMORY;
        data.commandText = {slot.command, slot.commandCapacity, 0};
    }
    SQLUH_ENTRY entry{};
    entry.data = &data;
    bool found = false;
    while (rc == 0 && !found) {
        uint32_t flags = 0;
        rc = readFiltered(*h, slot, entry, flags);
        if (rc != 0 && rc != SQLUH_RC_TS_TRUNCATED) break;
        // Rejected entries move the offset too, so the next call does not read them again. At the
        // end of the file the offset stays, and a later call can find entries added since.
        slot.resumeOffset += entry.size;
        found = passes(slot, data, flags, skipFailed);
        // Cut table spaces matter only for an entry that is delivered; clearing the code lets the
        // loop go on.
        if (rc == SQLUH_RC_TS_TRUNCATED && !found) rc = 0;
    }
    if (rc == SQLO_END_OF_FILE) rc = SQLUH_RC_NO_MORE;
    // Lets the caller come again with more room: an entry of 300 bytes at offset 5000 moved the
    // offset to 5300, and this puts it back to 5000, so the next call reads the same entry.
    if (rc == SQLUH_RC_TS_TRUNCATED && stepBack) slot.resumeOffset -= entry.size;
    if (mode == 0) {
        slot.commandLength = data.commandText.length;
        data.commandText = callers;
        data.commandText.length = 0;
        if (callers.buffer && callers.capacity) callers.buffer[0] = 0;
    }
    // Rejected entries were read into the same data, so without a match it is cleared, or the last
    // of them would look like a result.
    if (!found) sqluhClearEntryData(&data);
    (void)sqluhCloseFile(&h);
    // SQLUH_RC_FILE_CHANGED comes with a valid entry in data; any other nonzero code takes
    // precedence over it.
    return rc == 0 && changed ? SQLUH_RC_FILE_CHANGED : rc;
}

}  // namespace

extern "C" int sqluhOpenScan(const char* alias, const char* timeStamp, const char* object, uint32_t* maxTablespaces,
                             uint16_t* count, uint16_t* handle, uint16_t kind, sqlca* ca) {
    const int rc = openScan(alias, timeStamp, object, maxTablespaces, count, handle, kind, ca);
    if (rc == SQLUH_RC_DB_NOT_FOUND) setCode(ca, rc, alias, "sqluhops");
    else if (rc == SQLUH_RC_BAD_PARAMETER) setCode(ca, rc, "table_name", "sqluhops");
    else if (rc != 0 && ca && ca->sqlcode >= 0) setCode(ca, rc, nullptr, "sqluhops");
    return rc;
}

extern "C" int sqluhScanNext(uint16_t handle, int mode, SQLUH_ENTRY_DATA* data, sqlca* ca, int skipFailed,
                             int stepBack) {
    SQLUH_SCAN_SLOT* slot = slotOf(handle);
    int rc = 0;
    if (!slot) {
        rc = SQLUH_RC_BAD_PARAMETER;
        setCode(ca, rc, "handle", "sqluhgne");
        return rc;
    }
    // Mode 1 hands over the text kept by the last mode 0 read, without opening the file or moving
    // the scan.
    if (mode == 1 && data->commandText.buffer) {
        setText(data->commandText, slot->command ? slot->command : "", slot->command ? slot->commandLength : 0);
        return 0;
    }
    rc = nextEntry(*slot, mode, *data, skipFailed != 0, stepBack != 0);
    if (rc != 0) setCode(ca, rc, nullptr, "sqluhgne");
    return rc;
}

extern "C" int sqluhCloseScan(uint16_t handle, sqlca* ca) {
    SQLUH_SCAN_SLOT* slot = slotOf(handle);
    if (!slot) {
        setCode(ca, SQLUH_RC_BAD_PARAMETER, "handle", "sqluhcls");
        return SQLUH_RC_BAD_PARAMETER;
    }
    // The buffer must go first, as the reset drops the pointer to it. The reset also sets
    // resumeOffset to 0, which frees the handle, so a second close is refused.
    delete[] slot->command;
    *slot = SQLUH_SCAN_SLOT{};
    return 0;
}

// Empties the values but keeps the buffers and their capacities, so the same data can take another
// entry.
extern "C" void sqluhClearEntryData(SQLUH_ENTRY_DATA* d) {
    for (SQLUH_TEXT* t : {&d->objectPart, &d->endTime, &d->firstLog, &d->lastLog, &d->identifier, &d->tableQualifier,
                          &d->tableName, &d->location, &d->comment, &d->commandText}) {
        if (t->buffer && t->capacity) t->buffer[0] = 0;
        t->length = 0;
    }
    // Runs over the whole capacity, not tablespaceCount, so names left by an earlier entry with
    // more table spaces go too.
    for (uint32_t i = 0; d->tablespaces && i < d->tablespaceCapacity; ++i) {
        if (d->tablespaces[i].buffer && d->tablespaces[i].capacity) d->tablespaces[i].buffer[0] = 0;
        d->tablespaces[i].length = 0;
    }
    std::memset(d->lsn, 0, sizeof d->lsn);
    d->eid = {};
    d->tablespaceCount = 0;
    d->operation = d->object = d->operationType = d->status = d->deviceType = ' ';
}
