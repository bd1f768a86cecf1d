// Test support of the formatters: one load's control blocks with real
// queues (one formatter unless asked), a table descriptor laid out by the
// engine, a formatter block set up over it, and the values of one row as
// the text readers deliver them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "sqlr.h"
#include "sqluFileTMod.h"
#include "sqlulfrm.h"

namespace frmtest {

// A table of the given columns, laid out by the engine.
struct Table {
    explicit Table(std::vector<SQLD_COLUMN> cols, uint32_t flags = 0) : columns(std::move(cols)) {
        EXPECT_EQ(sqldLayoutColumns(columns.data(), uint32_t(columns.size()), &tcb.fixedLength), 0);
        uint32_t longest = tcb.fixedLength;
        for (const SQLD_COLUMN& c : columns)
            if (c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC) longest += uint32_t(c.length);
        tcb.flags = flags;
        tcb.columnCount = uint16_t(columns.size());
        tcb.columns = columns.data();
        tcb.maxRecordLength = longest + 2 * uint32_t(columns.size()) + 16;
    }
    std::vector<SQLD_COLUMN> columns;
    SQLD_TCB tcb{};
};

inline SQLD_COLUMN col(uint16_t type, int16_t length, bool nullable) {
    return SQLD_COLUMN{type, length, uint16_t(nullable ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL), 0};
}

// One load with its blocks, its modifiers and a formatter block.
struct Load {
    explicit Load(Table& t, int32_t formatters = 1, int32_t bms = 1) : blocks(counts(formatters, bms)) {
        sqlucacb& c = blocks.cacb;
        blocks.openMessageFile();
        std::memset(&mods, 0, sizeof mods);
        mods.rowWarnings = 1;
        mods.padChar = ' ';
        blocks.acb.modifierBlock = &mods;
        c.fileTypeMods = &mods;
        c.tableTCB = &t.tcb;
        c.tableColumnCount = t.tcb.columnCount;
        c.pAgentCB = &agent;
        c.codePages = &codePages;
        codePages.inputCodePage = codePages.databaseCodePage = 1208;
        codePages.inputClass = 5;
        blocks.options.fileType = SQLU_FILETYPE_DEL;
        blocks.acb.recListWatermark = 4;
        frm.rowSequence = -2;
        frm.fileType = SQLU_FILETYPE_DEL;
        sqloinca(&frm.ca);
        // A registry with room for every formatter's own record-list buffers.
        c.tbufRegistry.capacity = 16 * formatters + 16;
        void* array = nullptr;
        EXPECT_EQ(sqlogmblk(blocks.pool, sizeof(SQLU_TBUF*) * size_t(c.tbufRegistry.capacity), SQLO_MEM_CLEAR, &array), 0);
        c.tbufRegistry.array = static_cast<SQLU_TBUF**>(array);
        // The formatter's return queue is its own entry of the table.
        frm.queues[SQLU_FRMQ_RETURN] = blocks.table.frmRetQ[0];
    }
    ~Load() {
        for (void* b : {static_cast<void*>(frm.valueDescs), static_cast<void*>(frm.valuePtrs),
                        static_cast<void*>(frm.map), static_cast<void*>(blocks.acb.convList)})
            if (b) (void)sqlofmblkEx(b);
    }
    static pipetest::LoadBlocks::Counts counts(int32_t n, int32_t bms = 1) {
        pipetest::LoadBlocks::Counts k;
        k.formatters = n;
        k.bms = bms;
        return k;
    }
    int setUp() {
        SQLD_VALUE* values = nullptr;
        SQLD_VALUE** map = nullptr;
        int32_t count = 0;
        return sqlulInitColValues(&blocks.cacb, &frm, &values, &map, &count);
    }
    std::vector<int32_t> codes() const {
        std::vector<int32_t> out;
        for (const auto& r : blocks.messages()) out.push_back(r.sqlcode);
        return out;
    }

    pipetest::AdoptedThread self;
    pipetest::LoadBlocks blocks;
    sqluFileTModOptions mods;
    sqluCodePageBlock codePages{};
    sqle_agent_privatecb agent{};
    sqlulFRMCB frm{};
};

// The values of one row as a text reader gives them: numbers in their
// types, decimals packed with their own precision, dates, times and
// timestamps as text.
struct Row {
    std::vector<sqlz_value> values;
    std::vector<std::vector<uint8_t>> bytes;
    uint8_t* keep(const void* p, size_t n) {
        bytes.emplace_back(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
        return bytes.back().data();
    }
    Row& integer(int32_t v) {
        values.push_back({SQLV_TYPE_INTEGER, 4, 0, 0, keep(&v, 4)});
        return *this;
    }
    Row& bigint(int64_t v) {
        values.push_back({SQLV_TYPE_BIGINT, 8, 0, 0, keep(&v, 8)});
        return *this;
    }
    Row& decimal(const std::string& text) {
        uint8_t packed[16] = {};
        int16_t p = 0, s = 0;
        EXPECT_EQ(sqluDecimalFromText(text.data(), int32_t(text.size()), packed, &p, &s), 0) << text;
        values.push_back({SQLV_TYPE_DECIMAL, int16_t(p | (s << 8)), 0, 0, keep(packed, sizeof packed)});
        return *this;
    }
    Row& text(uint16_t type, const std::string& t) {
        values.push_back({type, int16_t(t.size()), 0, 1208, keep(t.data(), t.size() + 1)});
        return *this;
    }
    Row& null(uint16_t type, int16_t length) {
        values.push_back({type, length, SQLZ_VALUE_NULL, 0, nullptr});
        return *this;
    }
};

// The records a placement hook received, and their lists' classes.
struct Placed {
    std::vector<std::vector<uint8_t>> rows;  // the row bytes; empty for a rejected entry
    std::vector<int16_t> classes;
    int32_t finals = 0;
};

}  // namespace frmtest
