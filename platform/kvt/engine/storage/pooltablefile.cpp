// The pool table and the buffer pool file as blocks, for a backup image
// that must carry them unchanged and a restore that puts them back.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "bufferpoolfile.h"
#include "database.h"
#include "instlayout.h"
#include "kvtexport.h"
#include "kvtfault.h"
#include "safewriter.h"
#include "storagelog.h"

struct SQLB_PTF_HANDLE {
    SQLO_FHANDLE file = -1;
    uint64_t size = 0;
};

struct SQLB_BPF_HANDLE {
    bool write = false;
    std::string path;
    std::string bytes;  // read: the file as it stood at the open; write: what the pieces made
};

namespace kvt::storage {

namespace {

constexpr uint32_t kBufferPoolFileLimit = 65536;

// The file's bytes [offset, offset + length) into the buffer.
int readAt(SQLO_FHANDLE file, uint64_t size, uint64_t offset, uint32_t length, void* buffer) {
    if (offset > size || length > size - offset) return SQLO_END_OF_FILE;
    size_t got = 0;
    if (int rc = kvtReadAt(file, buffer, length, offset, &got)) return rc;
    return got == length ? 0 : SQLO_END_OF_FILE;
}

// Whether the bytes hold a buffer pool file that a database would open.
bool soundBufferPools(const std::string& bytes, std::string& why) {
    std::vector<BufferPoolDef> pools;
    return decodeBufferPools(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), pools, why) == 0;
}

}  // namespace

}  // namespace kvt::storage

using namespace kvt::storage;

extern "C" KVT_EXPORT int sqlbOpenPTF(uint32_t, uint32_t, SQLB_GLOBALS* globals, SQLB_PTF_HANDLE** handle) {
    SQLB_GLOBALS* db = globalsOf(globals);
    if (!db || !handle) return SQLB_REQUEST_NOT_VALID;
    *handle = nullptr;
    auto h = std::make_unique<SQLB_PTF_HANDLE>();
    const std::string path = db->folder + "/" + kvt::inst::kPoolsTableFile;
    // The table is written only by a rename over it: the file opened here
    // stays one version of it until the close.
    std::lock_guard<std::mutex> lock(db->tableMutex);
    // A set of changes not written yet is written first: the reader gets the definitions as they are.
    if (db->tableUnwritten)
        if (int rc = savePoolTable(db)) return rc;
    if (int rc = sqloopenp(path.c_str(), SQLO_OPEN_READ | SQLO_OPEN_NO_LINK, 0, &h->file)) return rc;
    uint32_t high = 0, low = 0, modified = 0, permissions = 0;
    if (int rc = sqloFileStats(h->file, &high, &low, &modified, &permissions)) {
        sqloclose(h->file);
        return rc;
    }
    h->size = (uint64_t(high) << 32) | low;
    *handle = h.release();
    return 0;
}

extern "C" KVT_EXPORT int sqlb_counts(SQLB_PTF_HANDLE* handle, uint32_t* highest) {
    if (!handle || !highest) return SQLB_REQUEST_NOT_VALID;
    if (handle->size == 0 || handle->size % SQLB_POOL_BLOCK_SIZE != 0) return SQLB_POOL_TABLE_NOT_VALID;
    *highest = uint32_t(handle->size / SQLB_POOL_BLOCK_SIZE - 1);
    return 0;
}

extern "C" KVT_EXPORT int sqlbReadPoolAsBlk(SQLB_PTF_HANDLE* handle, uint64_t offset, uint32_t length, void* buffer) {
    if (!handle || (length && !buffer)) return SQLB_REQUEST_NOT_VALID;
    return readAt(handle->file, handle->size, offset, length, buffer);
}

extern "C" KVT_EXPORT int sqlbClosePTF(SQLB_PTF_HANDLE* handle) {
    if (!handle) return SQLB_REQUEST_NOT_VALID;
    const int rc = sqloclose(handle->file);
    delete handle;
    return rc;
}

extern "C" KVT_EXPORT int sqlbOpenBPF(uint32_t mode, uint32_t, const char* folder, SQLB_BPF_HANDLE** handle) {
    if (!folder || !*folder || !handle) return SQLB_REQUEST_NOT_VALID;
    *handle = nullptr;
    auto h = std::make_unique<SQLB_BPF_HANDLE>();
    h->write = (mode & SQLB_BPF_WRITE) != 0;
    h->path = std::string(folder) + "/" + kvt::inst::kBufferPoolFile;
    if (!h->write)
        if (int rc = kvt::readSmallFile(h->path.c_str(), kBufferPoolFileLimit, h->bytes)) return rc;
    *handle = h.release();
    return 0;
}

extern "C" KVT_EXPORT int sqlbGetBPFSize(SQLB_BPF_HANDLE* handle, uint32_t* size) {
    if (!handle || !size) return SQLB_REQUEST_NOT_VALID;
    *size = uint32_t(handle->bytes.size());
    return 0;
}

extern "C" KVT_EXPORT int sqlbReadBPFAsBlk(SQLB_BPF_HANDLE* handle, uint32_t offset, uint32_t length, void* buffer) {
    if (!handle || handle->write || (length && !buffer)) return SQLB_REQUEST_NOT_VALID;
    if (offset > handle->bytes.size() || length > handle->bytes.size() - offset) return SQLO_END_OF_FILE;
    std::memcpy(buffer, handle->bytes.data() + offset, length);
    return 0;
}

extern "C" KVT_EXPORT int sqlbWriteBPFAsBlk(SQLB_BPF_HANDLE* handle, uint32_t offset, uint32_t length,
                                            const void* buffer) {
    if (!handle || !handle->write || (length && !buffer)) return SQLB_REQUEST_NOT_VALID;
    // Bounded before anything grows: the image's pieces are outside input.
    if (uint64_t(offset) + length > kBufferPoolFileLimit) return SQLB_POOL_TABLE_NOT_VALID;
    if (handle->bytes.size() < size_t(offset) + length) handle->bytes.resize(size_t(offset) + length, '\0');
    std::memcpy(handle->bytes.data() + offset, buffer, length);
    return 0;
}

extern "C" KVT_EXPORT int sqlbCloseBPF(SQLB_BPF_HANDLE* handle) {
    if (!handle) return SQLB_REQUEST_NOT_VALID;
    std::unique_ptr<SQLB_BPF_HANDLE> h(handle);
    if (!h->write) return 0;
    std::string why;
    if (!soundBufferPools(h->bytes, why)) {
        logFailure(kLogOpen, 40, "a restored buffer pool file is refused (" + why + "): " + h->path + " stays", 
                   SQLB_POOL_TABLE_NOT_VALID);
        return SQLB_POOL_TABLE_NOT_VALID;
    }
    KVT_KILLPOINT("restore.bpf");
    return kvtSafeWrite(h->path.c_str(), h->bytes.data(), h->bytes.size(), 0640);
}
