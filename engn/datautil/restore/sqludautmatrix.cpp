// The chain and the backup matrix of an automatic incremental restore,
// worked out from the recovery history. The history list grows by 512
// records, never past what the history file's size can hold (every entry
// takes at least its fixed lines), so a damaged file is -2161, never an
// allocation it announces.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqlt.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqludautmatrix.h"

namespace {

constexpr uint32_t kFn = SQLUD_FN_CHAIN;
constexpr uint32_t kGrowth = 512;

void logText(uint32_t probe, const char* text, int level) {
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, probe, text, nullptr, 0, level);
}

// True for n of 0, so callers check the length first.
bool isDigits(const char* p, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (p[i] < '0' || p[i] > '9') return false;
    return true;
}

// The buffer may be full and without a closing zero, so its capacity bounds the scan.
std::string textOf(const SQLUH_TEXT& t) { return std::string(t.buffer, strnlen(t.buffer, t.capacity)); }

// Decides which history entries become records. Backups are kept for every session, since each can
// add a location; 'A', 'N' and 'R' entries are kept only for sequence "001", so one operation is
// not applied twice. The object text is a 14-character timestamp followed by that sequence, hence
// the minimum of 17.
bool kept(const SQLUH_ENTRY_DATA& d, const std::string& object) {
    const char s = d.status;
    if (s != 'A' && s != 'I' && s != 'a' && s != 'i') return false;
    // An operation that ended in an error supplies nothing to restore from; warnings, with a
    // positive sqlcode, pass.
    if (d.errorSqlca && d.errorSqlca->sqlcode < 0) return false;
    const bool first = object.size() >= 17 && object.compare(14, 3, "001") == 0;
    return d.operation == 'B' || ((d.operation == 'A' || d.operation == 'N' || d.operation == 'R') && first);
}

int32_t grow(SQLUD_AUT_HISTLIST& list, uint64_t fileSize, SQLU_ERR_REC& err) {
    if (list.count < list.capacity) return 0;
    // The most entries a file of this size could hold, plus one. For a file 10 times
    // SQLUH_ENTRY_FIXED long the bound is 11, so the first array has 11 records, not 512, and a
    // twelfth record is an error.
    const uint64_t bound = fileSize / SQLUH_ENTRY_FIXED + 1;
    if (list.count >= bound) return sqluSetErr(kFn, 30, 30, &err, SQLUH_RC_FILE_UNUSABLE);
    const uint32_t capacity = uint32_t(std::min<uint64_t>(uint64_t(list.capacity) + kGrowth, bound));
    auto* records = new (std::nothrow) SQLUD_AUT_HIST[capacity];
    if (!records) return sqludAutNoMemory(31, err), SQLUD_SQLCODE_MEMORY;
    // This copies the tablespaces pointers, not the names. The new array takes over their
    // ownership, so the old one is deleted without freeing them.
    for (uint32_t i = 0; i < list.count; ++i) records[i] = list.records[i];
    delete[] list.records;
    list.records = records;
    list.capacity = capacity;
    return 0;
}

