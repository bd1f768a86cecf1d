// The LOB contents of a fetched row, read in pieces of 10240 bytes into the
// caller's buffer; the LOB status tells whether the LOB continues, whether
// another LOB of the row follows, and whether the LOB returned is the one
// the caller named.
#include <algorithm>

#include "drdatrace.h"
#include "drdavalues.h"
#include "drdawrap.h"
#include "sqlqg.h"

using namespace drda;

namespace {

constexpr uint32_t kPiece = 10240;
constexpr int32_t kLobNotNamed = 4;
constexpr int32_t kLobContinues = 8;
constexpr int32_t kLobNext = 0x10;
constexpr int32_t kLobLast = 0x30;

// The room the CLI takes for its terminator after a piece.
uint32_t terminatorRoom(int32_t ctype) { return ctype == SQL_C_CHAR ? 1 : ctype == KVTCLI_C_GRAPHIC ? 2 : 0; }

}  // namespace

int DRDA_Statement::fetch_lob(int32_t* column, uint32_t length, int32_t* returned, int32_t* total, char* buffer) {
    Trace trace(kFnFetchLob);
    if (!lob_list || lob_list->count <= 0 || lob_list->index >= lob_list->count)
        return trace.result(sqlqgError("sqlqg_drda_operation", -901, 1, -1, "no LOB in the row"));
    const LobEntry current = lob_list->entries[lob_list->index];
    lob_status = 0;
    if (current.column != *column) {
        *column = current.column;
        lob_status = kLobNotNamed;
    }
    uint32_t piece = kPiece, pieces = length / kPiece;
    if (length < 2) {
        pieces = 0;
    } else if (length - 2 < kPiece) {
        piece = length - 2;
        pieces = 1;
    }
    *returned = 0;
    int32_t sum = *total;
    const uint32_t terminator = terminatorRoom(current.ctype);
    bool complete = false;
    for (uint32_t k = 0; k < pieces && !complete; ++k) {
        // Each call stays within the caller's buffer, terminator included.
        const uint32_t offset = k * piece;
        const uint32_t ask = std::min(piece + terminator, length - offset);
        const uint32_t room = ask - std::min(ask, terminator);
        SQLLEN got = 0;
        const SQLRETURN cli = SQLGetData(statement_handle, static_cast<SQLUSMALLINT>(current.column + 1), current.ctype,
                                         buffer + offset, static_cast<SQLLEN>(ask), &got);
        if (cli == SQL_NO_DATA) {
            complete = true;  // read whole before: nothing more to add
        } else if (cli != SQL_SUCCESS && cli != SQL_SUCCESS_WITH_INFO) {
            return trace.result(report_cli_error(SQL_HANDLE_STMT, statement_handle, "DRDA_Statement::fetch_lob"));
        } else if (got == SQL_NULL_DATA) {
            sqlri_rcollist* list = nullptr;
            sqlri_rcol* value = nullptr;
            if (list_of(false, &list) == 0 && list &&
                VX_Wrapper_Utilities::get_runtime_column_info(list, current.column, &value) == 0)
                value->value.flags |= 1;
            complete = true;
        } else if (got == SQL_NO_TOTAL || static_cast<SQLULEN>(got) > room) {
            sum += static_cast<int32_t>(room);
            *returned += static_cast<int32_t>(room);
        } else {
            sum += static_cast<int32_t>(got);
            *returned += static_cast<int32_t>(got);
            complete = true;
        }
    }
    if (current.ctype == KVTCLI_C_GRAPHIC) swap_graphic_order(buffer, static_cast<size_t>(*returned));
    *total = sum;
    if (!complete) {
        lob_status |= kLobContinues;
        return trace.result(0);
    }
    if (lob_list->index < lob_list->count - 1) {
        lob_status |= kLobNext;
        ++lob_list->index;
    } else {
        lob_status |= kLobLast;
        lob_list->index = 0;
    }
    return trace.result(0);
}
