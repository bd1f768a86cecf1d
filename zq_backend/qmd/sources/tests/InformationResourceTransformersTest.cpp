// The transformers of a warehouse target: linking the built-in programs of
// type 4, unlinking them without touching other programs, and the marks of
// the target database.
#include <gtest/gtest.h>

#include "irtesting.h"

namespace {

using irtest::IRDatabase;

class InformationResourceTransformers : public IRDatabase {
protected:
    void SetUp() override {
        // Two transformers, a user program of type 4 and a built-in one of type 5.
        exec("INSERT INTO " + t("progtype") + " (rztid, updated_by, name, update_ts, prognum) VALUES "
             "('T000000004', 'x', 'four', CURRENT_TIMESTAMP, 4), ('T000000005', 'x', 'five', CURRENT_TIMESTAMP, 5)");
        program("P000000001", 1, "T000000004");
        program("P000000002", 1, "T000000004");
        program("P000000003", 0, "T000000004");
        program("P000000004", 1, "T000000005");
    }
    void exec(const std::string& sql) { ASSERT_EQ(db.exec(sql.c_str()), 0) << sql; }
    std::string t(const char* table) { return db.table(table).toAscii(); }
    void program(const char* id, int builtIn, const char* type) {
        exec("INSERT INTO " + t("progfunc2") + " (rztid, updated_by, name, update_ts, programName, funcName, uniquekey, contact, userid,"
             " VBForm, jqzdefined, beanClassName) VALUES ('" + id + "', 'x', '" + id +
             "', CURRENT_TIMESTAMP, 'p', 'f', 'ProgFunc', 'c', 'u', 'v', " + std::to_string(builtIn) + ", 'b')");
        link("UDP_TO_ProgType", id, type);
    }
    void link(const char* relation, const std::string& source, const std::string& target) {
        exec("INSERT INTO " + t("relationship") + " (relation_name, source_rztid, target_rztid) VALUES ('" +
             relation + "', '" + source + "', '" + target + "')");
    }
    long long links(InformationResource& ir) {
        return db.number(("SELECT COUNT(*) FROM " + t("relationship") +
                          " WHERE relation_name = 'UDP_TO_IR' AND target_rztid = '" + ir.getDIRId().toString().toAscii() + "'")
                             .c_str());
    }
    void target(InformationResource& ir, const char* name, const char* host, int warehouse = 1) {
        ASSERT_EQ(ir.setName(name), 0);
        ASSERT_EQ(ir.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
        ASSERT_EQ(ir.setSubdbType(IR_SDBTYPE_NT), 0);
        ASSERT_EQ(ir.setDbName("DB"), 0);
        ASSERT_EQ(ir.setHostName(host), 0);
        ASSERT_EQ(ir.setisWarehouse(warehouse), 0);
        ASSERT_EQ(ir.create(1), 0);
    }
};

TEST_F(InformationResourceTransformers, EnableLinksEveryTransformerDisableOnlyThem) {
    InformationResource a, b;
    target(a, "a", "h");
    target(b, "b", "h");
    ZQRC rc;
    EXPECT_EQ(a.isEnabledTransformers(rc), 0);
    link("UDP_TO_IR", "P000000003", a.getDIRId().toString().toAscii());
    ASSERT_EQ(a.enableTransformers(), 0);
    EXPECT_EQ(links(a), 3);
    EXPECT_EQ(a.isEnabledTransformers(rc), 1);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(b.isEnabledTransformers(rc), 0);
    const ZQRC again = a.enableTransformers();
    EXPECT_EQ(again.GetCode(), 2011) << "a linked transformer refuses the whole insert";
    EXPECT_EQ(links(a), 3);
    ASSERT_EQ(a.disableTransformers(), 0);
    EXPECT_EQ(links(a), 1) << "the user program stays linked";
    EXPECT_EQ(a.isEnabledTransformers(rc), 1) << "it is of type 4";
    EXPECT_EQ(b.disableTransformers(), 0) << "nothing to unlink";
}

TEST_F(InformationResourceTransformers, NotStoredIsRefused) {
    InformationResource ir;
    ZQRC rc;
    EXPECT_EQ(ir.isEnabledTransformers(rc), qmd::kNotStored);
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::isEnabledTransformers"));
    EXPECT_EQ(rc.token(0), ZQSTRING("InformationResourc"));
    EXPECT_EQ(ir.enableTransformers(), qmd::kNotStored);
    EXPECT_EQ(ir.makeTransFenced().GetMethodName(), ZQSTRING("InformationResource::makeTransFenced"));
}

TEST_F(InformationResourceTransformers, MarksReachEveryTargetOfTheDatabaseAndSubKind) {
    InformationResource a, b, other, source;
    target(a, "a", "h");
    target(b, "b", "h");
    target(other, "other", "g");
    target(source, "source", "h", 0);
    ASSERT_EQ(a.makeTransRegistered(), 0);
    ASSERT_EQ(a.makeTransFenced(), 0);
    EXPECT_EQ(a.isTransRegistered(), 1);
    for (const char* name : {"a", "b"}) {
        EXPECT_EQ(storedNumber("transRegistered", name), 1) << name;
        EXPECT_EQ(storedNumber("transFenced", name), 1) << name;
    }
    for (const char* name : {"other", "source"}) EXPECT_EQ(storedNumber("transRegistered", name), 0) << name;
    ASSERT_EQ(b.makeTransUnfenced(), 0);
    EXPECT_EQ(storedNumber("transFenced", "a"), 0);
    ASSERT_EQ(a.setHostName("elsewhere"), 0);
    const ZQRC rc = a.makeTransUnregistered();
    EXPECT_EQ(rc.GetSecondaryCode(), 100) << "no stored row matches";
    EXPECT_EQ(a.isTransRegistered(), 1);
    EXPECT_EQ(storedNumber("transRegistered", "a"), 1);
}

}  // namespace
