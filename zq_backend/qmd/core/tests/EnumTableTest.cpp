// The enumeration table's built-in rows, lookups, listings and
// national-language texts (from the configuration in memory; no database).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "ScratchFolder.h"
#include "ZQConfiguration.h"
#include "enumTable.h"
#include "golden.h"

namespace {

std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }

std::string rowText(const enumElement& e) {
    return std::to_string(static_cast<int>(e.domain)) + "|" + std::to_string(e.value) + "|" +
           std::to_string(e.nlsFlag) + "|" + text(e.symbol) + "|" + text(e.text);
}

void setNationalText(const char* symbol, const char* value) {
    EXPECT_EQ(ZQConfiguration::getInstance()->setValueString(COMP_QMD, symbol, value, ""), 0);
}

// Each test starts from an empty configuration and the table built from it.
// The table reads the national texts on its first use in a process: a test
// that sets some builds it again (resetForTests) to stand for that.
class EnumTable : public testing::Test {
protected:
    void SetUp() override {
        ZQConfiguration::resetForTests();
        enumTable::resetForTests();
    }
};

std::vector<std::string> listing(zqenum domain, enumIterator& it) {
    std::vector<std::string> out;
    for (ZQSTRING t = enumTable::listFirst(domain, it); !t.empty(); t = enumTable::listNext(domain, it))
        out.push_back(text(t));
    return out;
}

