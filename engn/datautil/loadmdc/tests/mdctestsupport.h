// Test support of the MDC half of the load: a table of dimensions laid out
// by the engine, its rows formatted by the engine in either row format, and
// record-list records as the formatters make them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "sqld.h"
#include "sqlulfrm.h"
#include "sqlumdc.h"

namespace mdctest {

// A table's row: per column an integer, a text, or null.
struct Cell {
    std::optional<int32_t> number;
    std::optional<std::string> text;
    bool null = false;
};

// A table of the given columns, laid out by the engine; `dims` names the
// dimension columns.
struct Table {
    Table(std::vector<SQLD_COLUMN> cols, std::vector<uint16_t> dimensions, bool compressed = false)
        : columns(std::move(cols)), dimColumns(std::move(dimensions)) {
        EXPECT_EQ(sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength), 0);
        uint32_t longest = tcb.fixedLength;
        for (const SQLD_COLUMN& c : columns)
            if (c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC) longest += uint32_t(c.length);
        tcb.flags = compressed ? SQLD_TCB_VALUE_COMPRESSION : 0;
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        tcb.maxRecordLength = longest + 2 * uint32_t(columns.size()) + 16;
        tcb.dimensionColumns = dimColumns.data();
        tcb.dimensionCount = uint16_t(dimColumns.size());
        dims.count = uint16_t(dimColumns.size());
        dims.columns = dimColumns.data();
    }
    Table(const Table&) = delete;

    // The row of the cells in the table's format.
    std::vector<uint8_t> row(const std::vector<Cell>& cells) const {
        std::vector<SQLD_VALUE> values(cells.size());
        std::vector<SQLD_VALUE*> ptrs;
        std::deque<int32_t> numbers;
        for (size_t i = 0; i < cells.size(); ++i) {
            SQLD_VALUE& v = values[i];
            v.column = uint16_t(i);
            v.value.type = columns[i].type;
            if (cells[i].null) {
                v.value.flags = SQLZ_VALUE_NULL;
            } else if (cells[i].number) {
                numbers.push_back(*cells[i].number);
                v.value.length = 4;
                v.value.data = &numbers.back();
            } else if (cells[i].text) {
                v.value.length = int16_t(cells[i].text->size());
                v.value.data = const_cast<char*>(cells[i].text->data());
            }
            ptrs.push_back(&v);
        }
        std::vector<uint8_t> out(tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE + 64);
        uint32_t length = 0;
        const int rc = (tcb.flags & SQLD_TCB_VALUE_COMPRESSION)
                           ? sqldFastFormatValCompress(&tcb, ptrs.data(), uint32_t(ptrs.size()), out.data(),
                                                       uint32_t(out.size()), &length)
                           : sqldFastFormatFixedVar(&tcb, ptrs.data(), uint32_t(ptrs.size()), out.data(),
                                                    uint32_t(out.size()), &length);
        EXPECT_EQ(rc, 0);
        out.resize(length);
        return out;
    }

    std::vector<SQLD_COLUMN> columns;
    std::vector<uint16_t> dimColumns;
    SQLD_TCB tcb{};
    SQLU_MDC_DIMS dims{};
};

inline Cell num(int32_t v) {
    Cell c;
    c.number = v;
    return c;
}
inline Cell txt(const char* v) {
    Cell c;
    c.text = v;
    return c;
}

inline SQLD_COLUMN column(uint16_t type, int16_t length, uint16_t flags = SQLD_COLUMN_NULLABLE) {
    return SQLD_COLUMN{type, length, flags, 0};
}

// Records of a record list, each in a block of its own, kept for the test.
struct Records {
    SQLU_RECLIST_REC* add(const std::vector<uint8_t>& row, int32_t number) {
        blocks.emplace_back(SQLU_RECLIST_ENTRY(row.size()) / 8 + 1, 0);
        auto* rec = reinterpret_cast<SQLU_RECLIST_REC*>(blocks.back().data());
        rec->length = int32_t(row.size() + 4);
        rec->rowNumber = number;
        std::memcpy(sqlulRecRow(rec), row.data(), row.size());
        return rec;
    }
    std::deque<std::vector<uint64_t>> blocks;
};

// The row numbers of a list in its order, and which of them head a cell.
inline std::vector<int32_t> order(const SQLU_RECLIST_REC* head, std::vector<int32_t>* heads = nullptr) {
    std::vector<int32_t> out;
    for (const SQLU_RECLIST_REC* r = head; r; r = r->next) {
        out.push_back(r->rowNumber);
        if (heads && r->reserved0 == SQLU_CELL_HEAD) heads->push_back(r->rowNumber);
    }
    return out;
}

}  // namespace mdctest
