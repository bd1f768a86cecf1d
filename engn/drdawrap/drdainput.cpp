// The input values of a statement: its one-row input area, the literals
// written into the statement text in place of their markers, the CLI
// parameters bound to the area for the other values, the filling of the
// area before each execution, and the marker rewrite of a pass-through.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "drdatrace.h"
#include "drdavalues.h"
#include "drdawrap.h"
#include "sqlomem.h"
#include "sqlqg.h"
#include "sqlv.h"

using namespace drda;

namespace {

constexpr const char* kOperation = "sqlqg_drda_operation";
constexpr int kLiteralBufferSize = 65536;
constexpr int kDecimalTextSize = 36;

int raise(const char* routine, const char* text) { return sqlqgError(routine, -901, 1, -1, text); }
// The -302 for a value that doesn't fit its entry of the input area.
int tooLong() { return sqlqgError("process_input_data", -302, 0); }

// The CLI binding of a value by the kind it travels in.
struct Binding {
    SQLSMALLINT ctype, sqltype;
    SQLULEN size;
    SQLSMALLINT digits;
    // Bytes to skip in the area entry before the value itself: 2 for the varying kinds, whose
    // entry starts with a 16-bit length, and 0 for the others.
    int offset;
    SQLLEN length;
};

// A number travels as its numeric target kind, or as decimal text when that target is no number;
// other values keep their own kind. The binding and the filling of the area both ask here, so the
// C type told to the CLI matches the bytes stored. Change the rule in one place only and the CLI
// would misread the area.
uint16_t sendKind(const sqlri_rcol* column) {
    if (!isNumber(column->value.type)) return column->value.type;
    const uint16_t target = numeric_target_kind(column);
    return isNumber(target) ? target : static_cast<uint16_t>(kDecimal);
}

// Maps a column to its CLI types, sizes and place in the entry. An unknown kind returns false and
// leaves *b untouched, and bind_input_data turns that into an error.
bool bindingOf(const sqlri_rcol* column, Binding* b) {
    const sqlz_value& value = column->value;
    const bool binary = isBinary(column);
    const SQLSMALLINT charC = binary ? SQL_C_BINARY : SQL_C_CHAR;
    auto sqlOf = [&](SQLSMALLINT plain) -> SQLSMALLINT { return binary ? SQL_BINARY : plain; };
    const SQLULEN columnSize = static_cast<SQLULEN>(column->column_length > 0 ? column->column_length : 0);
    // The CLI counts graphic sizes in two-byte characters, so a maximum_length of 40 gives 20. A
    // negative length counts as 0.
    const SQLULEN graphicSize = static_cast<SQLULEN>(column->maximum_length / 2 > 0 ? column->maximum_length / 2 : 0);
    const SQLLEN valueLength = value.length > 0 ? value.length : 0;
    switch (sendKind(column)) {
    case kSmallint: *b = {SQL_C_SSHORT, SQL_SMALLINT, 0, 0, 0, 2}; return true;
    case kInteger: *b = {SQL_C_SLONG, SQL_INTEGER, 0, 0, 0, 4}; return true;
    case kDecimal:
        // A value of another numeric type with no maximum_length gives no shape to go by, so it is
        // bound with 31 digits and no scale. Otherwise decimal_shape decides: precision 9 and
        // scale 2 give a length of 11, two more than the digits, as text with a sign and a point
        // takes.
        if (column->maximum_length == 0 && value.type != kDecimal) {
            *b = {SQL_C_CHAR, SQL_DECIMAL, 31, 0, 0, 34};
        } else {
            int precision, scale;
            decimal_shape(column, &precision, &scale);
            *b = {SQL_C_CHAR, SQL_DECIMAL, static_cast<SQLULEN>(precision), static_cast<SQLSMALLINT>(scale), 0,
                  precision + 2};
        }
        return true;
    case kDouble: *b = {SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, 0, 8}; return true;
    case kReal: *b = {SQL_C_FLOAT, SQL_FLOAT, 0, 0, 0, 4}; return true;
    case kBigint: *b = {SQL_C_SBIGINT, SQL_BIGINT, 0, 0, 0, 8}; return true;
    case kChar: case kCstring: case kLstring:
        *b = {charC, sqlOf(SQL_CHAR), columnSize, 0, 0, valueLength};
        return true;
    // Offset 2 steps over the length prefix that process_input_value writes, so that the CLI sees
    // only the bytes of the value.
    case kVarchar: *b = {charC, sqlOf(SQL_VARCHAR), columnSize, 0, 2, sent_length(column)}; return true;
    case kLongVarchar:
        *b = {charC, sqlOf(SQL_LONGVARCHAR), kLongWidth, 0, 0, kLongWidth};
        return true;
    case kLongVargraphic:
        *b = {charC, sqlOf(KVTCLI_LONGVARGRAPHIC), kLongWidth, 0, 0, kLongWidth};
        return true;
    case kGraphic: *b = {KVTCLI_C_GRAPHIC, KVTCLI_GRAPHIC, graphicSize, 0, 0, valueLength}; return true;
    case kVargraphic: *b = {KVTCLI_C_GRAPHIC, KVTCLI_VARGRAPHIC, graphicSize, 0, 2, valueLength}; return true;
    // Date and time go in as six-byte CLI structures but are declared to the server as character
    // data, while a timestamp keeps its own SQL type.
    case kDate: *b = {SQL_C_DATE, SQL_CHAR, 11, 0, 0, 6}; return true;
    case kTime: *b = {SQL_C_TIME, SQL_CHAR, 9, 0, 0, 6}; return true;
    // The column size is the timestamp's full text, so that no driver cuts
    // its seconds or fraction.
    case kTimestamp: *b = {SQL_C_TIMESTAMP, SQL_TIMESTAMP, 26, 6, 0, 16}; return true;
    default: return false;
    }
}

}  // namespace

