/*
 * Creates attribute links around one step and its input tables, and walks or counts what was
 * stored. SetUp provides the source and the step, inputTable adds tables and records their column
 * ids, and link ties a new link to the step and to those columns. A table therefore has to be
 * added before a link can name its columns.
 */
#include "linktesting.h"

namespace linktest {

void LinkDatabase::SetUp() {
    AttrDatabase::SetUp();
    source = owner("SRC", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    writeStep(kStep);
}

void LinkDatabase::inputTable(DataResource& dr, const char* qualified) {
    makeTable(*source, dr, qualified);
    // The ids are kept under the full name, for example "S.FACT.C1", which is how tests look them
    // up.
    for (const char* c : {"C1", "C2"})
        columns[std::string(qualified) + "." + c] =
            addColumn(dr, IR_DBTYPE_KVT_FAMILY, {.name = c, .nativeType = "INTEGER"});
    relate("BV_TO_Input_DR", kStep, attrtest::text(dr.getDIRId().toString()));
}

std::string LinkDatabase::link(const LinkDef& def) {
    AttributeLink l;
    EXPECT_EQ(l.setName(def.name), 0);
    EXPECT_EQ(l.setShortDescription(def.label), 0);
    EXPECT_EQ(l.setLinkType(def.kind), 0);
    EXPECT_EQ(l.setOperatorExp("="), 0);
    EXPECT_EQ(l.setOrderNo(def.orderNo), 0);
    EXPECT_EQ(l.setRowExpression(def.rowExpression), 0);
    EXPECT_EQ(l.setLiteral2("5"), 0);
    EXPECT_EQ(l.create(1), 0) << def.label;
    // The id exists only after create, and the relations below need it as their source.
    const std::string id = attrtest::text(l.getDIRId().toString());
    relate("BV_TO_AttLink_Rel", id, kStep);
    // An empty column id means that this side of the link has no column, so no relation is
    // written.
    if (!def.column1.empty()) relate("AttLink1_TO_Attr_Rel", id, def.column1);
    if (!def.column2.empty()) relate("AttLink2_TO_Attr_Rel", id, def.column2);
    return id;
}

attrtest::Walk LinkDatabase::walk(AttributeLink& l, ZQRC first) {
    attrtest::Walk w;
    ZQRC rc = first;
    // Links are collected by their short description, the label a test gave them, as link names
    // such as INNER can repeat.
    for (int guard = 0; rc == 0 && guard < 100; ++guard, rc = l.listNext())
        w.names.push_back(attrtest::text(l.getShortDescription()));
    w.end = rc.GetCode();
    return w;
}

long long LinkDatabase::rowsWith(const char* table, const char* column, const std::string& id) {
    return db.number("SELECT COUNT(*) FROM " + db.table(table) + " WHERE " + column + " = '" +
                     ZQSTRING(id) + "'");
}

DIRId LinkDatabase::idOf(const std::string& text) {
    DIRId id;
    id.setValue(text.c_str());
    return id;
}

}  // namespace linktest
