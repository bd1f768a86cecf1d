// The object-type and relation-kind names of the tag language, row by row,
// and the lookups over them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NameNType.h"

namespace {

// Compares the two static name tables with expected copies, row by row, and then tests the lookups
// from name to number and back. The order of the rows is part of what is tested, because several
// names share a number and the way back gives the first row that fits. An unknown number gives the
// text "None", and an unknown name gives the table's own value for no match. The tests share no
// state.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

TEST(TagNameTables, ObjectTypeRowsInSearchOrder) {
    // Type 5 stands in four rows, and TABLES has to remain the first of them. PROGRAMS has a row,
    // but with type 0.
    const std::vector<std::pair<std::string, int>> expected = {
        {"RZTSAVU", 1},   {"RZTBVALI", 2},  {"RZTSCHED", 3},  {"DATABASE", 4},  {"TABLES", 5},
        {"QORBTABL", 5},  {"YKWTABLE", 5},  {"BLOBTABL", 5},  {"COLUMN", 6},    {"RZTATLNK", 15},
        {"RZTBVMAP", 8},  {"RZTAGGRF", 13}, {"RZTUFUNC", 16}, {"RZTSCGRP", 7},  {"RZTUSER", 9},
        {"RZTAGENT", 12}, {"RZTUDPGR", 19}, {"RZTPROGF", 17}, {"RZTPARM", 18},  {"INFOGRPS", 26},
        {"RZTPKEY", 23},  {"RZTFKEY", 24},  {"RZTKYMAP", 25}, {"PROCESS", 29},  {"STARSCHM", 30},
        {"CORRELNM", 32}, {"OLAPCUBE", 31}, {"PROGRAMS", 0},
    };
    const auto rows = NameNType::rows();
    // The loop indexes the expected rows by the position in the real table, so a difference in
    // length must end the test before it.
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].first) << "row " << i;
        EXPECT_EQ(rows[i].type, expected[i].second) << "row " << i;
    }
}

TEST(TagNameTables, RelationKindRowsInSearchOrderWithTheirOwners) {
    struct Row {
        std::string name;
        int kind;
        // An object type number from the other table: 8 for MAPINCOL is the type of RZTBVMAP.
        // CTRLINFO has 0, no owner.
        int owner;
    };
    // The kinds 129 to 153 stand here once each but not in ascending order: 132 is followed by
    // 138. A new row has to go in at its place in the search order, not by its number.
    const std::vector<Row> expected = {
        {"BVPARENT", 129, 1}, {"BVOUTTBL", 130, 1}, {"BVINPTBL", 131, 1}, {"BVUDPOUT", 132, 1},
        {"MAPINCOL", 138, 8}, {"MAPOTCOL", 139, 8}, {"BVPREBV", 133, 1},  {"BVPOSTBV", 134, 1},
        {"BVFAILBV", 135, 1}, {"SCGSRCIR", 140, 7}, {"SCGTARIR", 141, 7}, {"ATLATTR1", 142, 15},
        {"ATLATTR2", 143, 15}, {"MAPPCOL", 144, 25}, {"MAPFCOL", 145, 25}, {"BVSRCIR", 146, 1},
        {"BVTARIR", 147, 1},  {"PRPOSTBV", 148, 29}, {"PRFAILBV", 149, 29}, {"PRPOSTPR", 150, 29},
        {"PRFAILPR", 151, 29}, {"PRUCONPR", 152, 29}, {"BVNTFYSG", 136, 1}, {"BVHIDTBL", 137, 1},
        {"CTRLINFO", 153, 0},
    };
    const auto rows = NameNType2::rows();
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, expected[i].name) << "row " << i;
        EXPECT_EQ(rows[i].kind, expected[i].kind) << "row " << i;
        EXPECT_EQ(rows[i].owner, expected[i].owner) << "row " << i;
        // The owner is also looked up by kind, and must agree with the row.
        EXPECT_EQ(NameNType2::DIRBaseFromRelType(expected[i].kind), expected[i].owner) << expected[i].name;
    }
}

TEST(TagNameTables, ObjectTypeLookupsTakeTheFirstRowAndCompareExactly) {
    for (const char* name : {"TABLES", "QORBTABL", "YKWTABLE", "BLOBTABL"})
        EXPECT_EQ(NameNType::objTypeFromTypeName(name), DIRBase::DataResourceType) << name;
    // Four names lead to 5, but 5 leads back only to the first of them.
    EXPECT_EQ(text(NameNType::objTypeToTypeName(5)), "TABLES");
    EXPECT_EQ(text(NameNType::objTypeToTypeName(1)), "RZTSAVU");
    EXPECT_EQ(text(NameNType::objTypeToTypeName(0)), "PROGRAMS");
    EXPECT_EQ(text(NameNType::objTypeToTypeName(10)), "None");  // step security has no name
    // 130 is a relation kind, BVOUTTBL, and the object type lookup does not know those.
    EXPECT_EQ(text(NameNType::objTypeToTypeName(130)), "None");
    // PROGRAMS is found, but its type is 0, so the result is the same as for a name without a row.
    // Case is not folded and a trailing blank is not trimmed.
    for (const char* name : {"PROGRAMS", "SYSTEM", "tables", "TABLES ", "", "BVOUTTBL"})
        EXPECT_EQ(NameNType::objTypeFromTypeName(name), DIRBase::NoType) << name;
}

TEST(TagNameTables, RelationKindLookups) {
    EXPECT_EQ(NameNType2::relobjTypeFromTypeName("ATLATTR1"), NameNType2::ATLATTR1);
    EXPECT_EQ(NameNType2::relobjTypeFromTypeName("CTRLINFO"), 153);
    for (const char* name : {"atlattr1", "TABLES", "", "BVOUTTBLX"})
        EXPECT_EQ(NameNType2::relobjTypeFromTypeName(name), NameNType2::NoRelation) << name;
    EXPECT_EQ(text(NameNType2::relobjTypeToTypeName(130)), "BVOUTTBL");
    EXPECT_EQ(text(NameNType2::relobjTypeToTypeName(128)), "None");
    EXPECT_EQ(text(NameNType2::relobjTypeToTypeName(5)), "None");
    // 128 and 154 lie just outside the range of kinds. 153 is a real kind whose owner is 0, so a
    // result of 0 does not tell an unknown kind from one without an owner.
    for (int kind : {0, 5, 128, 153, 154, -1}) EXPECT_EQ(NameNType2::DIRBaseFromRelType(kind), 0) << kind;
}

TEST(TagNameTables, SkippedTypeNames) {
    // SYSTEM and INFORES have no row in the type table while PROGRAMS has one, so this is a
    // question about the name, not about the type.
    for (const char* name : {"SYSTEM", "INFORES", "PROGRAMS"}) EXPECT_TRUE(NameNType::skippedOnImport(name));
    for (const char* name : {"TABLES", "system", "INFORESX", ""}) EXPECT_FALSE(NameNType::skippedOnImport(name));
}

}  // namespace
