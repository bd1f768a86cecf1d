#include "drtesting.h"

#include <sqlext.h>

#include "queries.h"

namespace drtest {

namespace {

ZQSTRING quoted(const ZQSTRING& s) {
    std::string out = "'";
    for (char c : std::string(s.toAscii())) out += c == '\'' ? std::string("''") : std::string(1, c);
    return ZQSTRING(out + "'");
}

}  // namespace

std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::string idOf(const DIRBase& object) { return text(object.getDIRId().toString()); }

void DRDatabase::SetUp() { ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType)); }

std::unique_ptr<InformationResource> DRDatabase::owner(const char* name, dbaseType kind, int isWarehouse,
                                                       sdbType subKind) {
    auto ir = std::make_unique<InformationResource>();
    EXPECT_EQ(ir->setName(name), 0);
    EXPECT_EQ(ir->setDbType(kind), 0);
    EXPECT_EQ(ir->setSubdbType(subKind), 0);
    EXPECT_EQ(ir->setisWarehouse(isWarehouse), 0);
    EXPECT_EQ(ir->create(1), 0) << name;
    return ir;
}

std::unique_ptr<InformationResource> DRDatabase::placed(const char* name, int isWarehouse, const char* host,
                                                        const char* db) {
    auto ir = std::make_unique<InformationResource>();
    EXPECT_EQ(ir->setName(name), 0);
    EXPECT_EQ(ir->setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    EXPECT_EQ(ir->setisWarehouse(isWarehouse), 0);
    EXPECT_EQ(ir->setHostName(host), 0);
    EXPECT_EQ(ir->setDbName(db), 0);
    EXPECT_EQ(ir->create(1), 0) << name;
    return ir;
}

std::unique_ptr<ZQUser> DRDatabase::logOn(const char* userid) {
    auto user = std::make_unique<ZQUser>();
    EXPECT_EQ(user->setName(ZQSTRING("user ") + userid), 0);
    EXPECT_EQ(user->setUserid(userid), 0);
    EXPECT_EQ(user->create(1), 0) << userid;
    EXPECT_EQ(ZQUser::setLoggedOnUser(user.get()), 0);
    return user;
}

std::unique_ptr<SecurityGroup> DRDatabase::group(const char* name) {
    auto g = std::make_unique<SecurityGroup>();
    EXPECT_EQ(g->setName(name), 0);
    EXPECT_EQ(g->create(1), 0) << name;
    return g;
}

std::unique_ptr<AgentSite> DRDatabase::site(const char* name) {
    auto s = std::make_unique<AgentSite>();
    EXPECT_EQ(s->setName(name), 0);
    EXPECT_EQ(s->setSiteOS(OS_WINDOWS), 0);
    EXPECT_EQ(s->create(1), 0) << name;
    return s;
}

long long DRDatabase::links(const char* relation, const std::string& source, const std::string& target) {
    ZQSTRING where = ZQSTRING(" WHERE relation_name = '") + relation + "'";
    if (!source.empty()) where += " AND source_rztid = '" + ZQSTRING(source) + "'";
    if (!target.empty()) where += " AND target_rztid = '" + ZQSTRING(target) + "'";
    return db.number("SELECT count(*) FROM " + db.table("relationship") + where);
}

void DRDatabase::makeTable(InformationResource& ir, DataResource& dr, const char* qualified) {
    ASSERT_EQ(dr.setName(qualified), 0);
    ASSERT_EQ(ir.createDataResource(&dr), 0) << qualified;
}

void DRDatabase::writeColumn(const DataResource& dr, const char* id) {
    // Some column names are words of SQL somewhere: the dialect quotes them.
    const std::pair<const char*, ZQSTRING> values[] = {
        {"rztid", quoted(id)}, {"updated_by", "'test'"}, {"update_ts", "CURRENT_TIMESTAMP"},
        {"name", "'C'"}, {"IRName", quoted(dr.getIRName())}, {"DRName", "'x'"},
        {"nativeDataType", "'CHAR'"}, {"ODBCDataType", "'CHAR'"}, {"scale", "0"}, {"precDigits", "0"},
        {"isText", "1"}, {"isNull", "1"}, {"offset", "0"}, {"segLevel", "0"}, {"elmntName", "' '"},
        {"uomType", "0"}, {"uomValue", "0"}, {"seqNo", "1"}, {"transName", "' '"},
        {"largeDRSchemaName", quoted(dr.getSchemaName())}, {"largeDRTableName", quoted(dr.getTableName())},
        {"largeName", "'C'"}, {"ordinalNo", "1"}, {"isEditionCol", "0"}, {"COLLENGTH", "1"},
    };
    ZQSTRING names, list;
    for (const auto& [column, value] : values) {
        ZQSTRING checked;
        ASSERT_EQ(db.connection().dialect().identifier(column, checked), 0) << column;
        names += (names.empty() ? "" : ", ") + checked;
        list += (list.empty() ? "" : ", ") + value;
    }
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("attribute") + " (" + names + ") VALUES (" + list + ")"), 0);
    relate("DR_TO_Attr_Rel", text(dr.getDIRId().toString()), id);
}