int DRDA_Statement::list_of(bool input, sqlri_rcollist** list) const {
    *list = nullptr;
    // An operation without a runtime part is no error here: the result is 0 with a null list.
    // Callers therefore have to test the list as well as the return code.
    Runtime_Operation* runtime = VX_Wrapper_Utilities::get_runtime_op(operation);
    if (!runtime) return 0;
    return input ? VX_Wrapper_Utilities::get_runtime_input_column_list(runtime, list)
                 : VX_Wrapper_Utilities::get_runtime_output_column_list(runtime, list);
}

// MAX_HEX_LIT_LEN and MAX_CHAR_LIT_LEN of the server, 254 when not defined.
int DRDA_Statement::literal_limits(int* maxHex, int* maxChar) const {
    *maxHex = *maxChar = kDefaultLiteralLimit;
    Catalog_Info* options = connection && connection->drda_server() ? connection->drda_server()->get_options() : nullptr;
    if (!options) return 0;
    struct Limit {
        const char* name;
        int* value;
    };
    for (const Limit& limit : {Limit{"MAX_HEX_LIT_LEN", maxHex}, Limit{"MAX_CHAR_LIT_LEN", maxChar}}) {
        Catalog_Option* option = nullptr;
        const int rc = options->get_option(limit.name, static_cast<int>(std::strlen(limit.name)), &option);
        // A missing option keeps the default, while another failure of the lookup ends the read.
        if (rc == SQLQG_NOT_PRESENT) continue;
        if (rc != 0) return rc;
        char* end = nullptr;
        const long n = std::strtol(option->get_value(), &end, 10);
        // A text without leading digits or a number outside 0 to 65536 leaves the default in
        // place: "300" sets 300, "abc" and "70000" change nothing. The upper bound is the size of
        // the buffer that literals are printed into.
        if (end != option->get_value() && n >= 0 && n <= kLiteralBufferSize) *limit.value = static_cast<int>(n);
    }
    return 0;
}

