// A target table of a cursor load for the tests, made by hand: its catalog
// information, its table descriptor with LOB lengths, and a cross-load
// control block mapping every column in order (source position = column
// number), with values of the engine's forms to format.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <string>
#include <vector>

#include "LdReqDesc.h"
#include "catalogtestutil.h"
#include "sqldlob.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlulxldhold.h"
#include "sqlulxldtypes.h"

namespace xldtest {

struct Column {
    int16_t type;
    uint16_t length = 0;  // declared (DECIMAL: precision | scale << 8)
    uint32_t lob = 0;     // LOB length
    bool nullable = true;
};

// The fixed transfer length of a column: its engine length for the
// fixed-length types, 0 for a length-prefixed one.
inline int32_t fixedOf(const Column& c) {
    using namespace sqlulxtype;
    switch (c.type) {
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_INTEGER: case SQLV_TYPE_REAL: return 4;
    case SQLV_TYPE_BIGINT: case SQLV_TYPE_DOUBLE: return 8;
    case SQLV_TYPE_DECIMAL: return decimalBytes(c.length);
    case SQLV_TYPE_CHAR: case SQLV_TYPE_GRAPHIC: return c.length;
    default: return isDateTime(c.type) ? dateTimeEngine(c.type) : 0;
    }
}

class Table {
public:
    explicit Table(const std::vector<Column>& columns, char fileType = '5') : columns_(columns) {
        d = p.make<LdReqDesc>();
        EXPECT_EQ(d->reset(p.pool, 0), 1);
        EXPECT_EQ(d->createTableInfo(), 0);
        t = d->tableInfo;
        const int32_t n = int32_t(columns.size());
        EXPECT_EQ(t->allocColumns(n), 0);
        t->numColumns = n;
        cols.resize(size_t(n));
        lobs.resize(size_t(n));
        int32_t rowLength = 6;
        for (int32_t i = 0; i < n; ++i) {
            const Column& c = columns[size_t(i)];
            t->columnTypes[i] = c.type;
            t->columnLengths[i] = c.length;
            t->columnFixedLengths[i] = fixedOf(c);
            t->columnFlags[i] = c.nullable ? SQLR_COLUMN_NULLABLE : 0;
            cols[size_t(i)] = {uint16_t(c.type), int16_t(c.length), uint16_t(c.nullable ? SQLD_COLUMN_NULLABLE : 0), 0};
            lobs[size_t(i)].maxLength = c.lob;
            lobLengths.push_back(int32_t(c.lob));
            fixed.push_back(fixedOf(c));
            positions.push_back(i + 1);
            targets.push_back(i);
            copy.push_back(0);
            const int32_t most = sqlulxtype::isLob(c.type)    ? int32_t(std::min<uint32_t>(c.lob, 32703))
                                 : sqlulxtype::isLong(c.type) ? 32700
                                 : c.type == SQLV_TYPE_DECIMAL ? sqlulxtype::decimalBytes(c.length)
                                                               : std::max<int32_t>(c.length, fixedOf(c));
            rowLength += 6 + most;
        }
        tcb.columnCount = uint16_t(n);
        tcb.columns = cols.data();
        tcb.lobColumns = lobs.data();
        cb.agent = &agent;
        cb.request = reinterpret_cast<struct LdReqDesc*>(d);
        cb.fileType = fileType;
        cb.columnCount = n;
        cb.rowLength = rowLength;
        cb.fixedLengths = fixed.data();
        cb.sourcePositions = positions.data();
        cb.targetColumns = targets.data();
        cb.copyFlags = copy.data();
        cb.lobLengths = lobLengths.data();
    }
    ~Table() {
        sqlulxldFreeHold(&cb);  // what formatting kept for rows (the block's end frees it in a load)
        p.drop(d);
    }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;

    cattest::Pool p;
    LdReqDesc* d = nullptr;
    sqluTableInfo* t = nullptr;
    std::vector<SQLD_COLUMN> cols;
    std::vector<SQLD_LOB_COLUMN> lobs;
    SQLD_TCB tcb{};
    std::vector<int32_t> lobLengths, fixed, positions, copy, targets;
    sqle_agent_privatecb agent{};  // the key the engine keeps locators under
    SQLU_CROSS_CB cb{};

private:
    std::vector<Column> columns_;
};

// Values in the forms the engine's fetch gives them; each keeps its bytes.
class Values {
public:
    sqlz_value& add(uint16_t type, const std::string& bytes, uint16_t codepage = 0) {
        keep_.push_back(bytes);
        values_.push_back({type, int16_t(std::min<size_t>(bytes.size(), 32767)), 0, codepage, keep_.back().data()});
        return values_.back();
    }
    sqlz_value& integer(int32_t v) { return add(SQLV_TYPE_INTEGER, std::string(reinterpret_cast<char*>(&v), 4)); }
    sqlz_value& null(uint16_t type) {
        sqlz_value& v = add(type, std::string(8, '\0'));
        v.flags = SQLZ_VALUE_NULL;
        return v;
    }
    // A LOB or long value as a piece list of one in-memory piece.
    sqlz_value& lob(uint16_t type, const std::string& bytes) {
        keep_.push_back(bytes);
        std::string cso(sizeof(sqllf_cso) + SQLLF_CSO_HEADER_SIZE + sizeof(void*), '\0');
        auto* list = reinterpret_cast<sqllf_cso*>(cso.data());
        list->count = 1;
        sqllf_cso_piece* piece = sqllfFirstPiece(list);
        piece->kind = SQLLF_CSO_MEMORY;
        piece->extra = sizeof(void*);
        piece->length = piece->fileLength = uint32_t(bytes.size());
        const char* data = keep_.back().data();
        std::memcpy(sqllfPieceExtra(piece), &data, sizeof data);
        keep_.push_back(cso);
        values_.push_back({type, int16_t(sizeof(sqllf_cso) + SQLLF_CSO_HEADER_SIZE), SQLZ_VALUE_PIECE_LIST, 0,
                           keep_.back().data()});
        return values_.back();
    }
    const sqlz_value* data() const { return values_.data(); }
    size_t size() const { return values_.size(); }

private:
    std::deque<std::string> keep_;
    std::vector<sqlz_value> values_;
};

}  // namespace xldtest