void DRDatabase::writeKey(const DataResource& dr, const char* id) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("key") +
                      " (rztid, updated_by, update_ts, name, IRName, DRName, typeStr, largeDRSchemaName,"
                      " largeDRTableName) VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, 'K', " +
                      quoted(dr.getIRName()) + ", 'x', 'P', " + quoted(dr.getSchemaName()) + ", " +
                      quoted(dr.getTableName()) + ")"),
              0);
}

void DRDatabase::writeStep(const char* id, const char* status, const TimeStamp& stamped) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("businessview") +
                      " (rztid, updated_by, update_ts, name, status, max_editions, bvType, sqlwarning,"
                      " populationType) VALUES ('" + id + "', 'test', CURRENT_TIMESTAMP, 'step " + id +
                      "', '" + status + "', 0, 0, 0, 0)"),
              0);
    stampStep(id, stamped);
}

void DRDatabase::stampStep(const char* id, const TimeStamp& stamped) {
    ZQOdbcCursor update;
    update.connection = &db.connection();
    ASSERT_EQ(update.prepare("UPDATE " + db.table("businessview") + " SET update_ts = ? WHERE rztid = '" + id + "'"),
              0);
    SQL_TIMESTAMP_STRUCT stamp{};
    stamped.toOdbc(stamp);
    ASSERT_EQ(update.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &stamp, 0,
                                   nullptr),
              0);
    ASSERT_EQ(update.execute(), 0);
    ASSERT_EQ(update.free(), 0);
}

void DRDatabase::relate(const char* relation, const std::string& source, const std::string& target) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" +
                      ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
              0);
}

std::string DRDatabase::namesOf(const char* table, const char* id) {
    const auto rows = zqtest::queryRows(db.connection(),
                                        "SELECT largeDRSchemaName, largeDRTableName FROM " + db.table(table) +
                                            " WHERE rztid = '" + id + "'");
    return rows.size() == 1 ? rows[0][0] + "." + rows[0][1] : "<no row>";
}

long long DRDatabase::tablesNamed(const char* schema, const char* table) {
    return db.number("SELECT count(*) FROM " + db.table("dataresource") + " WHERE largeSchemaName = " +
                     quoted(schema) + " AND largeTableName = " + quoted(table));
}

std::string DRDatabase::column(const DataResource& dr, const char* name) {
    const auto rows = zqtest::queryRows(db.connection(), ZQSTRING("SELECT ") + name + " FROM " +
                                                             db.table("dataresource") + " WHERE rztid = '" +
                                                             dr.getDIRId().toString() + "'");
    return rows.size() == 1 ? rows[0][0] : "<no row>";
}

void MoveDatabase::SetUp() {
    DRDatabase::SetUp();
    from = owner("FROM", IR_DBTYPE_KVT_FAMILY);
    to = owner("TO", IR_DBTYPE_KVT_FAMILY);
    makeTable(*from, table, "S.T");
    makeTable(*from, stays, "S.STAYS");
    writeColumn(table, "A000000001");
    writeStep("B000000001", "Test");         // reads T
    writeStep("B000000002", "Development");  // writes T
    writeStep("B000000003", "Production");   // reads STAYS only
    relate("BV_TO_Input_DR", "B000000001", idOf(table));
    relate("BV_TO_SourceIR", "B000000001", idOf(*from));
    relate("BV_TO_Output_DR", "B000000002", idOf(table));
    relate("BV_TO_TargetIR", "B000000002", idOf(*from));
    relate("BV_TO_Input_DR", "B000000003", idOf(stays));
    relate("BV_TO_SourceIR", "B000000003", idOf(*from));
}

std::string MoveDatabase::state() {
    const auto columnOwner = zqtest::queryRows(
        db.connection(), "SELECT IRName FROM " + db.table("attribute") + " WHERE rztid = 'A000000001'");
    return column(table, "IRName") + "|" + namesOf("attribute", "A000000001") + "|" +
           (columnOwner.size() == 1 ? columnOwner[0][0] : "<no row>") + "|" +
           std::to_string(links("IR_TO_DR_Rel", idOf(*from), idOf(table))) +
           std::to_string(links("IR_TO_DR_Rel", idOf(*to), idOf(table))) +
           std::to_string(links("BV_TO_SourceIR", "B000000001", idOf(*to))) +
           std::to_string(links("BV_TO_TargetIR", "B000000002", idOf(*to))) +
           std::to_string(links("BV_TO_SourceIR", "B000000003", idOf(*from)));
}

long long MoveDatabase::columnsOwnedBy(const char* irName) {
    return db.number("SELECT count(*) FROM " + db.table("attribute") + " WHERE IRName = '" + irName + "'");
}

}  // namespace drtest
