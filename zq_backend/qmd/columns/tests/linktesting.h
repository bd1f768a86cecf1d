// What the control-database tests of the column links and correlations
// share: a step (B000000001) reading tables of one source, links made
// through AttributeLink::create and tied to the step and their columns by
// relationship rows, and counts of the rows a link or correlation leaves.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "AttributeLink.h"
#include "DRCorrelation.h"
#include "attrtesting.h"

namespace linktest {

inline constexpr const char* kStep = "B000000001";

struct LinkDef {
    const char* label;  // the short description, by which tests know the link
    attLinkType kind;
    const char* name = "";  // a join's kind: "JOIN", "INNER", "LEFT OUTER", ...
    int orderNo = 0;
    const char* rowExpression = "";
    std::string column1 = {};  // ids of the operand columns, or empty
    std::string column2 = {};
};

class LinkDatabase : public attrtest::AttrDatabase {
protected:
    void SetUp() override;

    // A table of the source, read by the step (BV_TO_Input_DR), with two
    // columns C1 and C2 whose ids land in columns[qualified + ".C1"].
    void inputTable(DataResource& dr, const char* qualified);
    // A link of the step, created and related; its id.
    std::string link(const LinkDef& def);
    // The labels of the links a listing delivers, with the code that ended it.
    attrtest::Walk walk(AttributeLink& l, ZQRC first);
    // Rows of the table whose column holds the id.
    long long rowsWith(const char* table, const char* column, const std::string& id);
    static DIRId idOf(const std::string& text);

    std::unique_ptr<InformationResource> source;
    std::map<std::string, std::string> columns;
};

}  // namespace linktest
