// The output rows of a statement: the row array sized to the client I/O
// block, the column bindings, the block fetch, and the conversion of the
// current row into the operation's values. What the CLI wrote is the
// remote server's data: every copy is bounded by the indicator, the bound
// width and the value's own room.
#include <algorithm>
#include <cstring>

#include "drdatrace.h"
#include "drdavalues.h"
#include "drdawrap.h"
#include "sqlnls.h"
#include "sqlomem.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr const char* kOutput = "process_ouput_data";
constexpr int kMaxRows = 65535;  // the header's 16-bit row count

int raise(const char* routine, const char* text) { return sqlqgError(routine, -901, 1, -1, text); }

constexpr SQLSMALLINT kUnbound = 0;
constexpr SQLSMALLINT kUnknownKind = -32768;

// The CLI C type of an output column, kUnbound for a LOB, kUnknownKind for
// a kind outside the table (LONG VARCHAR and LONG VARGRAPHIC among them).
SQLSMALLINT outputCType(const sqlri_rcol* column) {
    switch (column->value.type) {
    case kSmallint: return SQL_C_SHORT;
    case kInteger: return SQL_C_LONG;
    case kDecimal: return SQL_C_CHAR;  // the decimal travels as text
    case kDouble: return SQL_C_DOUBLE;
    case kReal: return SQL_C_FLOAT;
    case kBigint: return SQL_C_SBIGINT;
    case kChar: case kVarchar: case kCstring: case kLstring: return column->bit_data == 1 ? SQL_C_BINARY : SQL_C_CHAR;
    case kDate: case kTime: case kTimestamp: return SQL_C_CHAR;
    case kGraphic: case kVargraphic: return KVTCLI_C_GRAPHIC;
    case kBlob: case kClob: case kDbclob: return kUnbound;
    default: return kUnknownKind;
    }
}

int32_t lobCType(uint16_t kind) { return kind == kBlob ? SQL_C_BINARY : kind == kClob ? SQL_C_CHAR : KVTCLI_C_GRAPHIC; }

}  // namespace

int DRDA_Statement::allocate_data_buffer() {
    Trace trace(kFnAllocOutput);
    sqlri_rcollist* list = nullptr;
    if (int rc = list_of(false, &list); rc != 0) return trace.result(rc);
    if (!list) return trace.result(0);
    uint16_t blocking = VX_Wrapper_Utilities::get_blocking_info(operation);
    std::vector<int32_t> widths;
    int lobs = 0;
    for (int i = 0; i < list->count; ++i) {
        sqlri_rcol* column = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(list, i, &column); rc != 0) return trace.result(rc);
        if (isLob(column->value.type)) {
            ++lobs;
            blocking = 0;  // a row's LOBs are read before the next row
        }
        widths.push_back(output_width(column));
    }
    // An area made for these values stays; one made for other values (a
    // list changed since) would be bound past its entries: it goes.
    if (output_area) {
        const AreaHeader* header = output_header();
        bool same = header->columns == widths.size();
        for (size_t i = 0; same && i < widths.size(); ++i) same = header->entries[i].width == widths[i];
        if (same) return trace.result(0);
        free_output_data_buffer();
    }
    uint32_t rows = 1;
    if (blocking != 0) {
        const uint32_t b = static_cast<uint32_t>(std::max<int32_t>(Wrapper_Utilities::get_rqrioblk(), 0));
        const uint32_t h = headerBudget(widths.size());
        const uint32_t s = rowBudget(widths);
        rows = h + s > b ? 1 : std::clamp<uint32_t>((b - h) / (s + 2), 1, kMaxRows);
    }
    const size_t size = layoutArea(nullptr, static_cast<int>(rows), true, widths);
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, size, 0, &block); rc != 0) return trace.result(rc);
    std::memset(block, 0, size);
    layoutArea(static_cast<char*>(block), static_cast<int>(rows), true, widths);
    output_area = block;
    output_area_length = static_cast<uint32_t>(size);
    if (lobs != 0) {
        void* lobBlock = nullptr;
        if (int rc = sqlogmblk(nullptr, lobListSize(lobs), 0, &lobBlock); rc != 0) return trace.result(rc);
        std::memset(lobBlock, 0, lobListSize(lobs));
        lob_list = static_cast<LobList*>(lobBlock);
        lob_list->count = lobs;
        lob_list->capacity = lobs;
    }
    if (int rc = checked(SQLSetStmtAttr(statement_handle, SQL_ATTR_ROW_ARRAY_SIZE,
                                        reinterpret_cast<SQLPOINTER>(static_cast<uintptr_t>(rows)), 0),
                         "DRDA_Statement::allocate_data_buffer");
        rc != 0)
        return trace.result(rc);
    if (int rc = checked(SQLSetStmtAttr(statement_handle, SQL_ATTR_ROW_STATUS_PTR, output_header()->status, 0),
                         "block_fetch");
        rc != 0)
        return trace.result(rc);
    if (int rc = checked(SQLSetStmtAttr(statement_handle, SQL_ATTR_ROWS_FETCHED_PTR, &rows_fetched, 0), "block_fetch");
        rc != 0)
        return trace.result(rc);
    output_header()->current = 0;
    return trace.result(0);
}

