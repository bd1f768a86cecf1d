// The exception table's row of a row the delete phase removes: the row's
// columns as the engine's row reader gives them (both row formats, columns
// added after the row was written, every offset checked against the
// record), then the load's time stamp and the violation text. A LOB or
// long-field value is read from the table and stored anew in the exception
// table, since the row's own value goes with the row.
#include <cstdio>
#include <cstring>

#include "sqldlob.h"
#include "sqluldel.h"
#include "sqlv.h"

namespace {

constexpr const char* kModule = "sqluldel.C";

bool isLongField(uint16_t t) { return t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_LONG_VARGRAPHIC; }
bool isLob(uint16_t t) {
    return t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_DBCLOB || isLongField(t);
}

// The whole value of a stored LOB or long-field descriptor of `table`.
int readLong(sqle_agent_privatecb* agent, SQLD_TCB* table, uint16_t type, const void* descriptor,
             std::vector<uint8_t>& out) {
    uint32_t length = 0;
    if (isLongField(type)) {
        if (int rc = sqldlDescriptorLength(descriptor, &length)) return rc;
        out.assign(length, 0);
        if (length == 0) return 0;
        SQLD_LF_WORKAREA area{};
        if (int rc = sqldlInitWorkArea(agent, table, 0, &area)) return rc;
        const int rc = sqldlReadData(&area, descriptor, out.data(), length, &length);
        (void)sqldlTermWorkArea(&area);
        return rc;
    }
    int empty = 0;
    if (int rc = sqldxDescriptorLength(descriptor, &length, &empty)) return rc;
    out.assign(length, 0);
    if (length == 0 || empty) return 0;
    SQLDX_LOB_WORKAREA area{};
    if (int rc = sqldxInitWorkArea(agent, table, 0, &area)) return rc;
    const int rc = sqldxReadLob(&area, descriptor, 0, length, out.data());
    (void)sqldxTermWorkArea(&area);
    return rc;
}

// A value stored as column `column` of `table`: its descriptor into `out`.
int storeLong(sqle_agent_privatecb* agent, SQLD_TCB* table, uint16_t column, uint16_t type,
              const std::vector<uint8_t>& data, std::vector<uint8_t>& out, int16_t* length) {
    if (isLongField(type)) {
        out.assign(SQLD_LONG_DESCRIPTOR_SIZE, 0);
        SQLD_LF_WORKAREA area{};
        if (int rc = sqldlInitWorkArea(agent, table, 0, &area)) return rc;
        const int rc = sqldlInsertData(&area, SQLD_STORE_NEW, column, uint32_t(data.size()), data.data(), out.data());
        (void)sqldlTermWorkArea(&area);
        *length = SQLD_LONG_DESCRIPTOR_SIZE;
        return rc;
    }
    out.assign(SQLD_LOB_DESCRIPTOR_SIZE + 8, 0);
    SQLDX_LOB_WORKAREA area{};
    if (int rc = sqldxInitWorkArea(agent, table, 0, &area)) return rc;
    const uint32_t options = table->lobColumns ? table->lobColumns[column].options : 0;
    const int rc = sqldxCreateLob(&area, SQLD_STORE_NEW, column, uint32_t(data.size()), uint32_t(data.size()),
                                  data.data(), options, out.data());
    (void)sqldxTermWorkArea(&area);
    *length = int16_t(out[22]);
    return rc;
}

SQLD_VALUE& add(sqlulExceptionRow* row, uint16_t column, uint16_t type, int16_t length, uint16_t flags,
                std::vector<uint8_t> bytes) {
    row->bytes.push_back(std::move(bytes));
    SQLD_VALUE v{};
    v.column = column;
    v.value.type = type;
    v.value.length = length;
    v.value.flags = flags;
    row->values.push_back(v);
    return row->values.back();
}

// The row's LOB or long-field column as the exception table's column.
int copyLong(sqle_agent_privatecb* agent, SQLD_TCB* table, SQLD_TCB* exception, uint16_t c, const sqlz_value& v,
             sqlulExceptionRow* row) {
    const uint16_t type = table->columns[c].type;
    if (exception->columns[c].type != type) {
        // Another type there: the value cannot go across; the column gets an empty text.
        char line[96];
        std::snprintf(line, sizeof line, "Exception column %u has another type: its value is not copied", unsigned(c));
        sqluReportErrToDiag(line, int32_t(type), int32_t(exception->columns[c].type), __LINE__, kModule);
        add(row, c, SQLV_TYPE_VARCHAR, 0, 0, std::vector<uint8_t>(1, 0));
        return 0;
    }
    if (v.flags & SQLZ_VALUE_NULL) {
        add(row, c, type, 0, SQLZ_VALUE_NULL, std::vector<uint8_t>(SQLD_LOB_DESCRIPTOR_SIZE + 8, 0));
        return 0;
    }
    std::vector<uint8_t> data, descriptor;
    if (int rc = readLong(agent, table, type, v.data, data)) return rc;
    int16_t length = 0;
    if (int rc = storeLong(agent, exception, c, type, data, descriptor, &length)) return rc;
    add(row, c, type, length, 0, std::move(descriptor));
    return 0;
}

}  // namespace

