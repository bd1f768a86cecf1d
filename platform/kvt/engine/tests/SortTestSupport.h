// Test support of the sort and the index: random rows of sort columns of
// every key type, held with their value headers, and the sort's calls made
// short.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqls.h"
#include "sqlv.h"

namespace sorttest {

// A row: its values' bytes and headers (the headers point at the bytes).
struct Row {
    std::vector<std::vector<uint8_t>> bytes;
    std::vector<sqlz_value> values;
};

// Packed decimal of `precision` digits (odd) holding `n`.
inline std::vector<uint8_t> packed(int64_t n, int precision) {
    std::vector<uint8_t> out(size_t(sqlzPackedLength(precision)), 0);
    uint64_t m = n < 0 ? uint64_t(-n) : uint64_t(n);
    out.back() = uint8_t((m % 10) << 4 | (n < 0 ? 0xD : 0xC));
    m /= 10;
    for (int i = int(out.size()) - 2; i >= 0; --i) {
        out[size_t(i)] = uint8_t(m % 10 | (m / 10 % 10) << 4);
        m /= 100;
    }
    return out;
}

// Random values of a field, with few distinct ones so that equal keys meet.
class RowMaker {
public:
    explicit RowMaker(uint32_t seed) : random_(seed) {}

    std::vector<uint8_t> value(const SQLS_FIELD& f, int16_t* length) {
        *length = f.length;
        switch (f.type) {
        case SQLV_TYPE_SMALLINT: return number<int16_t>(int16_t(pick(-50, 50)));
        case SQLV_TYPE_INTEGER: return number<int32_t>(int32_t(pick(-1000, 1000)));
        case SQLV_TYPE_BIGINT: return number<int64_t>(int64_t(pick(-1000, 1000)) << 33);
        case SQLV_TYPE_DOUBLE: return number<double>(double(pick(-100, 100)) / 8);
        case SQLV_TYPE_REAL: return number<float>(float(pick(-100, 100)) / 4);
        case SQLV_TYPE_DECIMAL: return packed(pick(-99999, 99999), f.length & 0xFF);
        case SQLV_TYPE_DATE: return {0x20, uint8_t(pick(0, 3)), uint8_t(pick(1, 12)), uint8_t(pick(1, 28))};
        case SQLV_TYPE_TIME: return {uint8_t(pick(0, 23)), uint8_t(pick(0, 5)), 0};
        case SQLV_TYPE_TIMESTAMP: {
            std::vector<uint8_t> t(10, 0);
            t[0] = 0x20;
            t[3] = uint8_t(pick(1, 9));
            t[9] = uint8_t(pick(0, 3));
            return t;
        }
        case SQLV_TYPE_CHAR: return stems ? stemmed(size_t(f.length)) : text(size_t(f.length), true);
        case SQLV_TYPE_VARCHAR: {
            std::vector<uint8_t> t = stems ? stemmed(size_t(pick(0, f.length)))
                                           : text(size_t(pick(0, std::min<int>(f.length, 6))), false);
            *length = int16_t(t.size());
            return t;
        }
        default: ADD_FAILURE() << "no values of type " << f.type; return {};
        }
    }

    Row row(const std::vector<SQLS_FIELD>& fields) {
        Row r;
        r.bytes.resize(fields.size());
        r.values.resize(fields.size());
        for (size_t i = 0; i < fields.size(); ++i) {
            sqlz_value& v = r.values[i];
            v.type = fields[i].type;
            const bool null = (fields[i].flags & SQLS_FIELD_NULLABLE) && pick(0, 9) == 0;
            r.bytes[i] = null ? std::vector<uint8_t>() : value(fields[i], &v.length);
            if (null) v.length = fields[i].length;
            v.flags = null ? 1 : 0;
            static uint8_t none;  // an empty value's address is never null
            v.data = r.bytes[i].empty() ? &none : r.bytes[i].data();
        }
        return r;
    }

    int64_t pick(int64_t low, int64_t high) { return std::uniform_int_distribution<int64_t>(low, high)(random_); }