// One kept entry as a record; `located` is the running count of located
// sessions, `found` says the target was met.
int32_t append(SQLUD_AUT_HISTLIST& list, const SQLUH_ENTRY_DATA& d, uint32_t index, uint32_t flags,
               uint32_t& located, bool& found, SQLU_ERR_REC& err) {
    SQLUD_AUT_HIST& r = list.records[list.count];
    r = SQLUD_AUT_HIST{};
    const std::string object = textOf(d.objectPart);
    r.scanIndex = index;
    std::memcpy(r.timestamp, object.data(), std::min<size_t>(object.size(), 14));
    r.operation = d.operation;
    r.object = d.object;
    r.operationType = d.operationType;
    r.deviceType = d.deviceType;
    // The entry can report more table spaces than were read into it, as with
    // SQLUH_RC_TS_TRUNCATED, so the smaller number is used.
    const uint32_t names = std::min(d.tablespaceCount, d.tablespaceCapacity);
    if (names) {
        r.tablespaces = new (std::nothrow) char[names][19];
        if (!r.tablespaces) return sqludAutNoMemory(32, err), SQLUD_SQLCODE_MEMORY;
        for (uint32_t i = 0; i < names; ++i) {
            std::memset(r.tablespaces[i], 0, 19);
            std::memcpy(r.tablespaces[i], d.tablespaces[i].buffer, strnlen(d.tablespaces[i].buffer, 18));
        }
        r.tablespaceCount = names;
    }
    if (d.operation == 'B') {
        r.firstSession = object.size() >= 17 && object.compare(14, 3, "001") == 0;
        if (r.firstSession) {
            // A first session starts a new image, so the count of located sessions starts again.
            located = 0;
            if (flags & SQLUH_MATCH_SAME_TIME) found = true;
        }
        r.mediaType = sqludAutDeviceToMedia(d.deviceType);
        const std::string location = textOf(d.location);
        std::memcpy(r.location, location.data(), std::min<size_t>(location.size(), sizeof r.location - 1));
        sqludAutStripImagePath(r.location);
        // A single blank stands for no recorded location. Sessions at /a, blank and /c get counts
        // of 1, 1 and 2, so the last session of an image carries the total that sqludAutBuildChain
        // allocates for.
        if (std::strcmp(r.location, " ") != 0) ++located;
        r.locatedSessions = located;
    } else {
        located = 0;
        if (d.operation == 'R') {
            const std::string id = textOf(d.identifier);
            std::memcpy(r.restoredImage, id.data(), std::min<size_t>(id.size(), 14));
        }
    }
    // Counted only once the record is complete; after a failed allocation the record stays outside
    // the list.
    ++list.count;
    return 0;
}

// Sessions of one image share a timestamp and qsort does not keep the order of equal elements, so
// the scan index decides. It is compared rather than subtracted, because an unsigned difference
// would wrap.
int compareRecords(const void* a, const void* b) {
    const auto* x = static_cast<const SQLUD_AUT_HIST*>(a);
    const auto* y = static_cast<const SQLUD_AUT_HIST*>(b);
    if (int c = std::strncmp(x->timestamp, y->timestamp, 14)) return c;
    return x->scanIndex < y->scanIndex ? -1 : x->scanIndex > y->scanIndex ? 1 : 0;
}

// The working row of one table space.
struct Work {
    // The name the table space had at the point in history the backward walk has reached; a rename
    // record changes it.
    char current[SQLUD_TS_NAME] = {};
    // The role of the last image placed: 'X' for none yet, 'I' or 'D' when an older image is still
    // needed, 'F' or '*' when the table space is complete.
    char state = 'X';
    // False while the walk is looking for the one image named in required, after a restore record
    // was met.
    bool takeNext = true;
    bool placed = false;
    char required[15] = {};
};

// Matches on the name as of the current point of the walk. The index found is also the matrix
// column, which stays the same through renames.
int find(const std::vector<Work>& work, const char* name) {
    for (size_t i = 0; i < work.size(); ++i)
        if (std::strncmp(work[i].current, name, 18) == 0) return int(i);
    return -1;
}

// Any type not listed counts as a full image, so it ends the search for a table space that is in
// state 'X' or 'D'.
char roleOf(char operationType) {
    if (operationType == 'I' || operationType == 'O') return 'I';
    if (operationType == 'D' || operationType == 'E') return 'D';
    return 'F';
}

// A null b selects the format with one argument. Token "3" sets this error apart from the others
// with the same code: "1" for a target not in the history, "2" for no table spaces.
int32_t missing(SQLU_ERR_REC& err, const char* format, const char* a, const char* b, int level) {
    char text[200];
    if (b) std::snprintf(text, sizeof text, format, a, b);
    else std::snprintf(text, sizeof text, format, a);
    (void)sqluSetErrName(kFn, 40, 40, &err, SQLUD_SQLCODE_CHAIN, "3");
    logText(40, text, level);
    return SQLUD_SQLCODE_CHAIN;
}