void DRDA_Statement::free_output_data_buffer() {
    // The CLI must not keep addresses inside the released block.
    if (output_area && statement_handle != SQL_NULL_HSTMT) {
        SQLFreeStmt(statement_handle, SQL_UNBIND);
        SQLSetStmtAttr(statement_handle, SQL_ATTR_ROW_STATUS_PTR, nullptr, 0);
    }
    if (output_area) sqlofmblkEx(output_area);
    if (lob_list) sqlofmblkEx(lob_list);
    output_area = nullptr;
    output_area_length = 0;
    lob_list = nullptr;
    rows_fetched = 0;
    output_bound = false;
}

int DRDA_Statement::bind_output_data() {
    Trace trace(kFnBindOutput);
    sqlri_rcollist* list = nullptr;
    if (int rc = list_of(false, &list); rc != 0) return trace.result(rc);
    if (!list || !output_area) return trace.result(0);
    for (int i = 0; i < list->count; ++i) {
        sqlri_rcol* column = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(list, i, &column); rc != 0) return trace.result(rc);
        const SQLSMALLINT ctype = outputCType(column);
        if (ctype == kUnbound) {
            output_header()->entries[i].column = column;
            continue;
        }
        if (ctype == kUnknownKind) {
            logValue(kFnBindOutput, 1, "DRDA_Statement::bind_output_data - unknown type", column->value.type);
            return trace.result(raise("bind_ouput_data", "unknown type"));
        }
        AreaEntry& entry = output_header()->entries[i];
        entry.column = column;
        if (int rc = checked(SQLBindCol(statement_handle, static_cast<SQLUSMALLINT>(i + 1), ctype, entry.data,
                                        entry.width, entry.indicator),
                             "DRDA_Statement::bind_output_data");
            rc != 0)
            return trace.result(rc);
    }
    output_bound = true;
    return trace.result(0);
}

int DRDA_Statement::block_fetch() {
    Trace trace(kFnBlockFetch);
    AreaHeader* header = output_header();
    if (!header) return trace.result(raise("block_fetch", "no output area"));
    if (header->current < rows_fetched) return trace.result(0);
    const SQLRETURN cli = SQLFetchScroll(statement_handle, SQL_FETCH_NEXT, 0);
    if (cli == SQL_NO_DATA) return trace.result(100);
    header->current = 0;
    if (cli != SQL_SUCCESS && cli != SQL_SUCCESS_WITH_INFO) {
        rows_fetched = 0;
        return trace.result(report_cli_error(SQL_HANDLE_STMT, statement_handle, "block_fetch"));
    }
    if (cli == SQL_SUCCESS_WITH_INFO) report_cli_error(SQL_HANDLE_STMT, statement_handle, "block_fetch");
    return trace.result(0);
}

int DRDA_Statement::process_output_data() {
    Trace trace(kFnProcessOutput);
    AreaHeader* header = output_header();
    if (!header || !output_bound) return trace.result(raise(kOutput, "no output area"));
    // A row the CLI did not deliver (no row, deleted) is skipped, never
    // handed over with the previous row's values.
    for (;;) {
        const SQLUSMALLINT status = header->status[header->current];
        if (status == SQL_ROW_SUCCESS || status == SQL_ROW_SUCCESS_WITH_INFO) break;
        if (status == SQL_ROW_ERROR) {
            // A row in error is never handed over, also when its records
            // are only warnings.
            const int rc = report_cli_error(SQL_HANDLE_STMT, statement_handle, "DRDA_Statement::process_output_data");
            return trace.result(rc != 0 ? rc : raise(kOutput, "row error"));
        }
        ++header->current;
        if (int rc = block_fetch(); rc != 0) return trace.result(rc);
    }
    const int row = header->current;
    lob_status = 0;
    if (lob_list) lob_list->count = lob_list->index = 0;
    // The values that the binding checked and named in the entries.
    for (int i = 0; i < header->columns; ++i) {
        const AreaEntry& entry = header->entries[i];
        if (int rc = convert_output_value(entry.column, entry, row, i); rc != 0) return trace.result(rc);
    }
    if (lob_status != 2) lob_status = 0x20;
    header->current = static_cast<uint16_t>(row + 1);
    return trace.result(0);
}