    // Texts share long stems: most keys agree in their first 8 or 16 bytes
    // and differ, if at all, in a short tail (or in their blanks).
    bool stems = false;

private:
    template <class T>
    static std::vector<uint8_t> number(T n) {
        std::vector<uint8_t> out(sizeof n);
        std::memcpy(out.data(), &n, sizeof n);
        return out;
    }
    // Letters, a blank and a tab, so that blank padding and bytes below the blank matter.
    std::vector<uint8_t> text(size_t n, bool pad) {
        static const char alphabet[] = "ab \tz";
        std::vector<uint8_t> out(n, ' ');
        const size_t used = pad ? size_t(pick(0, int64_t(n))) : n;
        for (size_t i = 0; i < used; ++i) out[i] = uint8_t(alphabet[pick(0, 4)]);
        return out;
    }

    // Up to n bytes: a stem of "key-" repeated, cut at 6 to 20 bytes, then
    // at most three letters, blanks or tabs.
    std::vector<uint8_t> stemmed(size_t n) {
        static const char alphabet[] = "ab \tz";
        std::vector<uint8_t> out;
        const size_t stem = size_t(pick(6, 20));
        for (size_t i = 0; i < stem && out.size() < n; ++i) out.push_back(uint8_t("key-"[i % 4]));
        for (int64_t i = pick(0, 3); i > 0 && out.size() < n; --i) out.push_back(uint8_t(alphabet[pick(0, 4)]));
        out.resize(n, ' ');
        return out;
    }

    std::mt19937 random_;
};

// The value pointer table of a row for sqlsinsr.
struct InsertValues {
    explicit InsertValues(const Row& r) : values(r.values.size()), pointers(r.values.size()) {
        for (size_t i = 0; i < r.values.size(); ++i) {
            values[i].column = uint16_t(i);
            values[i].value = r.values[i];
            pointers[i] = &values[i];
        }
    }
    std::vector<SQLD_VALUE> values;
    std::vector<SQLD_VALUE*> pointers;
};

// A fetch area with room for every field.
struct FetchArea {
    explicit FetchArea(const std::vector<SQLS_FIELD>& fields) : columns(fields.size()), data(fields.size()) {
        for (size_t i = 0; i < fields.size(); ++i) {
            data[i].resize(64);
            columns[i].column = uint16_t(i);
            columns[i].marker = -1;
            columns[i].value.type = fields[i].type;
            columns[i].value.data = data[i].data();
        }
    }
    std::vector<SQLS_FETCH_COLUMN> columns;
    std::vector<std::vector<uint8_t>> data;
    const sqlz_value& operator[](size_t i) const { return columns[i].value; }
};

// A key definition of `parts` (column, descending) over the fields.
struct KeyDef {
    KeyDef(const std::vector<SQLS_FIELD>& fields, const std::vector<std::pair<uint16_t, bool>>& parts)
        : bytes(8 + 12 * std::max<size_t>(parts.size(), 1)) {
        def()->flags = 19;
        def()->keyColumnCount = uint16_t(parts.size());
        def()->partCount = uint16_t(parts.size());
        for (size_t i = 0; i < parts.size(); ++i) {
            SQLS_KEY_PART& p = def()->parts[i];
            const SQLS_FIELD& f = fields[parts[i].first];
            p = {parts[i].first, uint16_t(parts[i].second ? 1 : 0), 0, f.type, f.length, f.flags};
            SQLV_KEY_PART k{parts[i].first, p.order,
                            sqlvCompareTypeOf(f.type, (f.flags & SQLS_FIELD_NULLABLE) != 0, SQLV_COLLATE_BINARY)};
            order.push_back(k);
        }
    }
    SQLS_KEY_DEF* def() { return reinterpret_cast<SQLS_KEY_DEF*>(bytes.data()); }
    std::vector<uint8_t> bytes;
    std::vector<SQLV_KEY_PART> order;  // the reference order of the tests
};

}  // namespace sorttest