void sqlulDeleteTimestamp(uint8_t* out) {
    char local[16] = {};
    sqluv_gen_timestamp(local, nullptr, nullptr);
    char text[32];
    std::snprintf(text, sizeof text, "%.4s-%.2s-%.2s-%.2s.%.2s.%.2s", local, local + 4, local + 6, local + 8,
                  local + 10, local + 12);
    std::memset(out, 0, 10);
    if (sqlvstmp(text, uint32_t(std::strlen(text)), out) != 0) sqluReportErrToDiag("load time stamp", 0, 0, __LINE__, kModule);
}

int sqlulBuildExceptionRow(sqle_agent_privatecb* agent, SQLD_TCB* table, SQLD_TCB* exception, const uint8_t* record,
                           uint32_t length, const uint8_t* timestamp, const std::string& text, sqlulExceptionRow* row) {
    const uint16_t n = table->columnCount, m = exception->columnCount;
    row->values.clear();
    row->bytes.clear();
    row->pointers.clear();
    row->values.reserve(size_t(n) + 2);
    row->bytes.reserve(size_t(n) + 2);
    // The values point into the row's own copy: the caller's buffer is
    // reused for the next row.
    row->record.assign(record, record + length);
    std::vector<sqlz_value> fetched(n);
    if (int rc = sqldRowToValues(table, row->record.data(), length, fetched.data(), n)) return rc;
    const uint16_t shared = n < m ? n : m;
    for (uint16_t c = 0; c < shared; ++c) {
        if (isLob(table->columns[c].type)) {
            if (int rc = copyLong(agent, table, exception, c, fetched[c], row)) return rc;
            continue;
        }
        SQLD_VALUE& d = add(row, c, 0, 0, 0, std::vector<uint8_t>());
        d.value = fetched[c];
    }
    if (m >= n + 1) add(row, n, SQLV_TYPE_TIMESTAMP, 10, 0, std::vector<uint8_t>(timestamp, timestamp + 10));
    if (m >= n + 2) {
        const uint16_t type = exception->columns[n + 1].type;
        std::vector<uint8_t> bytes(text.begin(), text.end());
        if (isLob(type)) {
            std::vector<uint8_t> descriptor;
            int16_t size = 0;
            if (int rc = storeLong(agent, exception, uint16_t(n + 1), type, bytes, descriptor, &size)) return rc;
            add(row, uint16_t(n + 1), type, size, 0, std::move(descriptor));
        } else {
            const int16_t size = int16_t(bytes.size());  // before the bytes move into the row
            add(row, uint16_t(n + 1), SQLV_TYPE_VARCHAR, size, 0, std::move(bytes));
        }
    }
    for (size_t i = 0; i < row->values.size(); ++i) {
        if (!row->bytes[i].empty()) row->values[i].value.data = row->bytes[i].data();
        row->pointers.push_back(&row->values[i]);
    }
    return 0;
}