int DRDA_Statement::convert_output_value(sqlri_rcol* column, const AreaEntry& entry, int row, int index) {
    sqlz_value& value = column->value;
    if (isLob(value.type)) {
        if (!lob_list || lob_list->count >= lob_list->capacity) return raise(kOutput, "LOB list full");
        lob_list->entries[lob_list->count++] = {index, lobCType(value.type)};
        lob_status = 2;
        return 0;
    }
    const SQLLEN n = entry.indicator[row];
    if (n == SQL_NULL_DATA) {
        value.flags |= 1;
        return 0;
    }
    value.flags &= static_cast<uint16_t>(~1u);
    const int w = entry.width;
    const char* data = entry.data + static_cast<size_t>(row) * static_cast<size_t>(w);
    auto* out = static_cast<char*>(value.data);
    const int room = std::max(column->buffer_length, 0);
    // The bytes delivered: the indicator, within the bound width less the
    // terminator of a text (a longer indicator tells of a cut value).
    auto delivered = [&](int terminator) { return delivered_length(static_cast<long>(n), w, terminator); };
    auto fixedRoom = [&](int size) { return room >= size ? 0 : sqlqgError(kOutput, -302, 0); };
    switch (value.type) {
    case kSmallint: case kInteger: case kDouble: case kReal: case kBigint:
        std::memcpy(out, data, static_cast<size_t>(std::min(w, room)));
        return 0;
    case kDecimal: return convert_decimal_output(data, static_cast<size_t>(delivered(1)), &value);
    case kChar: {
        const int want = std::min(column->column_length, room);
        const int k = std::min(delivered(1), want);
        std::memcpy(out, data, static_cast<size_t>(k));
        if (k < want) std::memset(out + k, ' ', static_cast<size_t>(want - k));
        return 0;
    }
    case kGraphic: {
        const int want = std::min(column->column_length, room) / 2 * 2;
        const int k = std::min(delivered(2), want) / 2 * 2;
        std::memcpy(out, data, static_cast<size_t>(k));
        swap_graphic_order(out, static_cast<size_t>(k));
        if (k < want)
            sqlnlsBlankPad(sqlqg_get_vxfmp_app_cb()->codepage_area, 1, out, static_cast<size_t>(k / 2),
                           static_cast<size_t>(want / 2), value.codepage != 0 ? value.codepage : 1200);
        return 0;
    }
    case kVarchar: case kLstring: {
        const int k = std::min(std::min(delivered(1), w - 2), room);
        if (k > 0) std::memcpy(out, data, static_cast<size_t>(k));
        value.length = static_cast<int16_t>(std::max(k, 0));
        return 0;
    }
    case kVargraphic: {
        const int k = std::min(std::min(delivered(2), w - 2), room) / 2 * 2;
        if (k > 0) std::memcpy(out, data, static_cast<size_t>(k));
        swap_graphic_order(out, static_cast<size_t>(std::max(k, 0)));
        value.length = static_cast<int16_t>(std::max(k, 0));
        return 0;
    }
    case kCstring: {
        const int k = std::min(delivered(1), room - 1);
        if (k < 0) return sqlqgError(kOutput, -302, 0);
        std::memcpy(out, data, static_cast<size_t>(k));
        out[k] = '\0';
        value.length = static_cast<int16_t>(k);
        return 0;
    }
    case kDate:
        if (int rc = fixedRoom(4); rc != 0) return rc;
        return convert_date(data, static_cast<size_t>(delivered(1)), reinterpret_cast<uint8_t*>(out));
    case kTime:
        if (int rc = fixedRoom(3); rc != 0) return rc;
        return convert_time(data, static_cast<size_t>(delivered(1)), reinterpret_cast<uint8_t*>(out));
    case kTimestamp:
        if (int rc = fixedRoom(10); rc != 0) return rc;
        return convert_timestamp_output(data, static_cast<size_t>(delivered(1)), reinterpret_cast<uint8_t*>(out));
    default:
        logValue(kFnProcessOutput, 1, "DRDA_Statement::process_output_data - unknown type", value.type);
        return raise(kOutput, "unknown type");
    }
}
