// The default names of a new target table and the sample data statement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Attribute.h"
#include "drtesting.h"

namespace {

using drtest::DRDatabase;
using drtest::text;
using Names = std::vector<std::string>;

TEST(DataResourceDefaultNamesReplace, EveryOccurrenceOfTheCharacter) {
    EXPECT_EQ(text(DataResource::getNameReplaceString("a\"b\"c", "\"", "_")), "a_b_c");
    EXPECT_EQ(text(DataResource::getNameReplaceString("abc", "\"", "_")), "abc");
    EXPECT_EQ(text(DataResource::getNameReplaceString("ab\"", "\"", "_")), "ab_");
    EXPECT_EQ(text(DataResource::getNameReplaceString("a\nb", "\n", " ")), "a b");
}

class DataResourceDefaultNames : public DRDatabase {
protected:
    void SetUp() override {
        DRDatabase::SetUp();
        db.setText("prefix", "DWH");
        target = owner("t", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
        other = owner("o", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    }
    // Tables of the owner under the schema, named exactly so.
    void existing(InformationResource& ir, std::initializer_list<const char*> names, const char* schema = "DWH") {
        for (const char* name : names) {
            DataResource dr;
            ASSERT_EQ(dr.setSchemaName(schema), 0);
            ASSERT_EQ(dr.setTableName(name), 0);
            ASSERT_EQ(ir.createDataResource(&dr), 0) << name;
        }
    }
    Names proposed(const char* step, int count, int expectedRc = 0) {
        ZQRC rc;
        const ZQLIST<ZQSTRING> list = DataResource::getDefaultNameTable(target.get(), step, rc, count, 0);
        EXPECT_EQ(rc, expectedRc) << step;
        Names out;
        for (const ZQSTRING& s : list) out.push_back(text(s));
        return out;
    }
    std::unique_ptr<InformationResource> target, other;
};

TEST_F(DataResourceDefaultNames, ThePlainNameFromTheStepName) {
    EXPECT_EQ(proposed("ORDERS", 1), (Names{"ORDERS_T"}));
    EXPECT_EQ(proposed("ABCDEFGHIJKLMNO", 1), (Names{"ABCDEFGHIJK_T"}));
    EXPECT_EQ(proposed("A\"B", 1), (Names{"A_B_T"}));
    EXPECT_EQ(proposed("O'NEIL", 1), (Names{"O'NEIL_T"}));
    EXPECT_EQ(proposed("ORDERS", 2), (Names{"ORDERS_T", "\"ORDERS_T(2)\""}));
    existing(*target, {"O'NEIL_T"});
    EXPECT_EQ(proposed("O'NEIL", 1), (Names{"\"O'NEIL_T(2)\""})) << "a quote breaks no lookup";
}

TEST_F(DataResourceDefaultNames, ASpecialCharacterDelimitsEveryName) {
    EXPECT_EQ(proposed("MY STEP", 2), (Names{"\"MY STEP_T\"", "\"MY STEP_T(2)\""}));
    ASSERT_EQ(target->setDefaultDelimiter("`"), 0);
    EXPECT_EQ(proposed("A-B", 1), (Names{"`A-B_T`"}));
    EXPECT_EQ(proposed("A~B", 1), (Names{"`A~B_T`"}));
    EXPECT_EQ(proposed("AB", 2), (Names{"AB_T", "`AB_T(2)`"}));
}

TEST_F(DataResourceDefaultNames, TheSuccessorsOfTheNumberedNamesThenFurtherNumbers) {
    existing(*target, {"ORDERS_T", "\"ORDERS_T(2)\"", "\"ORDERS_T(3)\"", "\"ORDERS_T(4)\""});
    EXPECT_EQ(proposed("ORDERS", 3), (Names{"\"ORDERS_T(5)\"", "\"ORDERS_T(6)\"", "\"ORDERS_T(7)\""}));
    existing(*target, {"\"ITEMS_T(2)\"", "\"ITEMS_T(4)\""});
    EXPECT_EQ(proposed("ITEMS", 3), (Names{"ITEMS_T", "\"ITEMS_T(3)\"", "\"ITEMS_T(5)\""})) << "the gap first";
    // Another schema's or target's names are free here, but a numbered
    // name that any table has is not proposed.
    existing(*target, {"\"ORDERS_T(5)\""}, "ELSE");
    existing(*other, {"\"ORDERS_T(6)\""});
    EXPECT_EQ(proposed("ORDERS", 2), (Names{"\"ORDERS_T(7)\"", "\"ORDERS_T(8)\""}));
}

TEST_F(DataResourceDefaultNames, OddNamesAreNoNumbersAndPatternCharactersArePlain) {
    existing(*target, {"A_B_T", "\"A_B_T(2)\"", "\"A_B_T(x)\"", "\"AXB_T(7)\""});
    EXPECT_EQ(proposed("A_B", 2), (Names{"\"A_B_T(3)\"", "\"A_B_T(4)\""}))
        << "AXB is no A_B, and (x) no number";
    // No successor free: the numbers go on past the list and the names taken.
    existing(*target, {"SOLO_T", "\"SOLO_T(2)\""});
    existing(*other, {"\"SOLO_T(3)\""});
    EXPECT_EQ(proposed("SOLO", 1), (Names{"\"SOLO_T(4)\""}));
}

TEST_F(DataResourceDefaultNames, NoCountGivesEveryFreeNameFound) {
    existing(*target, {"\"ORDERS_T(3)\""});
    EXPECT_EQ(proposed("ORDERS", 0, qmd::kNotFound), (Names{"ORDERS_T", "\"ORDERS_T(2)\"", "\"ORDERS_T(4)\""}));
}

class DataResourceSampleSelect : public DRDatabase {
protected:
    void columns(DataResource& dr, std::initializer_list<std::pair<const char*, int>> named) {
        std::vector<std::unique_ptr<Attribute>> made;
        ZQLIST<Attribute*> list;
        for (auto [name, seqNo] : named) {
            made.push_back(std::make_unique<Attribute>());
            ASSERT_EQ(made.back()->setName(name), 0);
            ASSERT_EQ(made.back()->setNativeDataType("CHAR"), 0);
            ASSERT_EQ(made.back()->setPrecDigits(10), 0);
            ASSERT_EQ(made.back()->setColLength(10), 0);
            ASSERT_EQ(made.back()->setSeqNo(seqNo), 0);
            list.append(made.back().get());
        }
        ASSERT_EQ(dr.createAttributes(&list), 0);
    }
    std::string sample(DataResource& dr, int expectedRc = 0) {
        ZQRC rc;
        const ZQSTRING text = dr.getSQLSelectData(rc);
        EXPECT_EQ(rc, expectedRc);
        return drtest::text(text);
    }
};

TEST_F(DataResourceSampleSelect, TheColumnsOfADatabaseTableQualifiedByItsName) {
    const auto source = owner("s", IR_DBTYPE_KVT_FAMILY);
    DataResource orders, bare, empty, odd;
    makeTable(*source, orders, "SALES.ORDERS");
    columns(orders, {{"AMOUNT", 2}, {"ID", 1}});
    EXPECT_EQ(sample(orders), "SELECT  SALES.ORDERS.ID , SALES.ORDERS.AMOUNT FROM SALES.ORDERS");
    makeTable(*source, bare, "ORDERS");
    columns(bare, {{"ID", 1}, {"AMOUNT", 2}});
    EXPECT_EQ(sample(bare), "SELECT  ORDERS.ID , ORDERS.AMOUNT FROM ORDERS");
    makeTable(*source, empty, "SALES.EMPTY");
    EXPECT_EQ(sample(empty), "SELECT  FROM SALES.EMPTY");
    // Names go in as generated target statements write them.
    makeTable(*source, odd, "SALES.MY ORDERS");
    columns(odd, {{"MY ID", 1}});
    EXPECT_EQ(sample(odd), "SELECT  SALES.\"MY ORDERS\".\"MY ID\" FROM SALES.\"MY ORDERS\"");
}

TEST_F(DataResourceSampleSelect, AFileUnqualifiedFromItsNameOrTheFtpToken) {
    const auto local = owner("l", IR_DBTYPE_FLATFILE, 0, IR_SDBTYPE_FFLOCAL);
    const auto ftp = owner("f", IR_DBTYPE_FLATFILE, 0, IR_SDBTYPE_FFREMOTE);
    DataResource a, b;
    makeTable(*local, a, "orders.txt");
    columns(a, {{"ID", 1}, {"AMOUNT", 2}});
    EXPECT_EQ(sample(a), "SELECT  ID , AMOUNT FROM orders.txt");
    makeTable(*ftp, b, "orders.txt");
    columns(b, {{"ID", 1}});
    EXPECT_EQ(sample(b), "SELECT  ID FROM &FTPfileName");
}

TEST_F(DataResourceSampleSelect, ColumnsAPendingAlterAddsAreLeftOut) {
    const auto target = owner("t", IR_DBTYPE_KVT_FAMILY, 1, IR_SDBTYPE_KVTFAMILY);
    DataResource dr;
    ASSERT_EQ(dr.setLastColSeqNmCreate(2), 0);
    ASSERT_EQ(dr.setLastColSeqNmAlter(4), 0);
    makeTable(*target, dr, "S.T");
    columns(dr, {{"C1", 1}, {"C2", 2}, {"C3", 3}, {"C4", 4}, {"C5", 5}});
    EXPECT_EQ(sample(dr), "SELECT  S.T.C1 , S.T.C2 , S.T.C3 , S.T.C4 , S.T.C5 FROM S.T") << "no step";
    writeStep("B000000001", "Development");
    relate("BV_TO_Output_DR", "B000000001", text(dr.getDIRId().toString()));
    DataResource again;
    DIRId id = dr.getDIRId();
    ASSERT_EQ(again.retrieveId(id), 0);
    EXPECT_EQ(sample(again), "SELECT  S.T.C1 , S.T.C2 , S.T.C5 FROM S.T");
}

TEST_F(DataResourceSampleSelect, ATableNotStoredGivesNothing) {
    DataResource dr;
    ASSERT_EQ(dr.setName("S.T"), 0);
    EXPECT_EQ(sample(dr, qmd::kNotStored), "");
}

}  // namespace