// A first-session backup record placed into row r.
int32_t placeBackup(const SQLUD_AUT_HIST& rec, uint32_t r, char* matrix, uint32_t count, std::vector<Work>& work,
                    SQLU_ERR_REC& err) {
    for (uint32_t n = 0; n < rec.tablespaceCount; ++n) {
        const int j = find(work, rec.tablespaces[n]);
        if (j < 0) continue;
        Work& w = work[size_t(j)];
        if (w.state == 'F' || w.state == '*') continue;
        if (!w.takeNext) {
            // The walk goes back in time. A backup newer than the required one is passed over, an
            // equal one is taken, and an older one proves that the required image is not in the
            // history.
            const int c = std::strncmp(w.required, rec.timestamp, 14);
            if (c > 0)
                return missing(err, "Missing required backup image with timestamp %s\nfor tablespace %s.\n", w.required,
                               w.current, SQLT_LEVEL_SEVERE);
            if (c < 0) continue;
            w.takeNext = true;
        }
        char& cell = matrix[size_t(r) * count + size_t(j)];
        // From 'X' or 'D' the next older image is taken whatever its type. For a history of F, I,
        // D, D the walk from the newest places D, D, I, F, and every row is used.
        if (w.state == 'X' || w.state == 'D') {
            w.state = cell = roleOf(rec.operationType);
            w.placed = true;
        } else if (w.state == 'I' && (rec.operationType == 'F' || rec.operationType == 'N')) {
            w.state = cell = 'F';
            w.placed = true;
        }
    }
    return 0;
}

}  // namespace

// Media types pass through as they are and the local device types become 'L'. A blank marks an
// unknown device, which sqludAutBuildChain turns into a media error if the image is used.
char sqludAutDeviceToMedia(char d) {
    switch (d) {
    case 'A': case 'O': case 'X': return d;
    case ' ': case 'D': case 'F': case 'K': case 'L': case 'N': case 'P': case 'T': return 'L';
    default: return ' ';
    }
}

// Cuts the generated directories off an image location so that the backup's target path remains.
// /bk/SAMPLE.0/inst/NODE0000/CATN0000/ followed by eight digits becomes /bk/. A location that does
// not match the whole pattern is left unchanged.
void sqludAutStripImagePath(char* location) {
    const size_t length = strnlen(location, 256);
    if (length == 0 || length > 255) return;
    std::string s(location, length);
    if (s.back() == '/' || s.back() == '\\') s.pop_back();
    size_t cut = s.size();
    std::vector<std::string> parts;
    // Takes five components from the right, inserting each at the front, so parts[0] ends as the
    // alias and parts[4] as the eight digits. With fewer separators the path cannot match.
    for (int i = 0; i < 5; ++i) {
        const size_t at = s.find_last_of("/\\", cut ? cut - 1 : 0);
        if (at == std::string::npos || cut == 0) return;
        parts.insert(parts.begin(), s.substr(at + 1, cut - at - 1));
        cut = at;
    }
    const std::string& alias = parts[0];
    const bool aliasOk = !alias.empty() && alias.size() <= 10 && std::isalpha(uint8_t(alias[0])) &&
                         alias.size() >= 3 && alias[alias.size() - 2] == '.' &&
                         (alias.back() == '0' || alias.back() == '3');
    const auto numbered = [](const std::string& p, const char* prefix) {
        return p.size() == 8 && p.compare(0, 4, prefix) == 0 && isDigits(p.data() + 4, 4);
    };
    if (!aliasOk || parts[1].empty() || parts[1].size() > 8 || !numbered(parts[2], "NODE") ||
        !numbered(parts[3], "CATN") || parts[4].size() != 8 || !isDigits(parts[4].data(), 8))
        return;
    // Writes the zero after the separator, so a path directly below the root still leaves "/".
    location[cut + 1] = 0;
}

// Keeps the first of each path and closes the gaps in place: /a, /b, /a becomes /a, /b and the
// result is 2. Since kept is at most i, a move cannot overwrite an entry not yet examined.
uint32_t sqludAutDedupPaths(uint8_t* entries, uint32_t count) {
    uint32_t kept = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const char* path = reinterpret_cast<const char*>(entries + size_t(i) * SQLUD_LOCAL_ENTRY + 4);
        bool seen = false;
        for (uint32_t k = 0; k < kept && !seen; ++k)
            seen = std::strncmp(reinterpret_cast<const char*>(entries + size_t(k) * SQLUD_LOCAL_ENTRY + 4), path,
                                216) == 0;
        if (seen) continue;
        if (kept != i)
            std::memmove(entries + size_t(kept) * SQLUD_LOCAL_ENTRY, entries + size_t(i) * SQLUD_LOCAL_ENTRY,
                         SQLUD_LOCAL_ENTRY);
        ++kept;
    }
    return kept;
}