int DRDA_Statement::allocate_input_data_buffer() {
    Trace trace(kFnAllocInput);
    if (!operation) {
        logText(kFnAllocInput, 1, "DRDA_Statement::allocate_input_data_buffer - operation NULL");
        return trace.result(raise("allocate_input_data_buffer", "Operation NULL"));
    }
    sqlri_rcollist* list = nullptr;
    if (int rc = list_of(true, &list); rc != 0) return trace.result(rc);
    if (!list) {
        logText(kFnAllocInput, 2, "DRDA_Statement::runtime_data NULL");
        return trace.result(raise("allocate_input_data_buffer", "runtime_Data Null"));
    }
    std::vector<int32_t> widths;
    for (int i = 0; i < list->count; ++i) {
        sqlri_rcol* column = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(list, i, &column); rc != 0) return trace.result(rc);
        widths.push_back(input_width(column));
    }
    // The first layoutArea call has no block and only measures; the second, with the same widths,
    // sets up the entries in the block. Both calls need identical arguments, or the entries could
    // reach past the allocated size.
    const size_t size = layoutArea(nullptr, 1, false, widths);
    if (input_area && size == input_area_length) return trace.result(0);
    // Freed before the new request, so a failed allocation leaves a null area of length 0 and a
    // later call starts afresh.
    free_input_data_buffer();
    void* block = nullptr;
    if (int rc = sqlogmblk(nullptr, size, 0, &block); rc != 0) return trace.result(rc);
    // The clearing has to come before layoutArea, whose entries it would otherwise wipe out.
    std::memset(block, 0, size);
    layoutArea(static_cast<char*>(block), 1, false, widths);
    input_area = block;
    input_area_length = static_cast<uint32_t>(size);
    return trace.result(0);
}

// Clearing the pointer and length makes a second call harmless and tells bind_input_markers and
// process_input_data that an area must be allocated. Parameters already bound point into the
// block, so they must be bound again before the next execution.
void DRDA_Statement::free_input_data_buffer() {
    if (input_area) sqlofmblkEx(input_area);
    input_area = nullptr;
    input_area_length = 0;
}

// For each non-null value marked as a literal, its markers in the statement are replaced by its
// printed text. A value that can't be printed as a literal is switched to binding instead. This
// must run before the markers are bound, because scan_input_markers goes by the literal state left
// here.
int DRDA_Statement::substitute_input_literals(sqlri_rcollist* list) {
    Trace trace(kFnSubstitute);
    int maxHex = 0, maxChar = 0;
    bool limitsRead = false;
    void* block = nullptr;
    // Every exit after this point goes through done, which releases the literal buffer if one was
    // allocated.
    auto done = [&](int rc) {
        if (block) sqlofmblkEx(block);
        return trace.result(rc);
    };
    for (int i = 0; i < list->count; ++i) {
        sqlri_rcol* column = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(list, i, &column); rc != 0) return done(rc);
        if (column->literal == 2) column->literal = 1;  // every preparation tries the literal again
        // A null is left as a marker even when flagged as a literal; scan_input_markers and
        // process_input_data treat it as bound too.
        if (column->literal != 1 || isNull(column->value)) continue;
        char marker[24];
        // The trailing blank belongs to the match: without it ":H1" would also match the start of
        // ":H12 ".
        std::snprintf(marker, sizeof marker, ":H%d ", i);
        // The marker as written, ":H3 " (":H03 " is none of value 3's).
        const size_t markerLength = std::strlen(marker);
        auto find = [&] {
            int at = operation->find_host_var(0);
            while (at >= 0 && std::strncmp(operation->get_SQL_statement() + at, marker, markerLength) != 0)
                at = operation->find_host_var(at + 1);
            return at;
        };
        // The search starts again from the front after each insertion, since the literal may
        // differ in length from its marker and shift the rest. It ends when no marker of this
        // value is left.
        for (int at = find(); at >= 0; at = find()) {
            // The limits and the buffer are fetched at the first marker that needs them, so a
            // statement without literals costs neither.
            if (!limitsRead) {
                if (int rc = literal_limits(&maxHex, &maxChar); rc != 0) return done(rc);
                limitsRead = true;
            }
            if (!block)
                if (int rc = sqlogmblk(nullptr, kLiteralBufferSize, 0, &block); rc != 0) return done(rc);
            int length = 0;
            char* text = static_cast<char*>(block);
            // One byte of the buffer is held back for the blank appended below.
            const int printed = printCol(maxHex, maxChar, text, kLiteralBufferSize - 1, column, &length);
            // Codes below kLiteralRefused are real errors and end the substitution; the two
            // outcomes tested next only hand the value over to binding.
            if (printed < kLiteralRefused) return done(printed);
            if (printed == kLiteralRefused || printed == kLiteralNoRoom) {
                column->literal = 2;  // bound at this preparation; its markers stay
                break;
            }
            // The marker's blank stays after the literal, which would
            // otherwise run into the next word of the text.
            text[length++] = ' ';
            if (int rc = operation->insert_into_SQL_statement(marker, text, length, at); rc != 0) return done(rc);
        }
    }
    return done(0);
}

