// The table lookups of the utilities: a table's file id through the
// agent's UC interface, and its quiesce information.
#include <cstring>

#include "sqlr.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

namespace {

constexpr const char* kProbe = "SQLUVUTL";
// A code whose sqlca the lookup has set itself.
constexpr int32_t kOwnSqlca = static_cast<int32_t>(0x8012007E);

}  // namespace

extern "C" int sqluvGetTableFid(sqle_agent_privatecb* agent, const char* schema, const char* table, uint16_t* fileId,
                                uint16_t* poolId, uint32_t* tableFlags, uint16_t* indexPoolId, sqlca* ca) {
    // The request runs on private areas; the interface is given back whole.
    const SQLE_UC_INTERFACE saved = agent->uc;
    sqlca own{};
    char name[SQLU_TABLE_IDENTITY_SIZE + 1] = {};
    if (table) std::memcpy(name, table, strnlen(table, SQLU_TABLE_IDENTITY_SIZE));
    uint16_t id = 0, pool = 0, indexPool = 0;
    uint32_t flags = 0;
    SQLE_UC_INTERFACE& uc = agent->uc;
    uc.ca = &own;
    int rc = sqlu_build_UCintfc(agent, schema, name, SQLU_REQ_GET_FID, &id, &pool, &flags, &indexPool, nullptr, &own,
                                &uc, nullptr, nullptr, nullptr, nullptr, nullptr);
    if (rc == 0) {
        uc.state |= SQLE_UC_STATE_RDS_ROLLBACK;
        rc = sqlrr_getfid(&uc);
    }
    agent->uc = saved;
    if (rc != 0 && rc != kOwnSqlca) {
        const sqluv_sqlca_token token{&rc, SQLUV_TOKEN_INT};
        sqluv_update_sqlca(SQLU_SQLCODE_SYSTEM_ERROR, kProbe, 1, &token, &own);
    }
    sqluStampUnitOfWork(agent);
    if (own.sqlcode != 0) {
        *ca = own;
        return own.sqlcode;
    }
    if (fileId) *fileId = id;
    if (poolId) *poolId = pool;
    if (tableFlags) *tableFlags = flags;
    if (indexPoolId) *indexPoolId = indexPool;
    return 0;
}

extern "C" int sqluvQuiesceTableInfo(const char* schema, const char* table, uint32_t* poolId, uint16_t* tableId,
                                     uint32_t* poolCount, uint16_t* kind, int32_t* found, int32_t* kindU,
                                     uint16_t* poolList, sqlca* ca) {
    const int16_t node = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    uint32_t pool = 0;
    uint16_t id = 0;
    uint8_t kinds[2] = {};
    // The route-in pads the schema with blanks to 8 characters; the catalog
    // keeps it without them.
    size_t schemaLength = schema ? strnlen(schema, 128) : 0;
    while (schemaLength > 0 && schema[schemaLength - 1] == ' ') --schemaLength;
    const int rc = sqlr_quiesce_table_info(schema, uint16_t(schemaLength), table,
                                           uint16_t(table ? strnlen(table, 128) : 0), node, &pool, &id, kinds,
                                           poolList, poolCount, found, kindU, ca);
    *poolId = pool;
    *tableId = id;
    *kind = kinds[0];
    return rc;
}