// Reads the whole history into the list, sorts it by time and sets list.target. An image missing
// from the history is an error. On failure the records gathered so far stay in the list for
// sqludAutFreeHistory.
int32_t sqludAutScanHistory(const char* dbPath, const char* target, SQLUD_AUT_HISTLIST& list, SQLU_ERR_REC& err) {
    SQLUH_HANDLE* h = nullptr;
    int rc = sqluhOpenFile(&h, dbPath, 4);
    if (rc != 0 && rc != SQLUH_RC_NEW_FILE) return sqluSetErrZrc(kFn, 50, 50, &err, rc), rc;
    uint64_t fileSize = 0;
    (void)sqluhGetFileSize(dbPath, &fileSize);
    SQLUH_ENTRY_DATA* data = nullptr;
    rc = sqluhAllocEntryData(&data, nullptr, h->header.maxTablespaces, 0, 0);
    if (rc == 0) rc = sqluhRewind(h->file);
    bool found = false;
    uint32_t located = 0;
    for (uint32_t index = 0; rc == 0; ++index) {
        SQLUH_ENTRY entry{};
        entry.data = data;
        uint32_t flags = 0;
        const int read = sqluhReadEntry(h->file, &entry, &h->read, target, nullptr, nullptr, nullptr, &flags);
        if (read == SQLO_END_OF_FILE) break;
        // A truncated table space list is accepted; append takes the names that fit.
        if (read != 0 && read != SQLUH_RC_TS_TRUNCATED) {
            logText(51, "Error reading entry from database history.\n", SQLT_LEVEL_SEVERE);
            rc = read;
            break;
        }
        if (!kept(*data, textOf(data->objectPart))) continue;
        if ((rc = grow(list, fileSize, err)) != 0) break;
        rc = append(list, *data, index, flags, located, found, err);
    }
    if (rc == 0 && !found) {
        (void)sqluSetErrName(kFn, 52, 52, &err, SQLUD_SQLCODE_CHAIN, "1");
        logText(52, "Could not find the specified image in the database history.\n", SQLT_LEVEL_SEVERE);
        rc = SQLUD_SQLCODE_CHAIN;
    }
    if (rc == 0) {
        // The list is not empty here: found is set only while a record is being appended.
        std::qsort(list.records, list.count, sizeof(SQLUD_AUT_HIST), compareRecords);
        for (uint32_t i = 0; i < list.count; ++i)
            if (std::strncmp(list.records[i].timestamp, target, 14) == 0) {
                // The first match in sorted order, so for a backup with several sessions it is the
                // one scanned first.
                list.target = i;
                break;
            }
    } else if (err.ca.sqlcode == 0) {
        (void)sqluSetErrZrc(kFn, 53, 53, &err, rc);
    }
    sqluhFreeEntryData(&data);
    if (int closed = sqluhCloseFile(&h); closed && rc == 0) rc = closed;
    return rc;
}

// Each image counts once, by its first session, up to and including the target. This has to agree
// with the test in sqludAutBuildMatrix, which steps through one row per such record.
uint32_t sqludAutChainLength(const SQLUD_AUT_HISTLIST& list) {
    uint32_t n = 0;
    for (uint32_t i = 0; i <= list.target && i < list.count; ++i)
        if (list.records[i].operation == 'B' && list.records[i].firstSession) ++n;
    return n;
}

