/*
 * Turns a PoolDef into its fixed-size block of the pool table and back, and checks what a
 * definition may hold. Encoding zeroes the block, puts each value at its record field and seals it
 * with a checksum. Decoding runs the other way: marker, checksum, fields, place and checkPoolDef,
 * then it encodes the result again and compares it byte for byte, so the encoder is also the
 * definition of a valid block. The table functions apply this block by block, with a pool's index
 * in the vector equal to its id. There is no shared state; results go to caller-owned buffers and
 * objects.
 */
#include "pooldef.h"

#include <algorithm>
#include <cstring>

#include "crc32c.h"
#include "records.h"

namespace kvt::storage {

namespace {

constexpr uint32_t kBlock = SQLB_POOL_BLOCK_SIZE;
constexpr char kMarker[4] = {'K', 'V', 'T', 'P'};
constexpr uint32_t kMaxNameLength = 18;
constexpr uint32_t kMaxExtent = 256;
constexpr uint32_t kMaxPrefetch = 65536;

// Every state bit of poolstates.def.
constexpr uint32_t kKnownStates = 0
#define KVT_NUMBER(name, value, meaning)
#define KVT_POOL_STATE(name, bit, conflicts, access, meaning) | (bit)
#include "poolstates.def"
#undef KVT_POOL_STATE
#undef KVT_NUMBER
    ;

// Hands over the text's own length, without a terminator; the rest of the field keeps what the
// block held before, which is zero because the encoder clears the block first.
void putText(uint8_t* block, kvtRecordField field, const std::string& text) {
    kvtPutText(block, kBlock, field, text.data(), text.size());
}

uint32_t get32(const uint8_t* block, kvtRecordField field) {
    // Starting from 0 means that a read which stores nothing gives 0, not an indeterminate value.
    uint32_t v = 0;
    kvtGet32(block, kBlock, field, &v);
    return v;
}

uint16_t get16(const uint8_t* block, kvtRecordField field) {
    uint16_t v = 0;
    kvtGet16(block, kBlock, field, &v);
    return v;
}

// Must be the last step of an encoder, since a checked byte written afterwards would leave the
// checksum stale. The checksum field is zeroed before the CRC is taken, so the result does not
// depend on an earlier checksum: sealing an already sealed block again gives the same value, which
// decodePoolBlock relies on.
void seal(uint8_t* block) {
    kvtPut32(block, kBlock, SQLBF_pool_checksum, 0);
    kvtPut32(block, kBlock, SQLBF_pool_checksum, crc32c(0, block, SQLB_POOL_BLOCK_CHECKED));
}

// Compares the whole value instead of testing bits, so a quiescer holds exactly one of these three
// values.
bool validQuiesceState(uint32_t state) {
    return state == SQLB_POOL_QUIESCED_SHARE || state == SQLB_POOL_QUIESCED_UPDATE ||
           state == SQLB_POOL_QUIESCED_EXCLUSIVE;
}

// A relative container path that climbs out of the database folder, or one
// with an empty, "." or ".." component where it is not needed.
bool climbs(const std::string& path) {
    // Empty and absolute paths give false here and are left to the callers: checkContainers
    // refuses an empty path itself, and a restore tests absolute ones against the database folder.
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    size_t start = 0;
    // Start may equal the size, as after a trailing separator; compare accepts that position and
    // sees an empty component. After the last component start is size + 1, which ends the loop
    // before compare could throw.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        // Only a component that is exactly ".." counts: "a/../b" gives true although it stays
        // inside the folder, while "a..b" gives false.
        if (path.compare(start, end - start, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// Returns the reason for a refusal, or an empty string when the containers hold. It divides by the
// extent size and branches on the pool's kind, so checkPoolDef calls it only after both have
// passed their own checks.
std::string checkContainers(const PoolDef& pool) {
    if (pool.containers.empty() || pool.containers.size() > SQLB_MAX_CONTAINERS) return "container count";
    for (size_t i = 0; i < pool.containers.size(); ++i) {
        const ContainerDef& c = pool.containers[i];
        // The path must be shorter than its field, which leaves at least one zero byte after the
        // text in the block.
        if (c.path.empty() || c.path.size() >= SQLBF_container_path.width || c.path.find('\0') != std::string::npos)
            return "container path";
        if (climbs(c.path)) return "container path climbs out of the database folder";
        const uint32_t wanted = pool.kind == SQLB_POOL_DMS ? 1 : 0;
        if (c.kind != wanted) return "container kind";
        // A DMS container holds its tag extent and at least one more; the
        // first also holds the object table's.
        const uint64_t least = uint64_t(i == 0 ? 3 : 2) * pool.extentSize;
        // With an extent size of 32 the first container needs at least 96 pages and the others 64;
        // 100 pages is refused because 100 % 32 is 4. The sums are done in 64 bits so that neither
        // the product nor the + 1 can wrap.
        if (pool.kind == SQLB_POOL_DMS && (c.pages < least || c.pages % pool.extentSize != 0 ||
                                           uint64_t(c.pages) > uint64_t(SQLB_MAX_POOL_PAGE) + 1))
            return "container size";
        if (pool.kind == SQLB_POOL_SMS && c.pages != 0) return "container size";
    }
    return "";
}

}  // namespace

// Reports the first rule that fails. Every branch assigns why, the last one an empty string on
// success, so text left in it by the caller cannot turn into a failure. The id is not looked at
// here; decodePoolBlock compares it with the block's place. A state bit added to poolstates.def is
// accepted without a change here.
int checkPoolDef(const PoolDef& pool, std::string& why) {
    if (pool.name.empty() || pool.name.size() > kMaxNameLength || pool.name.find('\0') != std::string::npos)
        why = "name";
    else if (pool.kind != SQLB_POOL_SMS && pool.kind != SQLB_POOL_DMS)
        why = "kind";
    else if (!validPageSize(pool.pageSize))
        why = "page size";
    else if (pool.extentSize < 2 || pool.extentSize > kMaxExtent)
        why = "extent size";
    else if (pool.prefetchSize < 1 || pool.prefetchSize > kMaxPrefetch)
        why = "prefetch size";
    else if ((pool.state & ~kKnownStates) != 0)
        why = "state bits";
    else if ((pool.flags & ~uint32_t(SQLB_TRACK_MASK)) != 0)
        why = "flags";
    else if (pool.quiescers.size() > SQLB_MAX_QUIESCERS ||
             std::any_of(pool.quiescers.begin(), pool.quiescers.end(),
                         [](const SQLB_QUIESCER& q) { return !validQuiesceState(q.state); }))
        why = "quiescers";
    else if (pool.tokens.size() > SQLB_MAX_TOKENS ||
             std::any_of(pool.tokens.begin(), pool.tokens.end(), [](uint16_t t) { return t == 0; }))
        why = "file tokens";
    else if (pool.bufferPool == 0)
        why = "buffer pool";
    else
        why = checkContainers(pool);
    return why.empty() ? 0 : SQLB_REQUEST_NOT_VALID;
}

// A hole carries no place of its own: its bytes are the same for every id, so it is valid at any
// position of the table.
void encodeEmptyBlock(uint16_t place, uint8_t* block) {
    std::memset(block, 0, kBlock);
    std::memcpy(block, kMarker, sizeof kMarker);
    kvtPut16(block, kBlock, SQLBF_pool_id, SQLB_NO_POOL_ID);
    (void)place;
    seal(block);
}

void encodePoolBlock(const PoolDef& pool, uint8_t* block) {
    // Bytes that no field covers, such as unused list entries, must be zero, because
    // decodePoolBlock compares the whole block with a fresh encoding.
    std::memset(block, 0, kBlock);
    std::memcpy(block, kMarker, sizeof kMarker);
    kvtPut16(block, kBlock, SQLBF_pool_id, pool.id);
    putText(block, SQLBF_pool_name, pool.name);
    kvtPut16(block, kBlock, SQLBF_pool_kind, pool.kind);
    kvtPut32(block, kBlock, SQLBF_pool_page_size, pool.pageSize);
    kvtPut32(block, kBlock, SQLBF_pool_extent_size, pool.extentSize);
    kvtPut32(block, kBlock, SQLBF_pool_prefetch_size, pool.prefetchSize);
    kvtPut32(block, kBlock, SQLBF_pool_state, pool.state);
    kvtPut32(block, kBlock, SQLBF_pool_flags, pool.flags);
    writeLsn(place(block, SQLBF_pool_life_lsn), pool.lifeLsn);
    writeLsn(place(block, SQLBF_pool_recovery_lsn), pool.recoveryLsn);
    kvtPut32(block, kBlock, SQLBF_pool_high_water, pool.highWater);
    kvtPut16(block, kBlock, SQLBF_pool_next_object, pool.nextObject);
    kvtPut16(block, kBlock, SQLBF_pool_buffer_pool, pool.bufferPool);
    // The counts keep the list's size even where the loops below stop at the room for entries. A
    // list one over its limit therefore gives a block whose count is too high, which decoding
    // refuses instead of returning a shortened list.
    kvtPut16(block, kBlock, SQLBF_pool_quiescer_count, static_cast<uint16_t>(pool.quiescers.size()));
    kvtPut16(block, kBlock, SQLBF_pool_token_count, static_cast<uint16_t>(pool.tokens.size()));
    for (size_t i = 0; i < pool.quiescers.size() && i < SQLB_MAX_QUIESCERS; ++i) {
        // Byte offset of entry i within the block. This local hides the function of the same name,
        // hence the qualified calls below.
        const uint32_t at = SQLBF_pool_quiescers.offset + uint32_t(i) * kQuiescerSize;
        kvtPut16(block, kBlock, kvt::storage::at(SQLBF_quiescer_pool, at), pool.quiescers[i].poolId);
        kvtPut16(block, kBlock, kvt::storage::at(SQLBF_quiescer_table, at), pool.quiescers[i].tableId);
        kvtPut32(block, kBlock, kvt::storage::at(SQLBF_quiescer_state, at), pool.quiescers[i].state);
    }
    for (size_t i = 0; i < pool.tokens.size() && i < SQLB_MAX_TOKENS; ++i)
        kvtPut16(block, kBlock, {SQLBF_pool_tokens.offset + uint32_t(i) * 2, 2}, pool.tokens[i]);
    kvtPut16(block, kBlock, SQLBF_pool_container_count, static_cast<uint16_t>(pool.containers.size()));
    for (size_t i = 0; i < pool.containers.size() && i < SQLB_MAX_CONTAINERS; ++i) {
        const uint32_t at = SQLBF_pool_containers.offset + uint32_t(i) * kContainerSize;
        kvtPut32(block, kBlock, kvt::storage::at(SQLBF_container_kind, at), pool.containers[i].kind);
        kvtPut32(block, kBlock, kvt::storage::at(SQLBF_container_pages, at), pool.containers[i].pages);
        putText(block, kvt::storage::at(SQLBF_container_path, at), pool.containers[i].path);
    }
    kvtPut16(block, kBlock, SQLBF_pool_pending_owner_pool, pool.pendingOwnerPool);
    kvtPut16(block, kBlock, SQLBF_pool_pending_owner_table, pool.pendingOwnerTable);
    kvtPut32(block, kBlock, SQLBF_pool_image_pages, pool.imagePages);
    kvtPut32(block, kBlock, SQLBF_pool_last_full_backup, pool.lastFullBackup);
    kvtPut32(block, kBlock, SQLBF_pool_last_backup, pool.lastBackup);
    writeLsn(place(block, SQLBF_pool_full_backup_lsn), pool.fullBackupLsn);
    writeLsn(place(block, SQLBF_pool_last_backup_lsn), pool.lastBackupLsn);
    writeLsn(place(block, SQLBF_pool_backup_lsn), pool.backupLsn);
    kvtPut32(block, kBlock, SQLBF_pool_backup_count, pool.backupCount);
    kvtPut32(block, kBlock, SQLBF_pool_backup_time, pool.backupTime);
    kvtPut32(block, kBlock, SQLBF_pool_backup_mode, pool.backupMode);
    writeLsn(place(block, SQLBF_pool_log_at_backup_lsn), pool.logAtBackupLsn);
    // Three consecutive 4-byte words, the last at offset + 8. The cast keeps the bit pattern, so
    // -1 is stored as 0xFFFFFFFF and fieldsOf turns it back into -1.
    for (uint32_t i = 0; i < 3; ++i)
        kvtPut32(block, kBlock, {SQLBF_pool_log_at_backup.offset + i * 4, 4}, static_cast<uint32_t>(pool.logAtBackup[i]));
    seal(block);
}

namespace {

// The entries of a list of the block: as many as its count, at most the
// room for them; a count above the room gives one entry more than the room,
// which the check refuses.
template <class Read>
auto listOf(uint16_t count, uint32_t room, Read read) {
    // Reads stay within the room whatever the count says: a count of 65535 yields room + 1
    // entries, the last of them value-initialised, and the size test in checkPoolDef then fails.
    std::vector<decltype(read(0))> list;
    for (uint32_t i = 0; i < count && i < room; ++i) list.push_back(read(i));
    if (count > room) list.resize(room + 1);
    return list;
}

// The mirror of encodePoolBlock, without any judgement of the values. A new field has to be added
// to both: if only one side knows it, the second encoding in decodePoolBlock differs from the
// stored bytes as soon as the field holds something other than its default, and the block is
// refused.
PoolDef fieldsOf(const uint8_t* block) {
    PoolDef pool;
    pool.id = get16(block, SQLBF_pool_id);
    pool.name = textOf(block, SQLBF_pool_name);
    pool.kind = get16(block, SQLBF_pool_kind);
    pool.pageSize = get32(block, SQLBF_pool_page_size);
    pool.extentSize = get32(block, SQLBF_pool_extent_size);
    pool.prefetchSize = get32(block, SQLBF_pool_prefetch_size);
    pool.state = get32(block, SQLBF_pool_state);
    pool.flags = get32(block, SQLBF_pool_flags);
    pool.lifeLsn = readLsn(place(block, SQLBF_pool_life_lsn));
    pool.recoveryLsn = readLsn(place(block, SQLBF_pool_recovery_lsn));
    pool.highWater = get32(block, SQLBF_pool_high_water);
    pool.nextObject = get16(block, SQLBF_pool_next_object);
    pool.bufferPool = get16(block, SQLBF_pool_buffer_pool);
    pool.quiescers = listOf(get16(block, SQLBF_pool_quiescer_count), SQLB_MAX_QUIESCERS, [&](uint32_t i) {
        const uint32_t at = SQLBF_pool_quiescers.offset + i * kQuiescerSize;
        // The last member has no field in the block, so it comes back as 0.
        return SQLB_QUIESCER{get16(block, kvt::storage::at(SQLBF_quiescer_pool, at)),
                             get16(block, kvt::storage::at(SQLBF_quiescer_table, at)),
                             get32(block, kvt::storage::at(SQLBF_quiescer_state, at)), 0};
    });
    pool.tokens = listOf(get16(block, SQLBF_pool_token_count), SQLB_MAX_TOKENS,
                         [&](uint32_t i) { return get16(block, {SQLBF_pool_tokens.offset + i * 2, 2}); });
    pool.containers = listOf(get16(block, SQLBF_pool_container_count), SQLB_MAX_CONTAINERS, [&](uint32_t i) {
        const uint32_t at = SQLBF_pool_containers.offset + i * kContainerSize;
        return ContainerDef{get32(block, kvt::storage::at(SQLBF_container_kind, at)),
                            get32(block, kvt::storage::at(SQLBF_container_pages, at)),
                            textOf(block, kvt::storage::at(SQLBF_container_path, at))};
    });
    pool.pendingOwnerPool = get16(block, SQLBF_pool_pending_owner_pool);
    pool.pendingOwnerTable = get16(block, SQLBF_pool_pending_owner_table);
    pool.imagePages = get32(block, SQLBF_pool_image_pages);
    pool.lastFullBackup = get32(block, SQLBF_pool_last_full_backup);
    pool.lastBackup = get32(block, SQLBF_pool_last_backup);
    pool.fullBackupLsn = readLsn(place(block, SQLBF_pool_full_backup_lsn));
    pool.lastBackupLsn = readLsn(place(block, SQLBF_pool_last_backup_lsn));
    pool.backupLsn = readLsn(place(block, SQLBF_pool_backup_lsn));
    pool.backupCount = get32(block, SQLBF_pool_backup_count);
    pool.backupTime = get32(block, SQLBF_pool_backup_time);
    pool.backupMode = get32(block, SQLBF_pool_backup_mode);
    pool.logAtBackupLsn = readLsn(place(block, SQLBF_pool_log_at_backup_lsn));
    for (uint32_t i = 0; i < 3; ++i)
        pool.logAtBackup[i] = static_cast<int32_t>(get32(block, {SQLBF_pool_log_at_backup.offset + i * 4, 4}));
    return pool;
}

}  // namespace

// The block must have SQLB_POOL_BLOCK_SIZE readable bytes. On failure pool is left empty; since a
// hole also leaves it empty, only the return value tells the two apart.
int decodePoolBlock(const uint8_t* block, uint16_t place, std::optional<PoolDef>& pool, std::string& why) {
    pool.reset();
    if (std::memcmp(block, kMarker, sizeof kMarker) != 0) {
        why = "no block marker";
        return SQLB_POOL_TABLE_NOT_VALID;
    }
    // The checksum is recomputed on a copy, as seal writes into its block and the input is const.
    // The buffer is then reused for the second encoding.
    std::vector<uint8_t> again(kBlock);
    std::memcpy(again.data(), block, SQLB_POOL_BLOCK_CHECKED);
    seal(again.data());
    if (get32(block, SQLBF_pool_checksum) != get32(again.data(), SQLBF_pool_checksum)) {
        why = "checksum";
        return SQLB_POOL_TABLE_NOT_VALID;
    }
    const uint16_t id = get16(block, SQLBF_pool_id);
    if (id == SQLB_NO_POOL_ID) {
        encodeEmptyBlock(place, again.data());
    } else {
        PoolDef fields = fieldsOf(block);
        // A block that is sound in itself but stands elsewhere is refused: id 3 in the sixth
        // block, place 5, would otherwise appear under the wrong id.
        if (id != place) {
            why = "pool id " + std::to_string(id) + " in the block of id " + std::to_string(place);
            return SQLB_POOL_TABLE_NOT_VALID;
        }
        if (checkPoolDef(fields, why) != 0) return SQLB_POOL_TABLE_NOT_VALID;
        // Has to come after checkPoolDef, which bounds the names and lists, and before the move
        // below, which empties fields.
        encodePoolBlock(fields, again.data());
        pool = std::move(fields);
    }
    // What a writer stores reads back the same: any other byte (a reserved
    // byte, text after its end, an entry past its count) is foreign.
    if (std::memcmp(again.data(), block, kBlock) != 0) {
        // The pool was already handed out above, so it is taken back to keep the result empty on
        // failure.
        pool.reset();
        why = "bytes that no writer stores";
        return SQLB_POOL_TABLE_NOT_VALID;
    }
    return 0;
}

std::vector<uint8_t> encodePoolTable(const std::vector<std::optional<PoolDef>>& pools) {
    // Trailing holes are dropped and inner ones kept: pool, none, pool, none gives three blocks
    // with a hole in the middle. A table without pools gives no bytes.
    size_t blocks = pools.size();
    while (blocks > 0 && !pools[blocks - 1]) --blocks;
    std::vector<uint8_t> data(blocks * kBlock);
    for (size_t i = 0; i < blocks; ++i) {
        // The index decides where the block goes, while the block stores the pool's own id. The
        // two must agree, or decodePoolTable refuses the table.
        if (pools[i])
            encodePoolBlock(*pools[i], data.data() + i * kBlock);
        else
            encodeEmptyBlock(static_cast<uint16_t>(i), data.data() + i * kBlock);
    }
    return data;
}

int decodePoolTable(const uint8_t* data, size_t length, std::vector<std::optional<PoolDef>>& pools, std::string& why) {
    pools.clear();
    // The limit on the count keeps every index below SQLB_NO_POOL_ID, so no place can be mistaken
    // for the mark of a hole. A length of 0 passes and gives an empty table.
    if (length % kBlock != 0 || length / kBlock > SQLB_NO_POOL_ID) {
        why = "the file is not whole blocks";
        return SQLB_POOL_TABLE_NOT_VALID;
    }
    for (size_t i = 0; i < length / kBlock; ++i) {
        std::optional<PoolDef> pool;
        if (int rc = decodePoolBlock(data + i * kBlock, static_cast<uint16_t>(i), pool, why)) {
            why = "block " + std::to_string(i) + ": " + why;
            // One bad block refuses the whole table; the caller does not get the pools read before
            // it.
            pools.clear();
            return rc;
        }
        // Holes are pushed too, as empty entries, which keeps each pool's index equal to its id.
        pools.push_back(std::move(pool));
    }
    return 0;
}

}  // namespace kvt::storage
