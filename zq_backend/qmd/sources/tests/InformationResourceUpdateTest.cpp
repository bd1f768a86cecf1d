// Updating a definition: its row with the secrets enciphered, the checks,
// a rename carried on to its tables, their columns and its keys, and what
// stays when a step fails.
#include <gtest/gtest.h>

#include "TestObjects.h"
#include "irtesting.h"
#include "queries.h"

namespace {

using irtest::IRDatabase;

constexpr const char* kCommon = "rztid, updated_by, update_ts, name, IRName";

class InformationResourceUpdate : public IRDatabase {
protected:
    std::string values(const std::string& id, const std::string& irName) {
        return "'" + id + "', 'test', CURRENT_TIMESTAMP, '" + id + "', '" + irName + "'";
    }
    void exec(const std::string& sql) {
        const ZQRC rc = db.exec(sql);
        ASSERT_EQ(rc, 0) << sql << "\n" << rc.GetSystemMessage().toAscii();
    }
    void relate(const char* relation, const std::string& source, const std::string& target) {
        exec("INSERT INTO " + std::string(db.table("relationship").toAscii()) +
             " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" + source +
             "', '" + target + "')");
    }
    // A table of the definition ownerId, with one column, and a key: rows
    // that keep the definition's name.
    void writeTable(const std::string& tableId, const std::string& ownerId, const std::string& irName) {
        exec("INSERT INTO " + std::string(db.table("dataresource").toAscii()) + " (" + kCommon +
             ", fileType, keyLoc, keyLen, recLen, pcbInd, maxSegLen, blockSize, TypeofCreation,"
             " password, KVTTableNameSpace, charDelm, largeSchemaName, largeTableName,"
             " KVTTableNameIndex, highestStatus) VALUES (" +
             values(tableId, irName) + ", 'f', 0, 0, 0, 0, 0, 0, 't', '', '', ',', 's', '" + tableId +
             "', '', 0)");
        const std::string columnId = "C" + tableId.substr(1);
        const SqlDialect& d = db.connection().dialect();
        const std::string reserved = std::string(d.column("isNull").toAscii()) + ", " +
                                     std::string(d.column("offset").toAscii());
        exec("INSERT INTO " + std::string(db.table("attribute").toAscii()) + " (" + kCommon +
             ", DRName, nativeDataType, ODBCDataType, scale, precDigits, isText, " + reserved +
             ", segLevel, elmntName, uomType, uomValue, seqNo, transName, largeDRSchemaName,"
             " largeDRTableName, largeName, ordinalNo, isEditionCol, COLLENGTH) VALUES (" +
             values(columnId, irName) + ", 't', 'INTEGER', 'INTEGER', 0, 0, 0, 0, 0, 0, '', 0, 0, 0,"
             " '', 's', '" + tableId + "', 'c', 0, 0, 4)");
        exec("INSERT INTO " + std::string(db.table("key").toAscii()) + " (" + kCommon +
             ", DRName, typeStr, largeDRSchemaName, largeDRTableName) VALUES (" +
             values("K" + tableId.substr(1), irName) + ", 't', 'P', 's', '" + tableId + "')");
        relate("IR_TO_DR_Rel", ownerId, tableId);
        relate("DR_TO_Attr_Rel", tableId, columnId);
    }
    // The IRName kept by the rows of a table.
    std::vector<std::string> irNames(const char* table) {
        std::vector<std::string> names;
        for (const auto& row : zqtest::queryRows(
                 db.connection(), "SELECT IRName FROM " + db.table(table) + " ORDER BY rztid"))
            names.push_back(row[0]);
        return names;
    }
    std::vector<std::string> allIrNames() {
        std::vector<std::string> all;
        for (const char* t : {"dataresource", "attribute", "key"})
            for (const std::string& n : irNames(t)) all.push_back(std::string(t) + ":" + n);
        return all;
    }
};

TEST_F(InformationResourceUpdate, AnObjectNeverStoredIsRefused) {
    InformationResource ir;
    ASSERT_EQ(ir.setName("new"), 0);
    ASSERT_EQ(ir.setDbType(IR_DBTYPE_SAP), 0);
    const ZQRC rc = ir.update();
    EXPECT_EQ(rc, qmd::kNotStored);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::update"));
    EXPECT_EQ(rc.token(1), ZQSTRING("new"));
    EXPECT_EQ(ir.getSubdbType(), IR_SDBTYPE_NONE) << "not even the default sub-kind";
}

TEST_F(InformationResourceUpdate, SecretsAreEncipheredAndTheOlderColumnsEmptied) {
    irtest::RawRow row{.id = "0000000810", .name = "older", .password = "x", .encrypted = 1,
                       .binaryPassword = std::string(), .connectString = "DSN=old"};
    writeRow(row);
    InformationResource ir;
    ASSERT_EQ(ir.retrieve("older"), 0);
    ASSERT_EQ(ir.update(), 0) << "an empty password keeps the form";
    EXPECT_EQ(storedNumber("encrypted", "older"), 1);
    EXPECT_EQ(storedText("ODBCConnectString", "older"), "");
    EXPECT_EQ(storedBytes("ODBCConnectStrBin", "older"), irtest::storedForm(u"DSN=old"));
    ASSERT_EQ(ir.setPassword("abc"), 0);
    ASSERT_EQ(ir.update(), 0);
    EXPECT_EQ(storedNumber("encrypted", "older"), 2);
    EXPECT_EQ(storedBytes("BinaryPassword", "older")->size(), 8u);
    EXPECT_EQ(storedText("password", "older"), "");
}

TEST_F(InformationResourceUpdate, ARenameReachesTheTablesColumnsAndKeys) {
    InformationResource ir, other;
    createNamed(ir, "old name");
    createNamed(other, "other");
    const std::string id = ir.getDIRId().getValue();
    writeTable("T000000001", id, "old name");
    writeTable("T000000002", id, "old name");
    writeTable("T000000003", other.getDIRId().getValue(), "other");
    ASSERT_EQ(db.connection().commit(), 0);

    ASSERT_EQ(ir.setName("new name"), 0);
    ASSERT_EQ(ir.update(), 0);
    EXPECT_EQ(ir.isNameChanged(), 0);
    EXPECT_EQ(ir.getOldName(), ZQSTRING("new name"));
    const std::vector<std::string> expected = {"new name", "new name", "other"};
    EXPECT_EQ(irNames("dataresource"), expected);
    EXPECT_EQ(irNames("attribute"), expected);
    EXPECT_EQ(irNames("key"), expected);
    EXPECT_EQ(storedText("name", "new name"), "new name");
}

TEST_F(InformationResourceUpdate, ARenameOntoAnotherNameMovesNothing) {
    InformationResource ir, other;
    createNamed(ir, "mine");
    createNamed(other, "theirs");
    writeTable("T000000001", ir.getDIRId().getValue(), "mine");
    ASSERT_EQ(db.connection().commit(), 0);
    const auto before = allIrNames();

    ASSERT_EQ(ir.setName("theirs"), 0);
    const ZQRC rc = ir.update();
    EXPECT_EQ(rc, qmd::kDuplicateName);
    EXPECT_EQ(rc.GetSecondaryCode(), -803);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::update"));
    EXPECT_EQ(ir.isNameChanged(), 1);
    EXPECT_EQ(ir.getOldName(), ZQSTRING("mine"));
    EXPECT_EQ(allIrNames(), before);
    EXPECT_EQ(storedText("name", "mine"), "mine");

    // The rename goes through once the name is free.
    ASSERT_EQ(ir.setName("free"), 0);
    ASSERT_EQ(ir.update(), 0);
    EXPECT_EQ(irNames("key"), std::vector<std::string>{"free"});
}

// When the table collection cannot be read the rename is not lost: the
// flag and the stored name stay for the next update.
TEST_F(InformationResourceUpdate, ARenameThatCannotReadTheTablesIsCarriedOnLater) {
    InformationResource ir;
    createNamed(ir, "before");
    writeTable("T000000001", ir.getDIRId().getValue(), "before");
    ASSERT_EQ(db.connection().commit(), 0);
    exec("ALTER TABLE " + std::string(db.table("relationship").toAscii()) + " RENAME TO hidden");
    ASSERT_EQ(db.connection().commit(), 0);

    ASSERT_EQ(ir.setName("after"), 0);
    EXPECT_NE(ir.update(), 0);
    EXPECT_EQ(ir.isNameChanged(), 1);
    EXPECT_EQ(ir.getOldName(), ZQSTRING("before"));

    exec("ALTER TABLE " + std::string(db.table("hidden").toAscii()) + " RENAME TO relationship");
    ASSERT_EQ(ir.update(), 0);
    EXPECT_EQ(irNames("dataresource"), std::vector<std::string>{"after"});
    EXPECT_EQ(irNames("key"), std::vector<std::string>{"after"});
}

TEST_F(InformationResourceUpdate, AMovedTableTakesItsNewOwnersNameInItsColumns) {
    InformationResource ir;
    createNamed(ir, "giver");
    writeTable("T000000001", ir.getDIRId().getValue(), "giver");
    TestStep table;  // any stored object stands for the table
    table.setId(DIRId(ZQSTRING("T000000001")));
    ASSERT_EQ(ir.updateAttributeIRName(&table, "it's mine"), 0);
    EXPECT_EQ(irNames("attribute"), std::vector<std::string>{"it's mine"});
    table.setId(DIRId(ZQSTRING("T000000009")));
    EXPECT_EQ(ir.updateAttributeIRName(&table, "nobody"), 0) << "a table without columns";
}

TEST_F(InformationResourceUpdate, AnotherHostOrDatabaseClearsTheTransformerFlags) {
    for (const char* change : {"host", "database"}) {
        const std::string name = std::string("target ") + change;
        writeRow({.id = std::string("00000008") + (change[0] == 'h' ? "20" : "21"), .name = name,
                  .isWarehouse = 1, .hostName = "h"});
        ASSERT_EQ(db.exec("UPDATE " + db.table("inforesource") +
                          " SET transRegistered = 1, transFenced = 1 WHERE name = '" + name.c_str() + "'"),
                  0);
        InformationResource ir;
        ASSERT_EQ(ir.retrieve(name), 0);
        ASSERT_EQ(ir.update(), 0) << "nothing changed: the flags stay";
        EXPECT_EQ(storedNumber("transRegistered", name), 1);
        ASSERT_EQ(change[0] == 'h' ? ir.setHostName("h2") : ir.setDbName("DBB"), 0);
        ASSERT_EQ(ir.update(), 0);
        EXPECT_EQ(storedNumber("transRegistered", name), 0) << change;
        EXPECT_EQ(storedNumber("transFenced", name), 0) << change;
        EXPECT_EQ(ir.isHostNameChanged() + ir.isDbNameChanged(), 0);
    }
}

TEST_F(InformationResourceUpdate, ARowChangedSinceItWasReadIs3119) {
    InformationResource ir;
    createNamed(ir, "contested");
    // Another writer's change: a later stamp.
    ASSERT_EQ(db.exec("UPDATE " + db.table("inforesource") +
                      " SET update_ts = '2999-01-01 00:00:00' WHERE name = 'contested'"),
              0);
    ASSERT_EQ(ir.setContact("mine"), 0);
    EXPECT_EQ(ir.update(), qmd::kChangedSinceRead);
}

}  // namespace