// Walks the markers from left to right and calls bind for each one that is still to be bound. The
// CLI numbers parameters by position from 1, not by value: markers ":H0 ", ":H2 ", ":H0 " give
// parameters 1, 2 and 3 for values 0, 2 and 0, so a value used twice is bound twice.
int scan_input_markers(Remote_Operation* operation, sqlri_rcollist* list,
                       const std::function<int(const sqlri_rcol*, int, int16_t)>& bind) {
    int16_t parameter = 0;
    for (int at = operation->find_host_var(0); at >= 0;) {
        const int n = operation->get_host_var_number(at);
        sqlri_rcol* column = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(list, n, &column); rc != 0) return rc;
        // A non-null literal takes no parameter number, which would shift all the later ones.
        const bool bound = column->literal != 1 || isNull(column->value);
        if (bound) {
            ++parameter;
            if (int rc = bind(column, n, parameter); rc != 0) return rc;
        }
        const int next = operation->move_host_var_ptr(at, bound);
        // A negative position would make the loop end as if all markers were bound, so it is
        // raised as an error.
        if (next < 0) return raise(kOperation, "marker not moved");
        at = operation->find_host_var(next);
    }
    return 0;
}

// Works in place and keeps the length: ":H12," becomes "?" and three blanks before the comma.
void rewrite_passthru_markers(std::string& text) {
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        // A doubled quote inside a string flips the state twice, so the text after it still counts
        // as quoted.
        if (text[i] == '\'') {
            quoted = !quoted;
        } else if (!quoted && text[i] == ':' && i + 1 < text.size() && text[i + 1] == 'H') {
            text[i] = '?';
            text[++i] = ' ';
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') text[++i] = ' ';
        }
    }
}

int DRDA_Statement::bind_input_markers(sqlri_rcollist* list) {
    Trace trace(kFnBindMarkers);
    // A pass-through opened without a preparation of ours has no area yet.
    if (!input_area)
        if (int rc = allocate_input_data_buffer(); rc != 0) return trace.result(rc);
    // n picks the value's entry in the area, parameter its position in the statement; the two
    // differ as soon as a value repeats or stands in the text.
    return trace.result(scan_input_markers(operation, list, [this](const sqlri_rcol* column, int n, int16_t parameter) {
        return bind_input_data(column, n, parameter);
    }));
}

int DRDA_Statement::bind_input_data(const sqlri_rcol* column, int n, int16_t parameter) {
    Trace trace(kFnBindInput);
    Binding b{};
    if (!bindingOf(column, &b)) {
        logValue(kFnBindInput, 1, "DRDA_Statement:: bind_input_data - unknown type", column->value.type);
        return trace.result(raise("bind_input_data", "unknown type"));
    }
    AreaEntry& entry = input_header()->entries[n];
    // The CLI keeps these addresses and reads the data and the indicator only at execution. The
    // area must therefore stay where it is until then, and process_input_data can refill it for
    // each execution without binding again.
    const SQLRETURN cli = SQLBindParameter(statement_handle, static_cast<SQLUSMALLINT>(parameter), SQL_PARAM_INPUT,
                                           b.ctype, b.sqltype, b.size, b.digits, entry.data + b.offset, b.length,
                                           entry.indicator);
    return trace.result(checked(cli, "DRDA_Statement::bind_input"));
}

