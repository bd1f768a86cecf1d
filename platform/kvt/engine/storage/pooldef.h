// A pool's definition and its block of pools.tbl (tables/storagerecords.def,
// POOL): the block written field by field, and read back only when every
// field holds what a writer stores.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sqlb.h"

namespace kvt::storage {

struct ContainerDef {
    uint32_t kind = 0;   // 0 a folder, 1 a file
    uint32_t pages = 0;  // a file's size in pages
    std::string path;    // as given: relative to the database folder unless absolute

    bool operator==(const ContainerDef&) const = default;
};

struct PoolDef {
    uint16_t id = 0;
    std::string name;
    uint16_t kind = SQLB_POOL_SMS;
    uint32_t pageSize = 4096;
    uint32_t extentSize = SQLB_DEFAULT_EXTENT;
    uint32_t prefetchSize = SQLB_DEFAULT_EXTENT;
    uint32_t state = 0;
    uint32_t flags = 0;
    SQLP_LSN lifeLsn{};
    SQLP_LSN recoveryLsn{};
    uint32_t highWater = 0;
    uint16_t nextObject = 2;
    uint16_t bufferPool = 0;
    std::vector<SQLB_QUIESCER> quiescers;
    // The table whose entry set load pending or delete pending on the pool
    // when it had neither (0/0: none recorded), kept while either is set.
    uint16_t pendingOwnerPool = 0;
    uint16_t pendingOwnerTable = 0;
    std::vector<uint16_t> tokens;
    std::vector<ContainerDef> containers;
    uint32_t imagePages = 0;
    uint32_t lastFullBackup = 0;
    uint32_t lastBackup = 0;
    // What the backup services keep of the pool (backupstate.cpp).
    SQLP_LSN fullBackupLsn{};
    SQLP_LSN lastBackupLsn{};
    SQLP_LSN backupLsn{};
    uint32_t backupCount = 0;
    uint32_t backupTime = 0;
    uint32_t backupMode = 0;
    SQLP_LSN logAtBackupLsn{};
    int32_t logAtBackup[3] = {0, 0, 0};
};

// The block of a pool, or of an id without one (a hole in the ids).
void encodePoolBlock(const PoolDef& pool, uint8_t* block);
void encodeEmptyBlock(uint16_t place, uint8_t* block);
// Reads the block at place `place`: 0 and the pool (none for a hole), or
// SQLB_POOL_TABLE_NOT_VALID with what is wrong in `why`.
int decodePoolBlock(const uint8_t* block, uint16_t place, std::optional<PoolDef>& pool, std::string& why);

// What a new pool's definition must hold (names, sizes, containers): 0 or
// SQLB_REQUEST_NOT_VALID with the reason.
int checkPoolDef(const PoolDef& pool, std::string& why);

// The whole table: a block per id from 0 to the highest in use.
std::vector<uint8_t> encodePoolTable(const std::vector<std::optional<PoolDef>>& pools);
// Reads a table's bytes: SQLB_POOL_TABLE_NOT_VALID (and `why`) when its
// length is not whole blocks or a block fails.
int decodePoolTable(const uint8_t* data, size_t length, std::vector<std::optional<PoolDef>>& pools, std::string& why);

// The calling thread replays a roll-forward (set around its replay): it
// reads the pools that wait for that roll-forward, which everyone else's
// sqlbIsAllowed keeps out.
void setRollForwardReplay(bool on);

}  // namespace kvt::storage
