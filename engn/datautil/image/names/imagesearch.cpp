// The restore's search of a target path for the files of one image. Each
// folder is listed whole and every name is matched literally against its
// level's rules: names from outside never become a pattern.
#include <cstdio>
#include <cstring>
#include <string>

#include "imagenames.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqlofolder.h"

namespace {

constexpr uint32_t kBatch = 10;
constexpr uint32_t kMask = SQLO_FIND_READONLY | SQLO_FIND_HIDDEN | SQLO_FIND_SYSTEM | SQLO_FIND_FOLDERS;  // 23
constexpr int32_t kUnmarked = 0x30303030;

bool allDigits(const char* s, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (s[i] < '0' || s[i] > '9') return false;
    return true;
}

bool startsWith(const std::string& s, const std::string& prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// The image kind of a load's copy, the type its folder names.
constexpr long kLoadCopyKind = 4;

// Level 0: "<alias>.<type>" whose part after the last dot reads 0 or 3 (a
// load copy's restore: the load copy's kind).
bool aliasFolder(const sqlumciblkh& b, const std::string& name) {
    const std::string prefix = std::string(b.alias) + ".";
    if (!startsWith(name, prefix)) return false;
    const std::string type = name.substr(name.rfind('.') + 1);
    if (type.empty() || !allDigits(type.data(), type.size())) return false;
    const long value = std::strtol(type.c_str(), nullptr, 10);
    if (b.action == SQLU_ACTION_LOAD_COPY_RESTORE) return value == kLoadCopyKind;
    return value == 0 || value == 3;
}

bool dateFolder(const sqlumciblkh& b, const std::string& name) {
    const std::string stamp(b.searchTimestamp, strnlen(b.searchTimestamp, 8));
    return name.size() == 8 && allDigits(name.data(), 8) && startsWith(name, stamp);
}

// Level 5: "hhmmss.nnn" of the stamp's time, nnn from 1 to 999.
bool imageFile(const sqlumciblkh& b, const std::string& name, int* sequence) {
    const size_t stampLength = strnlen(b.searchTimestamp, 14);
    const std::string time = stampLength > 8 ? std::string(b.searchTimestamp + 8, stampLength - 8) : "";
    if (name.size() != 10 || !allDigits(name.data(), 6) || name[6] != '.' || !allDigits(name.data() + 7, 3) ||
        !startsWith(name, time))
        return false;
    *sequence = std::atoi(name.c_str() + 7);
    return *sequence >= 1 && *sequence <= 999;
}

bool wanted(const sqlumciblkh& b, int32_t level, const SQLO_FIND_ENTRY& e) {
    const std::string name = e.name;
    const bool folder = e.attributes & SQLO_ATTR_FOLDER;
    if (level == 5 || !folder) return false;
    char expected[16];
    switch (level) {
    case 0: return aliasFolder(b, name);
    case 1: return true;
    case 2: return std::snprintf(expected, sizeof expected, "NODE%04d", b.node), name == expected;
    case 3: return std::snprintf(expected, sizeof expected, "CATN%04d", b.catalogNode), name == expected;
    case 4: return dateFolder(b, name);
    default: return false;
    }
}

// The end codes of a listing are 0; the others are the search's codes.
int32_t listingCode(sqlumciblkh* b, int rc) {
    if (rc == 0 || rc == SQLO_NOT_FOUND || rc == SQLO_END_OF_FILE || rc == SQLO_NO_MORE_FILES) return 0;
    if (rc == SQLO_ACCESS_DENIED) return SQLU_IMAGE_ACCESS_DENIED;
    if (rc == SQLO_PATH_NOT_FOUND) return SQLU_IMAGE_PATH_NOT_VALID;
    b->savedSystemCode = rc;
    return SQLU_IMAGE_LISTING_FAILED;
}

int32_t takeImage(sqlumciblkh* b, const std::string& base, const std::string& name, int sequence, int32_t* found) {
    const std::string prefix = base + name.substr(0, 6);
    if (*found == 0) {
        if (prefix.size() >= sizeof b->foundPrefix) return SQLU_IMAGE_PATH_NOT_VALID;
        std::memcpy(b->foundPrefix, prefix.c_str(), prefix.size() + 1);
    } else if (prefix != b->foundPrefix || b->sequenceSlots[sequence] != kUnmarked) {
        return SQLU_IMAGE_AMBIGUOUS;
    }
    b->sequenceSlots[sequence] = sequence;
    ++*found;
    return 0;
}

// One entry of a level: the level below it, or an image file.
int32_t takeEntry(sqlumciblkh* b, const std::string& base, int32_t level, const SQLO_FIND_ENTRY& e, int32_t* found) {
    const std::string name = e.name;
    if (name == "." || name == "..") return 0;
    int sequence = 0;
    if (level == 5) {
        if (e.attributes & SQLO_ATTR_FOLDER || !imageFile(*b, name, &sequence)) return 0;
        return takeImage(b, base, name, sequence, found);
    }
    if (!wanted(*b, level, e)) return 0;
    // An instance folder named like "x.0" holds its dates directly; the
    // level is chosen for each entry, so the entries after it are searched
    // from the node level again.
    const bool datesBelow = level == 1 && name.size() >= 2 && name.compare(name.size() - 2, 2, ".0") == 0;
    return sqluSearchBackupDir(b, (base + name).c_str(), datesBelow ? 4 : level + 1, found);
}

}  // namespace

int32_t sqluSearchBackupDir(sqlumciblkh* b, const char* path, int32_t level, int32_t* found) {
    if (level < 0 || level > 5) return SQLU_IMAGE_PATH_NOT_VALID;
    std::string base = path;
    if (base.empty() || (base.back() != '/' && base.back() != '\\')) base += '/';
    SQLO_FIND_ENTRY entries[kBatch];
    uint32_t count = kBatch;
    SQLO_FIND_HANDLE handle = nullptr;
    int rc = sqlofindf2((base + "*").c_str(), kMask, &handle, entries, &count);
    int32_t result = 0;
    while (rc == 0 && result == 0) {
        for (uint32_t i = 0; i < count && result == 0; ++i) result = takeEntry(b, base, level, entries[i], found);
        if (result != 0 || count < kBatch) break;
        count = kBatch;
        rc = sqlofindn2(handle, entries, &count);
    }
    if (handle) sqlofindclose(handle);
    return result != 0 ? result : listingCode(b, rc);
}

extern "C" KVT_EXPORT int32_t sqluMatchBackupFile1(sqlumciblkh* b) {
    const size_t stamp = strnlen(b->searchTimestamp, sizeof b->searchTimestamp);
    if (stamp > 14 || !allDigits(b->searchTimestamp, stamp)) return SQLU_IMAGE_NOT_FOUND;
    for (int32_t& slot : b->sequenceSlots) slot = kUnmarked;
    int32_t found = 0;
    const int32_t rc = sqluSearchBackupDir(b, b->targetPath, 0, &found);
    if (rc != 0) return rc;
    if (found == 0) return SQLU_IMAGE_NOT_FOUND;
    if (b->deviceType == 'D') b->sessionCount = found;
    uint32_t next = 0;
    for (uint32_t i = 1; i < SQLUM_SEQUENCE_SLOTS; ++i)
        if (b->sequenceSlots[i] == int32_t(i)) b->sequenceSlots[next++] = int32_t(i);
    for (uint32_t i = next; i < SQLUM_SEQUENCE_SLOTS; ++i) b->sequenceSlots[i] = -1;
    return 0;
}
