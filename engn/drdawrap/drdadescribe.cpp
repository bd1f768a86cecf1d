// The description of a pass-through result: each result column's CLI SQL
// type mapped to the engine's descriptor kind, length and code page.
#include <cstring>

#include "drdatrace.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

namespace {

// 128 characters and a terminator.
constexpr int kNameSize = 129;

// For these server kinds describedAs turns a long type into the varying one when its size is small
// enough.
bool longNarrowed(int serverKind) { return serverKind == 2 || serverKind == 3 || serverKind == 4 || serverKind == 6; }

}  // namespace

// Returns false for a type it does not know and leaves *d untouched. The third field says whether
// the column takes the connection's code page; describe passes 0 for the others.
bool drda::describedAs(SQLSMALLINT type, SQLULEN size, int serverKind, Described* d) {
    const auto length = static_cast<int32_t>(size);
    switch (type) {
    case SQL_CHAR: *d = {452, length, true}; return true;
    case SQL_VARCHAR: *d = {448, length, true}; return true;
    // With server kind 3, a size of 32000 gives 448, while 32673 gives 456. With server kind 1
    // both give 456.
    case SQL_LONGVARCHAR:
        *d = {static_cast<int16_t>(longNarrowed(serverKind) && size <= 32672 ? 448 : 456), length, true};
        return true;
    // Binary data shares the character kinds and is told apart by the false flag. A size of 254
    // stays 452 and 255 becomes 448.
    case SQL_BINARY: *d = {static_cast<int16_t>(size <= 254 ? 452 : 448), length, false}; return true;
    case SQL_VARBINARY: *d = {448, length, false}; return true;
    // The CLI counts double-byte characters here and the descriptor counts bytes: a size of 10
    // becomes 20.
    case KVTCLI_GRAPHIC: *d = {468, 2 * length, true}; return true;
    case KVTCLI_VARGRAPHIC: *d = {464, 2 * length, true}; return true;
    case KVTCLI_LONGVARGRAPHIC:
        *d = {static_cast<int16_t>(longNarrowed(serverKind) && size <= 16336 ? 464 : 472), length, true};
        return true;
    // The length is the precision. The scale does not pass through here; describe hands it to the
    // descriptor from digits.
    case SQL_NUMERIC: case SQL_DECIMAL: *d = {484, length, false}; return true;
    case SQL_INTEGER: *d = {496, 4, false}; return true;
    case SQL_SMALLINT: case SQL_TINYINT: case SQL_BIT: *d = {500, 2, false}; return true;
    case SQL_BIGINT: *d = {492, 8, false}; return true;
    case SQL_REAL: *d = {480, 4, false}; return true;
    case SQL_FLOAT: case SQL_DOUBLE: *d = {480, 8, false}; return true;
    // Dates, times and timestamps are described as text, so the lengths are character counts:
    // yyyy-mm-dd takes 10 and hh:mm:ss takes 8.
    case SQL_DATE: case SQL_TYPE_DATE: *d = {384, 10, true}; return true;
    case SQL_TIME: case SQL_TYPE_TIME: *d = {388, 8, true}; return true;
    case SQL_TIMESTAMP: case SQL_TYPE_TIMESTAMP: *d = {392, 26, true}; return true;
    default: return false;
    }
}

int DRDA_Statement::describe(Runtime_Data_Desc_List* list) {
    Trace trace(kFnDescribe);
    sqlri_rpassthru* info = VX_Wrapper_Utilities::get_runtime_passthru_info(VX_Wrapper_Utilities::get_runtime_op(operation));
    sqlri_rpassthru ignored{};
    // Without runtime information the flags go to this local and are dropped, so the code below
    // needs no null test.
    if (!info) info = &ignored;
    if (int rc = list->set_number_of_values(result_column_count); rc != 0) return trace.result(rc);
    // In any other state the CLI is not asked: the list has its size but receives no descriptors,
    // and the result counts as described.
    if (result_columns_state != 1) {
        info->described = 1;
        return trace.result(0);
    }
    const uint16_t codepage = connection ? connection->get_codepage() : 0;
    // CLI columns count from 1 and the list from 0, hence i - 1 further down.
    for (int i = 1; i <= result_column_count; ++i) {
        SQLCHAR name[kNameSize] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        const SQLRETURN cli = SQLDescribeCol(statement_handle, static_cast<SQLUSMALLINT>(i), name, kNameSize,
                                             &nameLength, &type, &size, &digits, &nullable);
        // Success with information, such as a cut column name, is reported but the loop goes on
        // with the values received.
        if (cli != SQL_SUCCESS) {
            const int rc = report_cli_error(SQL_HANDLE_STMT, statement_handle, "DRDA_Statement::describe");
            if (cli != SQL_SUCCESS_WITH_INFO) {
                info->describe_failed = 1;
                return trace.result(rc);
            }
        }
        Described d{};
        if (!describedAs(type, size, server_kind, &d))
            return trace.result(sqlqgError("sqlqg_drda_operation", -901, 1, -1, "Describe found bad type"));
        // The bound keeps the length at 128 or less even if the name fills its buffer.
        const auto length = static_cast<int16_t>(strnlen(reinterpret_cast<const char*>(name), kNameSize - 1));
        int rc = 0;
        // Both the allocation and the constructor can report through rc, so a non-null pointer is
        // not enough: the list gets the descriptor only while rc is 0. For DECIMAL(31,2) the two
        // byte arguments are 31 and 2.
        auto* desc = new (&rc) Runtime_Data_Desc(&rc, d.kind, d.length, d.connectionCodepage ? codepage : 0,
                                                 nullable != 0 ? 1 : 0, static_cast<uint8_t>(size & 0xFF),
                                                 static_cast<uint8_t>(digits & 0xFF),
                                                 reinterpret_cast<const char*>(name), length, 0);
        if (!desc) rc = sqlqgError("sqlqg_drda_operation", -1822, 1, -1, "no descriptor");
        if (rc == 0) rc = list->set_ith_value(desc, i - 1);
        if (rc != 0) {
            delete desc;  // the list did not take it
            info->describe_failed = 1;
            return trace.result(rc);
        }
    }
    // Reached only when each column's descriptor is in the list.
    info->described = 1;
    return trace.result(0);
}