// Turns the history into one slot per image, oldest first. The last slot is the target and takes
// the media given with the request; the earlier ones get theirs from the locations in the history.
int32_t sqludAutBuildChain(SQLUD_AUT_CHAIN& chain, uint32_t tablespaces, const SQLUD_AUT_HISTLIST& list,
                           SQLU_ERR_REC& err) {
    const uint32_t n = chain.length;
    chain.slots = new (std::nothrow) SQLUD_AUT_SLOT[n ? n : 1];
    if (!chain.slots) return chain.length = 0, sqludAutNoMemory(60, err), SQLUD_SQLCODE_MEMORY;
    for (uint32_t i = 0; i < n; ++i) {
        auto* l = new (std::nothrow) sqlu_tablespace_bkrst_list{};
        // Each list has room for all table spaces, the most that sqludAutFillImageLists can write
        // to one slot.
        if (l) l->tablespace = new (std::nothrow) sqlu_tablespace_entry[tablespaces ? tablespaces : 1]();
        if (!l || !l->tablespace) return delete l, sqludAutNoMemory(61, err), SQLUD_SQLCODE_MEMORY;
        chain.slots[i].list = l;
    }
    if (n == 0) return 0;
    const SQLUD_AUT_HIST& t = list.records[list.target];
    SQLUD_AUT_SLOT& last = chain.slots[n - 1];
    if (chain.mediaType != 'L' && chain.mediaType != 'A' && chain.mediaType != 'O' && chain.mediaType != 'X') {
        sqludAutUnknownMedia(chain.mediaType, "in database history", t.timestamp, err);
        return SQLUD_SQLCODE_MEDIA;
    }
    last.mediaType = chain.mediaType;
    last.mediaCount = chain.mediaCount;
    last.media = chain.media;
    std::memcpy(last.timestamp, t.timestamp, 14);
    last.imageTablespaces = t.tablespaceCount;
    int64_t slot = int64_t(n) - 2;
    bool newImage = true;
    int64_t at = 0;
    // Goes backward from the record before the target, so the last session of an image comes first
    // and its first session closes the slot. For sessions at /a, /b, /c the count is 3, and
    // entries 2, 1 and 0 are filled in that order.
    for (int64_t i = int64_t(list.target) - 1; i >= 0 && slot >= 0; --i) {
        const SQLUD_AUT_HIST& r = list.records[i];
        if (r.operation != 'B') continue;
        SQLUD_AUT_SLOT& s = chain.slots[slot];
        if (newImage) {
            const uint32_t located = r.locatedSessions;
            s.mediaType = located ? r.mediaType : ' ';
            const uint32_t size = s.mediaType == 'L' ? SQLUD_LOCAL_ENTRY : SQLUD_VENDOR_ENTRY;
            if (located && (s.mediaType == 'L' || s.mediaType == 'A' || s.mediaType == 'O' || s.mediaType == 'X')) {
                s.media = new (std::nothrow) uint8_t[size_t(located) * size]();
                if (!s.media) return sqludAutNoMemory(62, err), SQLUD_SQLCODE_MEMORY;
            }
            s.mediaCount = located;
            at = located ? int64_t(located) - 1 : 0;
            newImage = false;
        }
        if (std::strcmp(r.location, " ") == 0) {
            // A session without a location is an error only if the whole image has none; otherwise
            // it is passed over and uses up no entry.
            if (s.mediaType == ' ') {
                sqludAutUnknownMedia(r.deviceType, "in database history", r.timestamp, err);
                return SQLUD_SQLCODE_MEDIA;
            }
        } else if (s.mediaType == 'L' || s.mediaType == 'O' || s.mediaType == 'A' || s.mediaType == 'X') {
            if (s.media && at >= 0 && at < int64_t(s.mediaCount)) {
                const size_t size = s.mediaType == 'L' ? SQLUD_LOCAL_ENTRY : SQLUD_VENDOR_ENTRY;
                char* into = reinterpret_cast<char*>(s.media + size_t(at) * size + 4);
                // For 'A' and 'X' nothing is copied and the entry stays zero. For 'L' and 'O' the
                // limit leaves the zeroed byte after the text as its end.
                const size_t room = s.mediaType == 'L' ? 215 : s.mediaType == 'O' ? 255 : 0;
                std::memcpy(into, r.location, std::min(std::strlen(r.location), room));
            }
            --at;
        } else {
            sqludAutUnknownMedia(r.deviceType, "in database history", r.timestamp, err);
            return SQLUD_SQLCODE_MEDIA;
        }
        // The first session is the last one met, so all paths are in place before duplicates are
        // removed and the slot is finished.
        if (r.firstSession) {
            if ((r.deviceType == 'T' || r.deviceType == 'F' || r.deviceType == 'K') && s.mediaType == 'L' && s.media)
                s.mediaCount = sqludAutDedupPaths(s.media, s.mediaCount);
            std::memcpy(s.timestamp, r.timestamp, 14);
            s.imageTablespaces = r.tablespaceCount;
            --slot;
            newImage = true;
        }
    }
    return 0;
}

