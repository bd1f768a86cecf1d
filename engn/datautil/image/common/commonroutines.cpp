// The routines that backup and restore share.
#include "commonroutines.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "imageformat.h"
#include "sqlca.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqloinst.h"

int sqludSplitPath(const char* path, char* directory, char* fileName) {
    char drive[SQLO_DRIVE_SIZE] = {}, folder[SQLO_FOLDER_SIZE] = {}, name[SQLO_NAME_SIZE + 1] = {};
    const int rc = sqloppth(path, drive, folder, name);
    if (rc != 0) return rc;
    // Reached only after a successful parse, so a failure leaves both of the caller's buffers
    // untouched.
    if (directory) {
        std::strcpy(directory, drive);
        std::strcat(directory, folder);
    }
    if (fileName) std::strcpy(fileName, name);
    return 0;
}

int32_t sqludGetSysDbEntry(const char* path, uint16_t* handle, const char* dbName, struct sqledinfo** entry) {
    sqlca ca{};
    uint16_t count = 0;
    // If the open fails, there is no close and *entry stays as it was. The sqlcode takes
    // precedence over the return code.
    if (int rc = sqledosd(path, handle, &count, &ca); rc != 0 || ca.sqlcode != 0) return ca.sqlcode ? ca.sqlcode : rc;
    struct sqledinfo* found = nullptr;
    int32_t code = 0;
    // A fetch that yields no entry but leaves sqlcode at 0 is answered as -1, so 0 always means
    // that *entry was filled.
    if (sqledgde(*handle, dbName, &found, &ca) != 0 || ca.sqlcode != 0 || !found)
        code = ca.sqlcode ? ca.sqlcode : -1;
    else
        std::memcpy(*entry, found, sizeof(struct sqledinfo));
    // The close has its own sqlca and its result is dropped, so it cannot change the answer of the
    // fetch.
    sqlca closing{};
    (void)sqledcls(*handle, &closing);  // closed on every path after the open
    return code;
}

void sqludLocalDirectoryPath(const sqledinfo& entry, char* path, size_t size) {
    // The field may fill its array without a terminator, so the scan is bounded by its size and
    // ends at the first null or blank: "/data" followed by blanks gives n = 5.
    size_t n = 0;
    while (n < sizeof entry.drive && entry.drive[n] && entry.drive[n] != ' ') ++n;
    if (n) {
        std::snprintf(path, size, "%.*s", int(n), entry.drive);
        return;
    }
    char instance[SQLO_PATH_SIZE] = {};
    path[0] = '\0';
    if (sqloInstancePath(SQLO_THIS_INSTANCE, instance) != 0) return;
    // The last component is cut off: "/home/inst/sqllib" becomes "/home/inst". A path whose only
    // slash is the leading one stays whole, as cutting there would leave nothing.
    char* slash = std::strrchr(instance, '/');
    if (slash && slash != instance) *slash = '\0';
    std::snprintf(path, size, "%s", instance);
}

int32_t sqludToUpper(char* text) {
    uint32_t codepage = 0;
    if (sqlogetcpcc(nullptr, &codepage) != 0) return SQLUD_UPPER_FAILED;
    // The conversion works on a copy that includes the terminator, and the text is overwritten
    // only after success.
    std::vector<char> work(text, text + std::strlen(text) + 1);
    if (sqlnlstoup(work.size() - 1, codepage, work.data()) != 0) return SQLUD_UPPER_FAILED;
    std::memcpy(text, work.data(), work.size());
    return 0;
}

void sqludConvertPoolList(SQLU_POOL_LIST_ENTRY* destination, const uint8_t* source, uint16_t levelWord,
                          uint32_t count) {
    const kvtImageLevel* level = kvtImageLevelOf(levelWord);
    // The source advances by the image's entry size, not the structure's: with 72-byte entries,
    // entry 2 is read at byte 144. An entry that cannot be read keeps its zeroed fields and still
    // gets its latch and state bytes.
    const size_t size = level ? level->poolEntrySize : KVT_IMG_POOL_ENTRY;
    for (uint32_t i = 0; i < count; ++i, source += size) {
        sqluPoolEntryFields f;
        SQLU_POOL_LIST_ENTRY& d = destination[i];
        d = SQLU_POOL_LIST_ENTRY{};
        if (sqluGetPoolEntry(source, size, levelWord, f) == 0) {
            std::memcpy(d.name, f.name, sizeof d.name);
            d.poolId = int16_t(f.poolId);
            d.value1 = f.classBits;
            d.value2 = f.defFlags;
            d.value3 = f.lsnHigh;
            d.value4 = int16_t(f.lsnLow);
            d.value5 = f.pages;
            d.value6 = f.value6;
        }
        d.latch = SQLO_LATCH{};
        d.state1 = d.state2 = 0;
        d.state3 = 1;
    }
}
