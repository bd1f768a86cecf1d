// Tables of statements and the records they leave, for the parse-only
// tests of the commands' records: a row names the statement, the command id
// and name text it must set, and fields of cmd_parms (a text, or a number
// of 1, 2, 4 or 8 bytes); a refusal names the statement and the text number
// that the syntax-error report shows as the expected item.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ClpParseRig.h"
#include "clpactions.h"

namespace clptest {

struct RecordField {
    uint32_t offset;
    uint32_t width;  // 0: a text
    std::string text;
    uint64_t number = 0;
};

inline RecordField textAt(uint32_t offset, std::string value) { return {offset, 0, std::move(value)}; }
inline RecordField numberAt(uint32_t offset, uint32_t width, int64_t value) {
    const uint64_t mask = width == 8 ? UINT64_MAX : (uint64_t{1} << (8 * width)) - 1;
    return {offset, width, "", static_cast<uint64_t>(value) & mask};
}

struct RecordRow {
    std::string statement;
    int32_t id;
    std::string name;
    std::vector<RecordField> fields;
};

struct RefusedRow {
    std::string statement;
    int32_t textNumber;  // CLP_TEXT_NONE: no text number is named
};

class RecordTest : public ClpParseTest {
protected:
    using ClpParseTest::ClpParseTest;

    void expectRecord(const RecordRow& row) {
        SCOPED_TRACE(row.statement);
        const Parsed p = parse(row.statement);
        ASSERT_EQ(p.ca.sqlcode, 0) << screen();
        EXPECT_EQ(clp_cmd_id(), row.id);
        EXPECT_EQ(std::string(cmd_name), row.name);
        for (const RecordField& f : row.fields) {
            if (f.width == 0)
                EXPECT_EQ(p.text(f.offset), f.text) << "at +" << std::hex << f.offset;
            else
                EXPECT_EQ(p.number(f.offset, f.width), f.number) << "at +" << std::hex << f.offset;
        }
    }
    // A refusal of the parse (-104) naming the text number's first line.
    void expectRefused(const RefusedRow& row) {
        SCOPED_TRACE(row.statement);
        const Parsed p = parse(row.statement);
        EXPECT_EQ(p.ca.sqlcode, -104) << screen();
        const std::vector<std::string> tokens = tokensOf(p.ca);
        if (row.textNumber == CLP_TEXT_NONE) return;
        ASSERT_GT(tokens.size(), 2u);
        EXPECT_EQ(tokens[2], firstLine(kClpCatalogue, row.textNumber));
    }
};

}  // namespace clptest