// Refreshes the one-row area from the current values before an execution. Entry i belongs to value
// i of the list, the same index the binding used.
int DRDA_Statement::process_input_data() {
    Trace trace(kFnProcessInput);
    sqlri_rcollist* list = nullptr;
    if (int rc = list_of(true, &list); rc != 0) return trace.result(rc);
    if (!list) {
        logText(kFnProcessInput, 1, "DRDA_Statement::process_input_data - null runtime column");
        return trace.result(raise(kOperation, "Null runtime column"));
    }
    if (!input_area)
        if (int rc = allocate_input_data_buffer(); rc != 0) return trace.result(rc);
    // -1 means not read yet. The first value sent as decimal text reads the limits and later ones
    // in the same pass reuse them.
    int maxHex = -1, maxChar = -1;
    for (int i = 0; i < list->count; ++i) {
        sqlri_rcol* column = nullptr;
        if (int rc = VX_Wrapper_Utilities::get_runtime_column_info(list, i, &column); rc != 0) return trace.result(rc);
        AreaEntry& entry = input_header()->entries[i];
        // Tested before the literal state, because a null flagged as a literal still has a bound
        // marker and needs its indicator set.
        if (isNull(column->value)) {
            *entry.indicator = SQL_NULL_DATA;  // a null is always bound
            continue;
        }
        if (column->literal == 1) continue;  // it stands in the text
        if (int rc = process_input_value(column, entry, &maxHex, &maxChar); rc != 0) return trace.result(rc);
    }
    return trace.result(0);
}

