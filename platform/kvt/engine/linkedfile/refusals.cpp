// The linked-file and structured-type services, not enabled in this engine:
// each call refuses at once and touches nothing, its length outputs zero.
#include "kvtexport.h"
#include "sqldz.h"

extern "C" {

KVT_EXPORT int sqldz_init_DLR(struct sqle_agent_privatecb*, void*) { return SQLD_LINKED_FILES_DISABLED; }
KVT_EXPORT int sqldzSetRecordIdOfLastItems(struct sqle_agent_privatecb*, uint32_t) { return SQLD_LINKED_FILES_DISABLED; }
KVT_EXPORT int sqldz_at_commit_point_1(struct sqle_agent_privatecb*) { return SQLD_LINKED_FILES_DISABLED; }
KVT_EXPORT int sqldz_at_commit_point_2(struct sqle_agent_privatecb*) { return SQLD_LINKED_FILES_DISABLED; }
KVT_EXPORT int sqldz_at_commit_point_3(struct sqle_agent_privatecb*) { return SQLD_LINKED_FILES_DISABLED; }

KVT_EXPORT int sqldziurl_load_bindin(const void*, void*, void*, int32_t, int32_t, int32_t, const void*, int32_t) {
    return SQLD_LINKED_FILES_DISABLED;
}

KVT_EXPORT int sqldzdurl_insert_column(struct sqle_agent_privatecb*, SQLD_TCB*, uint32_t, const sqlz_value*, void*,
                                       uint32_t* length, uint32_t, const void*, uint32_t) {
    if (length) *length = 0;
    return SQLD_LINKED_FILES_DISABLED;
}

KVT_EXPORT int sqldzdurl_delete_column(struct sqle_agent_privatecb*, SQLD_TCB*, uint32_t, const sqlz_value*) {
    return SQLD_LINKED_FILES_DISABLED;
}

KVT_EXPORT int sqlydDelobNDeleteLobInADT(struct sqle_agent_privatecb*, SQLD_TCB*, uint32_t, const sqlz_value*) {
    return SQLD_STRUCTURED_DISABLED;
}

KVT_EXPORT int sqlydLinearizeADT(struct sqle_agent_privatecb*, SQLD_TCB*, uint32_t, uint32_t, const sqlz_value*,
                                 sqlz_value* target, const void*, uint32_t) {
    if (target) target->length = 0;
    return SQLD_STRUCTURED_DISABLED;
}

}  // extern "C"
