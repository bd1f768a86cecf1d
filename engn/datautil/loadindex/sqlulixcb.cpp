// The index manager's control block of one of the table's indexes, from
// its definition: the table's columns give types and nullability, the
// meta-index the root.
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlulcb.h"
#include "sqluloadindex.h"

extern "C" int sqlulIndexBlockOf(struct sqlucacb* c, const SQLD_IDEF* def, SQLB_OBJECT_DESC* object,
                                 SQLI_IXCB* block, int32_t withRoot) {
    SQLD_TCB* table = c->tableTCB;
    SQLB_GLOBALS* globals = c->pDbCB ? c->pDbCB->globals : nullptr;
    if (!table || !globals || def->keyCount == 0 || def->keyCount > SQLI_MAX_KEY_PARTS) return SQLS_REQUEST_NOT_VALID;
    *object = table->indexDesc;
    object->kind = SQLB_OBJ_INDEX;
    *block = SQLI_IXCB{};
    block->object = object;
    block->globals = globals;
    block->table = table;
    block->nls = nullptr;  // the engine's indexes order binary, as its own row calls keep them
    block->indexId = def->indexId;
    block->flags = (def->flags & SQLD_IDEF_UNIQUE) ? SQLI_IXCB_UNIQUE : 0;
    block->keyColumnCount = def->keyCount;
    for (uint32_t i = 0; i < def->keyCount; ++i) {
        const SQLD_IDEF_KEY& k = def->keys[i];
        if (k.column >= table->columnCount) return SQLS_REQUEST_NOT_VALID;
        const SQLD_COLUMN& col = table->columns[k.column];
        block->parts[i] = SQLI_KEY_PART{k.column, uint16_t((k.flags & SQLD_IDEF_KEY_DESCENDING) ? 1 : 0), col.type,
                                        col.length, uint16_t((col.flags & SQLD_COLUMN_NULLABLE) ? SQLS_FIELD_NULLABLE : 0),
                                        0, 0, {}};
        if (!(k.flags & SQLD_IDEF_KEY_INCLUDE)) block->partCount = uint16_t(i + 1);
    }
    if (int rc = kvtIndexInitCB(block)) return rc;
    if (!withRoot) return 0;
    if (int rc = kvtIndexFindRoot(globals, object, block->indexId, &block->rootPage)) return rc;
    return sqliLoadIDXCBFromRootPage(block);
}
