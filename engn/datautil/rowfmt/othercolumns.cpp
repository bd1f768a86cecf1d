// DATALINK and structured-type columns of a row. Neither is enabled in this
// engine (such columns are refused when a table is made), so the formatters
// answer the engine's refusals; their checks run on table descriptors that
// name such columns.
#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "rowwrite.h"
#include "sqldz.h"
#include "sqluint.h"

using namespace sqlurow;

namespace {

// The DATALINK value's link type and control word.
constexpr uint32_t kLinkTypeAt = 4, kControlAt = 8, kDatalinkHead = 12;
constexpr uint32_t kLinkUrl = 3;
constexpr uint32_t kControlBits = 0x300000;
// The request code under which a table with DATALINK columns takes values.
constexpr uint32_t kDatalinkRequest = 66560;
// The longest linear form of a structured value.
constexpr uint32_t kLongestLinear = 32768;

uint32_t word32(const sqlz_value* v, uint32_t at) {
    const auto* p = static_cast<const uint8_t*>(v->data) + at;
    return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24);
}

}  // namespace

extern "C" int sqldFmtD(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_TCB* table,
                        uint32_t column, uint32_t, uint32_t* running, uint32_t slotOffset, uint32_t* recordLength,
                        const sqlz_value* value) {
    const SQLD_COLUMN& c = table->columns[column];
    const bool isNull = (value->flags & SQLZ_VALUE_NULL) != 0;
    if (isNull && (c.flags & SQLD_COLUMN_NOT_NULL)) return sqluNullNotAllowed(agent, "sqldFmtD", table, column);
    // The agent carries no request code of its own here: a table with
    // DATALINK columns refuses every value outside the DATALINK request.
    const uint32_t request = 0;
    if ((table->flags & SQLD_TCB_DATALINKS) && request != kDatalinkRequest)
        return sqldSetupSQLCA(SQLD_TABLE_STATE_REFUSED, table->poolId, table->tableId, table->tableKind,
                              table->schema ? table->schema : "", table->schema ? table->schemaLength : 0,
                              table->name ? table->name : "", table->name ? table->nameLength : 0, "sqldmupd", 21);
    if (isNull) return 0;
    if (!value->data || value->length < int16_t(kDatalinkHead)) return SQLR_NOT_CONVERTIBLE;
    if (word32(value, kControlAt) & kControlBits) {
        const char* tokens[1] = {"35"};
        sqlzesmt(agent, 1, nullptr, tokens);
        return SQLD_DATALINK_CONTROL;
    }
    if (const uint32_t link = word32(value, kLinkTypeAt); link != kLinkUrl) {
        char text[64];
        snprintf(text, sizeof text, "This subtype not yet supported\n%u", link);
        sqluReportErrToDiag(text, SQLD_DATALINK_SUBTYPE, intptr_t(link), __LINE__, "sqluCodePage");
        return SQLD_DATALINK_SUBTYPE;
    }
    uint32_t length = 0;
    if (const int rc = reserve(*table, *running, uint32_t(value->length))) return rc;
    if (const int rc = sqldzdurl_insert_column(agent, table, column, value, dataAt(record, *running), &length, 0,
                                               oldRow, 0))
        return rc;
    place(record, column, slotOffset, *running, length);
    advance(running, recordLength, length);
    return 0;
}

extern "C" int sqldFmtA(sqle_agent_privatecb* agent, const void* oldRow, uint8_t* record, SQLD_TCB* table,
                        uint32_t column, uint32_t, uint32_t* running, int32_t* warning, uint32_t slotOffset,
                        uint32_t* recordLength, const sqlz_value* value) {
    const SQLD_COLUMN& c = table->columns[column];
    if (value->flags & SQLZ_VALUE_NULL)
        return (c.flags & SQLD_COLUMN_NOT_NULL) ? sqluNullNotAllowed(agent, "sqldFmtA", table, column) : 0;
    // Linearised in scratch first: the row's room is checked before it moves.
    static thread_local uint8_t scratch[kLongestLinear];
    sqlz_value target{c.type, c.length, uint16_t(c.flags & 3), 0, scratch};
    const uint32_t mode = oldRow ? SQLU_STORE_MISSING : SQLU_STORE_NEW;
    const int rc = sqlydLinearizeADT(agent, table, mode, column, value, &target, oldRow, 1);
    if (rc == 1) *warning = 1;
    else if (rc != 0) return rc;
    const uint32_t length = target.length > 0 ? uint32_t(target.length) : 0;
    if (const int rrc = reserve(*table, *running, length)) return rrc;
    memcpy(dataAt(record, *running), scratch, length);
    place(record, column, slotOffset, *running, length);
    advance(running, recordLength, length);
    return 0;
}
