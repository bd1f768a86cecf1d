// A file-system-managed table space table by table
// (sqlubBackupTablespaceObjects): each table that its object map names,
// locked and its control block fixed, then its objects in the agent's
// order of kinds. A table dropped since the map was copied is passed over
// with a diagnostic line, also when an online backup's re-fix is the one
// that finds it gone, so that the tables after it are still in the image.
//
// Table ids start at 1 in every table space of this engine, and the
// catalog's own tables (pool 0, ids 1 to n) are ordinary tables that the
// catalog does not describe to itself: an object of the map whose table the
// catalog does not name is read by its objects' descriptors, each kind
// whose object exists; a table whose drop has ended has no objects left,
// and so writes nothing.
#include <cstdio>
#include <cstring>

#include "kvtnumbers.h"
#include "readercommon.h"
#include "restoredatastart.h"
#include "sqld.h"
#include "sqlt.h"
#include "sqlubackup.h"

namespace {

constexpr uint32_t kFn = SQLUB_FN_READERS;
constexpr uint32_t kFirstObject = 1, kLastObject = 0xFFFD;
constexpr int kNotNamed = int(0x8004004B);  // the catalog names no table of the id
constexpr uint32_t kFixModeFirst = 32, kFixModeRead = 52;
constexpr int kGoneCodes[] = {int(0x8004004B), int(0x8604000B), int(0x860F000A)};
constexpr int kNoMemory = int(0x8B0F0002);
constexpr int kOfflineTolerated = int(0x8404007E);
constexpr const char* kDroppedText = "Backup of dropped object detected.  Backup continuing.\n";
// The three table locks: kind byte and mode.
constexpr uint8_t kLockKinds[3] = {111, 116, 84};
constexpr uint32_t kLockModes[3] = {5, 3, 6};
constexpr uint32_t kLobLockMode = 3;

bool gone(int rc) {
    for (int code : kGoneCodes)
        if (rc == code) return true;
    return false;
}

bool mapped(const uint8_t* map, uint32_t id) { return (map[id / 8] & (0x80u >> (id % 8))) != 0; }

// The table descriptor's object of a kind of the image (16 is the LOB data,
// 6 the block map).
int storageKind(uint8_t kind) {
    switch (kind) {
    case 0: return SQLB_OBJ_DATA;
    case 1: return SQLB_OBJ_INDEX;
    case 2: return SQLB_OBJ_LONG;
    case 16: return SQLB_OBJ_LOB;
    case 4: return SQLB_OBJ_LOB_ALLOC;
    case 6: return SQLB_OBJ_BLOCK_MAP;
    default: return -1;
    }
}

void logDropped(uint16_t pool, uint16_t table, SQLD_TCB* tcb) {
    uint8_t dump[68] = {};
    std::memcpy(dump, &pool, sizeof pool);
    std::memcpy(dump + 2, &table, sizeof table);
    if (tcb) std::memcpy(dump + 4, &tcb->dataObject, sizeof dump - 4);
    (void)sqlt_logerr_str(SQLU_COMPONENT, kFn, 200, kDroppedText, dump, sizeof dump, SQLT_LEVEL_WARNING);
}

struct TableLocks {
    sqludPoolLock locks[3];
    TableLocks(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table)
        : locks{{agent, pool, table}, {agent, pool, table}, {agent, pool, table}} {}
    ~TableLocks() {
        for (int i = 2; i >= 0; --i) (void)locks[i].unlock();
    }
    int take() {
        for (int i = 0; i < 3; ++i)
            if (int rc = locks[i].lock(kLockModes[i], kLockKinds[i])) return rc;
        return 0;
    }
};

class Table {
public:
    Table(SQLU_BUFMAN_CB* bm, uint16_t id) : bm_(bm), pool_(uint16_t(bm->object.pool)), id_(id) {}
    ~Table() {
        if (read_) (void)sqldUnfixTCB(bm_->dbAgent, read_);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // 0 and the table read (its descriptor fixed, or none when the catalog
    // does not name it), 1 a table to pass over, else the reported code.
    int32_t fix();
    int32_t readObjects(TableLocks& locks);

private:
    // The kind's object: the fixed descriptor's, or one of the table's ids.
    SQLB_OBJECT_DESC* objectOf(int storage);
    int32_t failure(uint32_t probe, int rc) {
        if (rc == kNoMemory) return sqlubrd::report(bm_, sqluSetErr(kFn, probe, probe, &bm_->errorRecord, SQLUB_NO_STORAGE));
        return sqlubrd::reportZrc(bm_, probe, rc);
    }
    SQLU_BUFMAN_CB* bm_;
    uint16_t pool_;
    uint16_t id_;
    SQLD_TCB* read_ = nullptr;
    SQLB_OBJECT_DESC own_{};
};

int32_t Table::fix() {
    SQLB_OBJECT_DESC object{};
    object.poolId = object.tablePoolId = pool_;
    object.objectId = object.tableObjectId = id_;
    SQLD_TCB* first = nullptr;
    if (int rc = sqldFixTCBObj(bm_->dbAgent, &object, &first, nullptr, kFixModeFirst)) {
        if (rc == kNotNamed) return 0;
        if (gone(rc)) return 1;
        return failure(100, rc);
    }
    const int rc = sqldFixTCB(bm_->dbAgent, pool_, id_, 0, kFixModeRead, &read_);
    (void)sqldUnfixTCB(bm_->dbAgent, first);
    if (rc == 0) return 0;
    read_ = nullptr;
    if (gone(rc)) {
        // Gone between the two fixes: passed over as a dropped object.
        logDropped(pool_, id_, nullptr);
        return 1;
    }
    if (!sqlubrd::online(bm_) && rc == kOfflineTolerated) return 1;
    return failure(110, rc);
}

SQLB_OBJECT_DESC* Table::objectOf(int storage) {
    if (read_) {
        SQLB_OBJECT_DESC* desc = &read_->dataObject + storage;
        return desc->objectId ? desc : nullptr;  // the table has no object of the kind
    }
    own_ = SQLB_OBJECT_DESC{};
    own_.poolId = own_.tablePoolId = pool_;
    own_.objectId = own_.tableObjectId = id_;
    own_.kind = uint8_t(storage);
    uint32_t sectors = 0;
    return sqlbGetObjSize(sqlubrd::globals(bm_), &own_, 512, &sectors) == 0 ? &own_ : nullptr;
}

int32_t Table::readObjects(TableLocks& locks) {
    for (uint8_t kind : bm_->agent->objectOrder) {
        const int storage = storageKind(kind);
        if (storage < 0)
            return sqlubrd::report(bm_, sqluSetErrULongText(kFn, 120, 120, &bm_->errorRecord, SQLUB_READER_FAILED,
                                                            kind, "1"));
        SQLB_OBJECT_DESC* desc = objectOf(storage);
        if (!desc) continue;
        if (int rc = sqlbSetupObjDesc(desc, sqlubrd::globals(bm_))) return failure(121, rc);
        bm_->object.type = kind;
        bm_->object.objectNumber = id_;
        bm_->object.objectSize = 0;
        int32_t rc = 0;
        if (kind == 2) {
            rc = sqlubReadLongField(bm_, desc);
        } else if (kind == 16) {
            if (int lr = locks.locks[2].downgrade(kLobLockMode)) return failure(122, lr);
            rc = sqlubReadLobObject(bm_, read_, desc);
        } else {
            rc = sqlubReadObjectPages(bm_, desc);
            if (rc == 0 && kind == 4)
                if (int lr = locks.locks[2].upgrade(kLockModes[2])) return failure(123, lr);
        }
        if (rc) return rc;
    }
    return 0;
}

}  // namespace

int32_t sqlubTableName(sqle_agent_privatecb* agent, uint16_t poolId, uint16_t objectId, char* name) {
    return sqldGetTableName(agent, poolId, objectId, name, sizeof(sqluboh{}.name));
}

int32_t sqlubBackupTablespaceObjects(SQLU_BUFMAN_CB* bm) {
    const uint16_t pool = uint16_t(bm->object.pool);
    static_assert(SQLB_OBJECT_MAP_SIZE == 8192, "the object map has a bit per object id");
    uint8_t map[SQLB_OBJECT_MAP_SIZE] = {};
    if (int rc = sqlbGetObjectMap(sqlubrd::globals(bm), pool, map)) return sqlubrd::reportZrc(bm, 90, rc);
    for (uint32_t id = kFirstObject; id <= kLastObject; ++id) {
        if (!mapped(map, id)) continue;
        TableLocks locks(bm->dbAgent, pool, uint16_t(id));
        if (int rc = locks.take()) return sqlubrd::reportZrc(bm, 95, rc);
        std::memset(bm->object.name, 0, sizeof bm->object.name);
        if (sqlubTableName(bm->dbAgent, pool, uint16_t(id), bm->object.name) != 0)
            std::snprintf(bm->object.name, sizeof bm->object.name, "Tablespace: %d, Table: SQL%5.5d", int(pool),
                          int(id));
        bm->object.objectNumber = uint16_t(id);
        Table table(bm, uint16_t(id));
        const int32_t fixed = table.fix();
        if (fixed == 1) continue;
        if (fixed != 0) return fixed;
        if (int32_t rc = table.readObjects(locks)) return rc;
    }
    return 0;
}
