// Sort rows between the values given, the memory form and the spill form.
#include "sortrecord.h"

#include <cstring>

#include "kvtnumbers.h"
#include "rowtypes.h"

namespace kvt::sort {

bool isVarying(uint16_t type) { return kvt::dm::typeInfo(type).storage == kvt::dm::Storage::Varying; }

int32_t valueBytes(uint16_t type, int16_t length) {
    switch (type) {
    case SQLV_TYPE_DECIMAL:
        return sqlzPackedLength(length & 0xFF);
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_GRAPHIC:
        return length >= 0 ? length : -1;
    default:
        break;
    }
    const kvt::dm::TypeInfo info = kvt::dm::typeInfo(type);
    if (info.storage == kvt::dm::Storage::Varying) return length >= 0 ? length : -1;
    if (info.storage == kvt::dm::Storage::Slot) return info.width;
    return -1;
}

namespace {

bool isNull(const sqlz_value& v) { return (v.flags & 1) != 0; }

// The bytes a value holds, checked against its field: -1 when it does not fit.
int32_t checkedBytes(const SQLS_FIELD& field, const sqlz_value& v) {
    if (isNull(v)) return (field.flags & SQLS_FIELD_NULLABLE) ? 0 : -1;
    if (isVarying(field.type)) return v.length >= 0 && v.length <= field.length && (v.length == 0 || v.data) ? v.length : -1;
    const int32_t n = valueBytes(field.type, field.length);
    return n >= 0 && v.data ? n : -1;
}

}  // namespace

int measureRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, size_t* dataBytes) {
    size_t total = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!values[i]) return SQLS_REQUEST_NOT_VALID;
        const int32_t n = checkedBytes(fields[i], values[i]->value);
        if (n < 0) return SQLS_REQUEST_NOT_VALID;
        total += size_t(n);
    }
    *dataBytes = total;
    return 0;
}

void buildRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, uint8_t* row) {
    auto* headers = reinterpret_cast<sqlz_value*>(row);
    uint8_t* data = row + fields.size() * sizeof(sqlz_value);
    for (size_t i = 0; i < fields.size(); ++i) {
        const sqlz_value& v = values[i]->value;
        sqlz_value& h = headers[i];
        h.type = fields[i].type;
        h.codepage = 0;
        h.flags = v.flags & 1;
        h.length = isVarying(fields[i].type) && !isNull(v) ? v.length : fields[i].length;
        h.data = data;
        if (isNull(v)) continue;
        const int32_t n = isVarying(fields[i].type) ? v.length : valueBytes(fields[i].type, fields[i].length);
        if (n > 0) std::memcpy(data, v.data, size_t(n));
        data += n;
    }
}

size_t encodedSize(uint32_t columns, const uint8_t* row) {
    const sqlz_value* h = valuesOf(row);
    size_t n = 4 + 4 * size_t(columns);
    for (uint32_t i = 0; i < columns; ++i)
        if (!isNull(h[i])) n += size_t(valueBytes(h[i].type, h[i].length));
    return n;
}

void encodeRow(uint32_t columns, const uint8_t* row, std::vector<uint8_t>& out) {
    const sqlz_value* h = valuesOf(row);
    const size_t at = out.size(), size = encodedSize(columns, row);
    out.resize(at + size);
    uint8_t* p = out.data() + at;
    const uint32_t body = uint32_t(size - 4);
    std::memcpy(p, &body, 4);
    p += 4;
    for (uint32_t i = 0; i < columns; ++i) {
        std::memcpy(p, &h[i].length, 2);
        std::memcpy(p + 2, &h[i].flags, 2);
        p += 4;
    }
    for (uint32_t i = 0; i < columns; ++i) {
        if (isNull(h[i])) continue;
        const size_t n = size_t(valueBytes(h[i].type, h[i].length));
        std::memcpy(p, h[i].data, n);
        p += n;
    }
}

bool decodeRow(const std::vector<SQLS_FIELD>& fields, const uint8_t* bytes, size_t length, std::vector<uint8_t>& row) {
    const size_t columns = fields.size();
    if (length < 4 * columns) return false;
    size_t dataBytes = 0;
    for (size_t i = 0; i < columns; ++i) {
        int16_t len;
        uint16_t flags;
        std::memcpy(&len, bytes + 4 * i, 2);
        std::memcpy(&flags, bytes + 4 * i + 2, 2);
        if (flags & 1) continue;
        const int32_t n = valueBytes(fields[i].type, len);
        if (n < 0) return false;
        dataBytes += size_t(n);
    }
    if (4 * columns + dataBytes != length) return false;
    row.resize(memoryRowSize(uint32_t(columns), dataBytes));
    auto* h = reinterpret_cast<sqlz_value*>(row.data());
    uint8_t* data = row.data() + columns * sizeof(sqlz_value);
    const uint8_t* src = bytes + 4 * columns;
    for (size_t i = 0; i < columns; ++i) {
        h[i].type = fields[i].type;
        h[i].codepage = 0;
        std::memcpy(&h[i].length, bytes + 4 * i, 2);
        std::memcpy(&h[i].flags, bytes + 4 * i + 2, 2);
        h[i].data = data;
        if (h[i].flags & 1) continue;
        const size_t n = size_t(valueBytes(fields[i].type, h[i].length));
        std::memcpy(data, src, n);
        data += n;
        src += n;
    }
    return true;
}

}  // namespace kvt::sort