// Walks from the target back in time and marks, for each table space, the images it needs. Rows
// are images, oldest first, and columns are table spaces; the work rows carry what is still being
// looked for.
int32_t sqludAutBuildMatrix(char* matrix, const SQLUD_AUT_CHAIN& chain, uint32_t count, const SQLUD_AUT_TBSP* tbsp,
                            const SQLUD_AUT_HISTLIST& list, uint32_t restoreType, SQLU_ERR_REC& err) {
    std::vector<Work> work(count);
    for (uint32_t i = 0; i < count; ++i) std::memcpy(work[i].current, tbsp[i].name, SQLUD_TS_NAME - 1);
    const bool special = restoreType == 0 && list.count && list.records[list.target].object == 'P';
    uint32_t r = chain.length;
    for (int64_t i = list.target; i >= 0 && list.count; --i) {
        const SQLUD_AUT_HIST& rec = list.records[i];
        if (rec.operation == 'B' && rec.firstSession) {
            if (r == 0) break;
            --r;
            if (int32_t code = placeBackup(rec, r, matrix, count, work, err)) return code;
        } else if (rec.operation == 'R') {
            for (uint32_t n = 0; n < rec.tablespaceCount; ++n) {
                const int j = find(work, rec.tablespaces[n]);
                if (j < 0 || !work[size_t(j)].takeNext) continue;
                // After a restore, the contents come from the restored image, so backups between
                // the two do not count. With backups 1 and 2, a restore of 1 and then backup 3,
                // the walk takes 3, skips 2 and takes 1. A further restore record met while
                // waiting is ignored.
                work[size_t(j)].takeNext = false;
                std::memcpy(work[size_t(j)].required, rec.restoredImage, 15);
            }
        } else if (rec.operation == 'A') {
            for (uint32_t n = 0; n < rec.tablespaceCount; ++n) {
                const int j = find(work, rec.tablespaces[n]);
                if (j >= 0 && work[size_t(j)].state != 'F') {
                    work[size_t(j)].state = '*';
                    break;
                }
            }
        } else if (rec.operation == 'N' && rec.tablespaceCount >= 2) {
            // Name 1 is the one after the rename and name 0 the one before it. Going backward, the
            // work row takes the older name so that older records still match.
            const int j = find(work, rec.tablespaces[1]);
            if (j >= 0) {
                std::memset(work[size_t(j)].current, 0, sizeof work[size_t(j)].current);
                std::memcpy(work[size_t(j)].current, rec.tablespaces[0], 18);
            }
        }
    }
    // '*' is a table space that needs no earlier image: complete as 'F' is.
    for (uint32_t i = 0; i < count; ++i) {
        const Work& w = work[i];
        if (w.state == 'F' || w.state == '*') continue;
        // Excused here is a table space that no image was placed for and that has no full backup
        // id; one with a placed but unfinished chain is still an error.
        if (special && !w.placed && tbsp[i].fullBackupId == 0) continue;
        return missing(err, "During verification, missing required backup image was noticed\nfor tablespace %s.\n",
                       tbsp[i].name, nullptr, SQLT_LEVEL_WARNING);
    }
    return 0;
}

void sqludAutFillImageLists(const char* matrix, SQLUD_AUT_CHAIN& chain, uint32_t count, const SQLUD_AUT_TBSP* tbsp) {
    for (uint32_t r = 0; r < chain.length; ++r) {
        SQLUD_AUT_SLOT& s = chain.slots[r];
        uint32_t n = 0;
        for (uint32_t t = 0; t < count; ++t) {
            if (matrix[size_t(r) * count + t] == 'X') continue;
            sqlu_tablespace_entry& e = s.list->tablespace[n++];
            std::memset(&e, 0, sizeof e);
            std::memcpy(e.tablespace_entry, tbsp[t].name, strnlen(tbsp[t].name, 18));
        }
        s.toRestore = s.list->num_entry = n;
    }
}

// The name arrays belong to the records and are freed first. The reset list can be filled or freed
// again.
void sqludAutFreeHistory(SQLUD_AUT_HISTLIST& list) {
    for (uint32_t i = 0; i < list.count; ++i) delete[] list.records[i].tablespaces;
    delete[] list.records;
    list = SQLUD_AUT_HISTLIST{};
}
