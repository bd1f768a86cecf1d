// The parse-only tests of the utility commands' records: a statement, the
// id and name text it gives, and the fields it must leave; or a refusal
// with the text number it names.
#pragma once

#include <string>
#include <vector>

#include "ClpParseRig.h"
#include "clpactions.h"
#include "clpapi.h"

namespace clptest {

// A field that a parse must leave: a number of width 1, 2 or 4, or a text.
struct Field {
    uint32_t offset;
    uint32_t width;  // 0: a text
    uint64_t number = 0;
    std::string text = {};
};
inline Field num(uint32_t offset, uint32_t width, uint64_t value) { return {offset, width, value}; }
inline Field txt(uint32_t offset, std::string value) { return {offset, 0, 0, std::move(value)}; }

struct Case {
    std::string statement;
    int32_t id;
    std::string name;
    std::vector<Field> fields;
};

struct Refusal {
    std::string statement;
    int32_t text;  // -1: none named
};

class ClpUtilityParse : public ClpParseTest {
protected:
    void expectCases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            const Parsed p = parse(c.statement);
            ASSERT_EQ(p.ca.sqlcode, 0) << c.statement << ": " << tokensOf(p.ca).at(0);
            EXPECT_EQ(clp_cmd_id(), c.id) << c.statement;
            EXPECT_STREQ(cmd_name, c.name.c_str()) << c.statement;
            for (const Field& f : c.fields) {
                if (f.width == 0) EXPECT_EQ(p.text(f.offset), f.text) << c.statement << " +" << std::hex << f.offset;
                else EXPECT_EQ(p.number(f.offset, f.width), f.number) << c.statement << " +" << std::hex << f.offset;
            }
        }
    }
    void expectRefusals(const std::vector<Refusal>& refusals) {
        for (const Refusal& r : refusals) {
            const Parsed p = parse(r.statement);
            EXPECT_EQ(p.ca.sqlcode, -104) << r.statement;
            const std::vector<std::string> tokens = tokensOf(p.ca);
            if (r.text >= 0) {
                ASSERT_GE(tokens.size(), 3u) << r.statement << " [" << tokens.at(0) << "][" << (tokens.size() > 1 ? tokens[1] : "") << "]";
                EXPECT_EQ(tokens.at(2), firstLine(kClpCatalogue, r.text)) << r.statement;
            }
        }
    }
    // The text of block `slot`'s entry `index` (`size` bytes each) from byte `at`.
    static std::string entryText(int slot, uint32_t size, uint32_t index, uint32_t at) {
        const uint8_t* entry = clp_list_element(slot, size, index);
        return entry ? std::string(reinterpret_cast<const char*>(entry + at)) : "<no entry>";
    }
};

}  // namespace clptest