// One value into its entry of the area. The area's widths were measured
// from the values at the preparation: a value that has grown past its
// width since is refused (-302), never written past it.
int DRDA_Statement::process_input_value(const sqlri_rcol* column, AreaEntry& entry, int* maxHex, int* maxChar) {
    const sqlz_value& value = column->value;
    char* data = entry.data;
    auto copy = [&](int offset, int length) {
        // The width is checked before any byte is written. A length of 0 copies nothing but sets
        // the indicator to 0, which the CLI takes as an empty value, not a null.
        if (length < 0 || offset + length > entry.width) return tooLong();
        if (length > 0) std::memcpy(data + offset, value.data, static_cast<size_t>(length));
        *entry.indicator = length;
        return 0;
    };
    // Graphic bytes go to the CLI in the host's UTF-16 order.
    auto copyGraphic = [&](int offset, int length) {
        const int rc = copy(offset, length);
        // The swap works on the copy in the area, so the caller's value keeps its order for the
        // next execution.
        if (rc == 0 && length > 0) swap_graphic_order(data + offset, static_cast<size_t>(length));
        return rc;
    };
    switch (value.type) {
    case kSmallint: case kInteger: case kDecimal: case kDouble: case kReal: case kBigint: {
        const uint16_t target = sendKind(column);
        if (target == kDecimal) {
            if (*maxHex < 0)
                if (int rc = literal_limits(maxHex, maxChar); rc != 0) return rc;
            char text[kDecimalTextSize];
            int length = 0;
            if (printCol(*maxHex, *maxChar, text, kDecimalTextSize - 3, column, &length) != 0)
                return sqlqgError("SQLQGINP", -901, 1, -1, "bad numeric");
            // The text goes in without a terminator; the indicator tells the CLI its length.
            if (length > entry.width) return tooLong();
            std::memcpy(data, text, static_cast<size_t>(length));
            *entry.indicator = length;
            return 0;
        }
        // These sizes match the lengths that bindingOf gives for the same kinds.
        const int size = target == kSmallint ? 2 : target == kInteger || target == kReal ? 4 : 8;
        // A value already in its target kind is copied as it is; others are converted straight
        // into the area, and a failed conversion becomes -413.
        if (value.type == target) return copy(0, size);
        sqlz_value converted{};
        converted.type = target;
        converted.length = static_cast<int16_t>(size);
        converted.data = data;
        if (sqlvcnum(&value, &converted) != 0) return sqlqgError("process_input_data", -413, 0);
        *entry.indicator = size;
        return 0;
    }
    case kChar: case kGraphic: {
        // A value longer than a declared maximum is sent cut to it: 12 bytes for a maximum of 10
        // send 10. A maximum of 0 means no cut.
        const int size = column->maximum_length != 0 ? std::min<int>(value.length, column->maximum_length) : value.length;
        if (value.type == kChar) return copy(0, size);
        // Rounds down to whole two-byte characters, so 7 bytes send 6.
        return copyGraphic(0, size / 2 * 2);
    }
    case kVarchar: case kVargraphic: {
        // The 16-bit length, then the bytes, which the binding names.
        const int length = sent_length(column);
        // The prefix counts against the width too: 10 bytes of data need an entry of 12.
        if (length + 2 > entry.width) return tooLong();
        const uint16_t prefix = static_cast<uint16_t>(length);
        std::memcpy(data, &prefix, 2);
        if (length > 0) std::memcpy(data + 2, value.data, static_cast<size_t>(length));
        if (value.type == kVargraphic) swap_graphic_order(data + 2, static_cast<size_t>(std::max(length, 0)));
        *entry.indicator = length;
        return 0;
    }
    // The raw bytes, as the binding names them, the indicator their length.
    case kCstring: case kLstring: return copy(0, sent_length(column));
    case kLongVarchar: return copy(0, value.length);
    case kLongVargraphic: return copyGraphic(0, value.length / 2 * 2);
    case kDate: case kTime: case kTimestamp: {
        // The three packed forms are converted into a local CLI structure and copied bytewise,
        // which asks no alignment of the entry. The converter also supplies the length for the
        // indicator.
        const auto* packed = static_cast<const uint8_t*>(value.data);
        int64_t length = 0;
        if (value.type == kDate) {
            DrdaCliDate date;
            convert_date_input(packed, &date, &length);
            std::memcpy(data, &date, sizeof date);
        } else if (value.type == kTime) {
            DrdaCliTime time;
            convert_time_input(packed, &time, &length);
            std::memcpy(data, &time, sizeof time);
        } else {
            DrdaCliTimestamp stamp;
            convert_timestamp_input(packed, &stamp, &length);
            std::memcpy(data, &stamp, sizeof stamp);
        }
        *entry.indicator = static_cast<SQLLEN>(length);
        return 0;
    }
    default:
        logValue(kFnProcessInput, 2, "DRDA_Statement::process_input_data - unknown type", value.type);
        return raise("process_input_data", "unknown type");
    }
}

// Every ":H" outside quotes becomes "?" and blanks in place, so that the
// text keeps its length; the operation's text keeps its markers for the
// binding.
int DRDA_Statement::prepare_passthru() {
    Trace trace(kFnPreparePassthru);
    execution_kind = 1;
    if (!VX_Wrapper_Utilities::get_runtime_op(operation))
        return trace.result(raise("sqlqg", "Trying to prep a statement not associated with a query"));
    // The rewrite works on a copy, since scan_input_markers needs the original ":H" numbers to
    // find the values.
    std::string text = operation->get_SQL_statement();
    rewrite_passthru_markers(text);
    sqlri_rcollist* outputs = nullptr;
    if (int rc = list_of(false, &outputs); rc != 0) return trace.result(rc);
    if (outputs)
        if (int rc = allocate_data_buffer(); rc != 0) return trace.result(rc);
    if (int rc = do_prep(text.c_str()); rc != 0) return trace.result(rc);
    // Reached only after a successful preparation, so a failed one leaves saved_text as it was.
    return trace.result(operation->copy_SQL_statement(saved_text));
}
