/*
 * Takes the first byte modulo 8 and hands the rest of the input either to a history route-in or to
 * the restore's history scan. Both paths report into one result, whose failure text stays empty
 * while the properties hold. The route-in path compares the requester's outputs before and after
 * the call. The scan path writes a history file into a folder that the process makes once and
 * reuses for later inputs, then builds a chain and a matrix from what the scan kept.
 */
#include "historyrequestscheck.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "sqle.h"
#include "sqludautmatrix.h"
#include "sqluhist.h"
#include "sqluhops.h"

namespace {

using RouteIn = uint32_t (*)(sqle_kvtra*);
// Indexed by the input's mode, so the order is part of the corpus format: moving an entry changes
// what the saved inputs test. kScanMode is the first index past these seven.
constexpr RouteIn kRouteIns[] = {sqluhops_route_in, sqluhgne_route_in, sqluhGetEntry_RouteIn, sqluhcls_route_in,
                                 sqluhprn_route_in, sqlukvtprn_route_in, sqluhupd_route_in};
constexpr uint8_t kScanMode = 7;
constexpr const char* kNames[] = {"SYSCATSPACE", "TEMPSPACE1", "USERSPACE1", "SMS1", "DMS1", "TS6", "TS7", "TS8"};

void routeIn(HistoryRequestsCheck& r, uint8_t which, const std::uint8_t* data, std::size_t size) {
    sqle_kvtra* request = nullptr;
    // The size is tested before the cast, which would otherwise cut it to 32 bits and pass a wrong
    // length.
    if (size > UINT32_MAX || kvtRequestFromFrame(data, uint32_t(size), &request) != 0) return;
    r.accepted = true;
    // Triplet 0 gets no copy because it holds the reply sqlca. Absent or empty triplets keep an
    // empty copy, which the comparison after the call passes over.
    std::vector<std::vector<uint8_t>> before(request->count);
    for (uint16_t k = 1; k < request->count; ++k)
        if (request->triplet[k].data && request->triplet[k].length)
            before[k].assign(static_cast<uint8_t*>(request->triplet[k].data),
                             static_cast<uint8_t*>(request->triplet[k].data) + request->triplet[k].length);
    const uint32_t reply = kRouteIns[which](request);
    const auto* ca = static_cast<const sqlca*>(request->triplet[0].data);
    r.sqlcode = ca->sqlcode;
    if (reply != (ca->sqlcode != 0 ? 64u : 0u)) r.failure = "the reply flags do not follow the sqlcode";
    // A refusal of the route-in's own writes nothing back.
    if (ca->sqlcode == -2032 && std::memcmp(ca->sqlerrp, "sqluhops", 8) == 0)
        for (uint16_t k = 1; k < request->count && r.failure.empty(); ++k)
            if (!before[k].empty() && std::memcmp(request->triplet[k].data, before[k].data(), before[k].size()) != 0)
                r.failure = "a refused request wrote an output";
    // Freed last: both ca and the comparison read memory that the request's triplets point to.
    kvtRequestFree(request);
}

// The process's own folder for the history file, removed at its exit.
struct Folder {
    std::string path;
    Folder() {
        char pattern[] = "/tmp/fuzzhistoryrequests.XXXXXX";
        if (const char* made = mkdtemp(pattern)) path = std::string(made) + "/";
    }
    ~Folder() {
        if (path.empty()) return;
        for (const char* name : {SQLUH_FILE_NAME, SQLUH_COPY_NAME, SQLUH_FILE_QUARANTINE, SQLUH_COPY_QUARANTINE,
                                 "kvtrhist.asc.lck"})
            unlink((path + name).c_str());
        // rmdir takes only an empty folder, so a new file name used there must join the list
        // above.
        rmdir(path.c_str());
    }
};

const std::string& folder() {
    static const Folder f;
    return f.path;
}

void writeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
    if (FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) (void)std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

void scan(HistoryRequestsCheck& r, const std::uint8_t* data, std::size_t size) {
    if (size < 15 || folder().empty()) return;
    char target[15] = {};
    std::memcpy(target, data, 14);
    // A byte of 10 gives 1 + 10 % 8 = 3 table spaces. The result stays within 1 to 8, the size of
    // kNames and of spaces.
    const uint32_t count = 1 + data[14] % 8;
    const std::string& dir = folder();
    // The folder outlives the input, so files left by an earlier one go first; otherwise a result
    // could depend on the order of the inputs.
    for (const char* name : {SQLUH_COPY_NAME, SQLUH_FILE_QUARANTINE, SQLUH_COPY_QUARANTINE}) unlink((dir + name).c_str());
    writeFile(dir + SQLUH_FILE_NAME, data + 15, size - 15);
    SQLU_ERR_REC err{};
    SQLUD_AUT_HISTLIST list;
    r.sqlcode = sqludAutScanHistory(dir.c_str(), target, list, err);
    if (list.count > (size - 15) / SQLUH_ENTRY_FIXED + 1) r.failure = "the history list outgrew its file";
    if (r.sqlcode == 0 && r.failure.empty()) {
        r.accepted = true;
        SQLUD_AUT_TBSP spaces[8];
        for (uint32_t i = 0; i < count; ++i) {
            std::snprintf(spaces[i].name, sizeof spaces[i].name, "%s", kNames[i]);
            spaces[i].fullBackupId = i % 2;
            spaces[i].poolId = uint16_t(i);
        }
        uint8_t local[SQLUD_LOCAL_ENTRY] = {};
        SQLUD_AUT_CHAIN chain;
        chain.mediaType = 'L';
        chain.mediaCount = 1;
        chain.media = local;
        chain.length = sqludAutChainLength(list);
        // One cell for each slot and table space, and one spare byte that keeps the vector from
        // being empty: 3 slots and 2 table spaces give 7 bytes, of which 6 are checked.
        std::vector<char> matrix(size_t(chain.length) * count + 1, 'X');
        int32_t code = sqludAutBuildChain(chain, count, list, err);
        if (code == 0) code = sqludAutBuildMatrix(matrix.data(), chain, count, spaces, list, 0, err);
        // Runs even when a builder refused. strchr also finds the zero that ends its string, so a
        // zero cell needs the second test.
        for (size_t i = 0; i + 1 < matrix.size(); ++i)
            if (std::strchr("XFID", matrix[i]) == nullptr || matrix[i] == 0) r.failure = "a matrix cell outside X, F, I, D";
        if (code == 0) sqludAutFillImageLists(matrix.data(), chain, count, spaces);
        for (uint32_t s = 0; code == 0 && s < chain.length; ++s)
            if (chain.slots[s].toRestore > count) r.failure = "a slot restores more table spaces than there are";
        sqludAutFreeChain(chain);
    }
    sqludAutFreeHistory(list);
}

}  // namespace

HistoryRequestsCheck checkHistoryRequestsInput(const std::uint8_t* data, std::size_t size) {
    HistoryRequestsCheck r;
    if (size < 1) return r;
    const uint8_t mode = data[0] % 8;
    if (mode == kScanMode) scan(r, data + 1, size - 1);
    else routeIn(r, mode, data + 1, size - 1);
    return r;
}