TEST_F(EnumTable, BuiltInRowsAreTheGoldenTableInOrder) {
    const auto expected = golden::lines("enumrows.txt");
    const enumTable* table = enumTable::getInstance();
    ASSERT_EQ(table->entries(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(rowText(table->at(i)), expected[i]) << "row " << i + 1;
}

TEST_F(EnumTable, ValuesBecomeTheirFirstRowsText) {
    struct Case {
        zqenum domain;
        long value;
        const char* text;
    };
    const Case cases[] = {
        {zqenum::sdbType, 3, "KVT KWB"},   {zqenum::sdbType, 4, ""},
        {zqenum::TOKENS, 2, "&cur_dd"},    {zqenum::fType, 0, "NOT SET"},
        {zqenum::dbaseType, 60, "Generic ODBC"}, {zqenum::sdbType, 60, "User Defined ODBC"},
        {zqenum::ostype, 8, "Linux"},      {zqenum::parmType, 4, ""},
        {static_cast<zqenum>(9), 1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(enumTable::enumToString(c.domain, c.value, 0)), c.text) << c.value;
}

TEST_F(EnumTable, TextsBecomeTheirFirstRowsValue) {
    struct Case {
        zqenum domain;
        const char* text;
        long value;
    };
    const Case cases[] = {
        {zqenum::sdbType, "KVT/JWV Version 3.6", 5}, {zqenum::sdbType, "Sybase", 30},
        {zqenum::sdbType, "sybase", -1},            {zqenum::TOKENS, "&cur_ddd", 2},
        {zqenum::parmType, "PASSWORD", 3},          {zqenum::fType, "NOT SET", 0},
        {zqenum::dbaseType, "KVT/JWV Version 3.6", -1},  // older texts are subtypes only
        {zqenum::sdbType, "Oracle ", -1},           {zqenum::schedtype, "fortnight", 9},
        // An older text matches whole: neither a part of it nor more.
        {zqenum::sdbType, "KVT/JWV Version 3", -1}, {zqenum::sdbType, "KVT/JWV Version 3.61", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(enumTable::enumFromString(c.domain, c.text, 0), c.value) << c.text;
}

TEST_F(EnumTable, NationalTextsComeFromTheConfigurationAndReplaceThePlainOnes) {
    setNationalText("IR_DBTYPE_ORACLE", "Oracle (national)");
    setNationalText("IR_SDBTYPE_SYBASE", "Sybase (national)");
    setNationalText("DR_COMMA_SEPARATED", "Komma");
    enumTable::resetForTests();
    EXPECT_EQ(text(enumTable::enumToString(zqenum::dbaseType, 20, 1)), "Oracle (national)");
    EXPECT_EQ(text(enumTable::enumToString(zqenum::dbaseType, 20, 0)), "Oracle");
    // Rows that share a symbol share the text.
    EXPECT_EQ(text(enumTable::enumToString(zqenum::sdbType, 31, 1)), "Sybase (national)");
    // With the flag, a row that has a national text is known by it alone.
    EXPECT_EQ(enumTable::enumFromString(zqenum::dbaseType, "Oracle", 1), -1);
    EXPECT_EQ(enumTable::enumFromString(zqenum::dbaseType, "Oracle (national)", 1), 20);
    EXPECT_EQ(enumTable::enumFromString(zqenum::attLinkType, "JOIN", 1), 0);
    enumIterator it;
    EXPECT_EQ(text(enumTable::listFirst(zqenum::fType, it)), "Komma");
}

TEST_F(EnumTable, MissingNationalTextsLeaveThemEmptyWithoutFailingLookups) {
    setNationalText("IR_DBTYPE_SAP", "SAP (national)");
    // A number where a text belongs: no national text.
    EXPECT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_QMD, "IR_DBTYPE_WEB", 7, ""), 0);
    ASSERT_NO_THROW(enumTable::resetForTests());
    EXPECT_EQ(text(enumTable::enumToString(zqenum::dbaseType, 20, 0)), "Oracle");
    EXPECT_EQ(text(enumTable::enumToString(zqenum::dbaseType, 20, 1)), "");
    EXPECT_EQ(text(enumTable::enumToString(zqenum::dbaseType, 100, 1)), "SAP (national)");
    // The member reports the last lookup that failed.
    enumTable other;
    const ZQRC rc = other.createKVTTable();
    EXPECT_EQ(rc, 9162);
    EXPECT_EQ(other.entries(), 108u);
}

// Every symbol of the built-in rows but the skipped one gets a text.
void setNationalTexts(const std::string& skipped = "") {
    for (const auto& line : golden::lines("enumrows.txt")) {
        const auto f = golden::fields(line);
        if (!f[3].empty() && f[3] != skipped) setNationalText(f[3].c_str(), "x");
    }
}

TEST_F(EnumTable, BuildingReportsTheLastTextTheConfigurationLacks) {
    setNationalTexts("IR_DBTYPE_WEB");
    enumTable missing;
    EXPECT_EQ(missing.createKVTTable(), 9162);
    EXPECT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_QMD, "IR_DBTYPE_WEB", 7, ""), 0);
    enumTable notText;
    EXPECT_EQ(notText.createKVTTable(), 9164);
    EXPECT_EQ(notText.entries(), 108u);
}

TEST_F(EnumTable, BuildingWithEveryNationalTextSucceeds) {
    setNationalTexts();
    enumTable table;
    EXPECT_EQ(table.createKVTTable(), 0);
    enumTable::resetForTests();
    EXPECT_EQ(text(enumTable::enumToString(zqenum::sdbType, 130, 1)), "x");
}

TEST_F(EnumTable, ListingsWalkOneDomainAndKeepTheirPlace) {
    enumIterator it;
    EXPECT_EQ(listing(zqenum::ostype, it),
              (std::vector<std::string>{"UXJ", "Wemb", "Trulind", "Solaris", "Windows", "Linux"}));
    enumIterator first;
    enumTable::listFirst(zqenum::ostype, first);
    EXPECT_EQ(first.getRangeLimit(), first.getListIndex() + 6);
    EXPECT_EQ(listing(zqenum::TOKENS, it).size(), 34u);
    // Rows with a national text show it, here the empty one of a missing value.
    EXPECT_EQ(listing(zqenum::createType, it).size(), 0u);
}

TEST_F(EnumTable, ListingsEndAtAnEmptyDomainAndAtThePlainNotSet) {
    for (auto s : {"DR_COMMA_SEPARATED", "DR_FIXED_FORMAT", "DR_TAB_DELIMITED", "DR_CHAR_DELIMITED"})
        setNationalText(s, s);
    enumTable::resetForTests();
    enumIterator it;
    it.setListIndex(12);
    EXPECT_TRUE(enumTable::listFirst(static_cast<zqenum>(9), it).empty());
    EXPECT_EQ(it.getListIndex(), 0u);
    enumIterator files;
    EXPECT_EQ(listing(zqenum::fType, files),
              (std::vector<std::string>{"DR_COMMA_SEPARATED", "DR_FIXED_FORMAT",
                                        "DR_TAB_DELIMITED", "DR_CHAR_DELIMITED"}));
    const unsigned end = files.getListIndex();
    EXPECT_TRUE(enumTable::listNext(zqenum::fType, files).empty());
    EXPECT_EQ(files.getListIndex(), end + 1);
}

TEST_F(EnumTable, MessageTextsComeFromTheMetadataCatalogue) {
    const zqtest::ScratchFolder folder("zqenummsg");
    folder.write("kvttklt.msg", "45053 Default warehouse user\n45054 Gr\xc3\xbc\xc3\x9f\n");
    setenv("ZQ_MSG_DIR", folder.path().c_str(), 1);
    EXPECT_EQ(text(enumTable::NLSLoadResString(45053)), "Default warehouse user");
    EXPECT_EQ(text(enumTable::NLSLoadResString(45054)), "Gr\xc3\xbc\xc3\x9f");
    EXPECT_EQ(text(enumTable::NLSLoadResString(45055)), "");  // a number the catalogue lacks
    EXPECT_EQ(text(enumTable::NLSLoadResString(-1)), "");
    setenv("ZQ_MSG_DIR", (folder.path() / "none").c_str(), 1);  // no catalogue at all
    EXPECT_EQ(text(enumTable::NLSLoadResString(45053)), "");
    unsetenv("ZQ_MSG_DIR");
}

}  // namespace
