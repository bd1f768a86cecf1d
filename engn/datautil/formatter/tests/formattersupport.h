// Test support of the formatters: the formatter rig's table and load over
// the pipeline tests' load blocks (a set-up step that fails fails the
// test), and the values of one row as the text readers deliver them.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PipelineTestSupport.h"
#include "formatterrig.h"

namespace frmtest {

using frmrig::col;

// A table of the given columns, laid out by the engine.
struct Table : frmrig::Table {
    explicit Table(std::vector<SQLD_COLUMN> cols, uint32_t flags = 0) : frmrig::Table(std::move(cols), flags) {
        EXPECT_EQ(layoutRc, 0);
    }
};

// One load with its blocks, its modifiers and a formatter block.
using Load = frmrig::Load<pipetest::LoadBlocks>;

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
