#include "releasesixtesting.h"

#include <sqlext.h>

#include <algorithm>

#include "ZQConfiguration.h"
#include "commoncontroltables.h"
#include "controlsql.h"
#include "queries.h"
#include "releasesix.h"
#include "textbinding.h"

namespace r6test {

std::string q(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? "''" : std::string(1, c);
    return out + "'";
}

ReleaseSixDatabase::ReleaseSixDatabase() {
    EXPECT_EQ(qmdtest::createCommonControlTables(db), 0);
}

ReleaseSixDatabase::~ReleaseSixDatabase() { (void)qmdtest::dropCommonControlTables(db); }

void ReleaseSixDatabase::add(const char* table, const std::string& id, const std::string& name,
                             const Values& values) {
    Values all{{"rztid", q(id)}, {"name", q(name)}};
    all.insert(all.end(), values.begin(), values.end());
    const ZQRC rc = older.addRow(table, nextRow_++, all);
    ASSERT_EQ(rc, 0) << table << " " << id << progtest::everything(rc);
}

void ReleaseSixDatabase::stepRow(const std::string& id, const std::string& name, const Values& values) {
    Values all{{"status", "'Development'"}, {"populationType", "8"}, {"ProgFuncid", "'          '"},
               {"bvType", "2"}, {"AutoGenSelectStmt", "0"}, {"schedulesFlag", "0"}, {"sqlwarning", "0"},
               {"version", "0"}, {"atomic_flag", "1"}, {"extern_populated", "0"}, {"must_have_data", "0"},
               {"by_req_schedule", "0"}, {"tracelevel", "0"}, {"enabletrace", "0"}, {"dependencyFlag", "0"},
               {"commitDelete", "0"}, {"commitRowCount", "0"}, {"selectDistinct", "0"}, {"groupBy", "0"},
               {"having", "0"}, {"multiDRLinkFlag", "0"}, {"userGenUpdateStmt", "0"}, {"ForeignKeyNew", "0"},
               {"persistentFlag", "0"}, {"max_editions", "0"}, {"grantToPublic", "0"},
               {"LastColSeqNmCreate", "0"}, {"LastColSeqNmAlter", "0"}, {"createTarTab", "0"},
               {"PrimaryKeyNew", "0"}, {"AutoGenCreateStmt", "0"}, {"EUIJoinXY", "''"}};
    all.insert(all.end(), values.begin(), values.end());
    add("businessview", id, name, all);
}

void ReleaseSixDatabase::source(const std::string& id, const std::string& name, const std::string& dbType,
                                const Values& values) {
    Values all{{"dbType", q(dbType)}, {"isWarehouse", "0"}, {"transFenced", "0"}, {"transRegistered", "0"}};
    // A source of the family is of the family's own sub-kind unless the values
    // say otherwise, so that the class takes it as it stands.
    if (dbType == "KVT Family") all.push_back({"subdbType", q(dbType)});
    all.insert(all.end(), values.begin(), values.end());
    add("inforesource", id, name, all);
}

void ReleaseSixDatabase::table(const std::string& id, const std::string& source, const std::string& name,
                               const Values& values) {
    Values all{{"IRName", q(source)}, {"largeTableName", q(name)}, {"highestStatus", "0"}, {"tableCreated", "0"},
               {"persistentFlag", "0"}, {"max_editions", "0"}, {"grantToPublic", "0"},
               {"LastColSeqNmCreate", "0"}, {"LastColSeqNmAlter", "0"}, {"createTarTab", "0"},
               {"PrimaryKeyNew", "0"}, {"AutoGenCreateStmt", "0"}, {"KVTTableNameSpace", "''"},
               {"KVTTableNameIndex", "''"}};
    all.insert(all.end(), values.begin(), values.end());
    add("dataresource", id, name, all);
}

void ReleaseSixDatabase::schedule(const std::string& id, const std::string& step, int type, int hour, int minute) {
        add("bvschedule", id, id,
            {{"schedType", std::to_string(type)}, {"hour", std::to_string(hour)}, {"minute", std::to_string(minute)},
             {"second", "0"}, {"dayOfWeek", "1"}, {"dayOfMonth", "6"}, {"monthOfYear", "2"}, {"year", "90"},
             {"frequencyType", "77"}, {"datesInMonth", "0"}, {"daysInMonth", "0"}, {"endDateDay", "0"},
             {"endDateMonth", "0"}, {"endDateYear", "0"}});
        link("BV_TO_Schedule", step, id);
    }

void ReleaseSixDatabase::link(const char* relation, const std::string& source, const std::string& target) {
    exec("INSERT INTO " + t("relationship") + " (relation_name, source_rztid, target_rztid)"
                      " VALUES ('" + relation + "', " + q(source) + ", " + q(target) + ")");
}

void ReleaseSixDatabase::longText(const char* name, const std::string& id, const std::string& value, int seqno) {
    exec("INSERT INTO " + t("rztstrings") + " (name, rztid, seqno, text) VALUES ('" + name +
                      "', " + q(id) + ", " + std::to_string(seqno) + ", " + q(value) + ")");
}

void ReleaseSixDatabase::boundText(const char* name, const std::string& id, const ZQSTRING& value) {
    qmd::Statement insert(db.connection());
    WideParameter bound(value);
    ZQRC rc = insert.prepare(ZQSTRING("INSERT INTO " + t("rztstrings") + " (name, rztid, seqno, text) VALUES ('" + name +
                                      "', " + q(id) + ", 1, ?)"));
    if (rc == 0) rc = bound.bind(insert, 1, SQL_WLONGVARCHAR);
    if (rc == 0) rc = insert.execute();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
}

ZQSTRING ReleaseSixDatabase::storedText(const char* name, const std::string& id) {
    qmd::Statement select(db.connection());
    ZQRC rc = select.prepare(ZQSTRING("SELECT text FROM " + t("rztstrings") + " WHERE name = '" + name + "' AND rztid = " +
                                      q(id) + " ORDER BY seqno"));
    ZQSTRING whole;
    while (rc == 0 && select.fetch(rc) == 1) {
        ZQSTRING part;
        bool isNull = false;
        rc = readWideData(select, 1, part, isNull);
        whole += part;
    }
    EXPECT_EQ(rc, 0) << progtest::everything(rc);
    return whole;
}

std::vector<std::string> ReleaseSixDatabase::pairs(const char* relation) {
    std::vector<std::string> out;
    for (const auto& row : zqtest::queryRows(db.connection(), "SELECT TRIM(source_rztid), TRIM(target_rztid) FROM " +
                                                                  db.table("relationship") +
                                                                  " WHERE relation_name = '" + relation + "'"))
        out.push_back(row[0] + ">" + row[1]);
    std::sort(out.begin(), out.end());
    return out;
}

std::map<std::string, long long> ReleaseSixDatabase::relationCounts() {
    std::map<std::string, long long> out;
    for (const auto& row : zqtest::queryRows(db.connection(), "SELECT relation_name, COUNT(*) FROM " +
                                                                  db.table("relationship") + " GROUP BY relation_name"))
        out[row[0]] = std::stoll(row[1]);
    return out;
}

std::string ReleaseSixDatabase::level() {
    ZQRC rc;
    const ZQSTRING held = ZQConfiguration::getValueString(COMP_QMD, "MIGRATELEVEL", rc);
    return rc == 0 ? progtest::text(held) : "<none>";
}

std::string ReleaseSixDatabase::storedLevel() {
    return value("SELECT value_char FROM " + progtest::text(db.table("configuration")) +
                 " WHERE component = 'QMD' AND name = 'MIGRATELEVEL'");
}

void ReleaseSixDatabase::setLevel(const char* value) { db.setText("MIGRATELEVEL", value); }

void ReleaseSixDatabase::exec(const std::string& sql) {
    const ZQRC rc = db.exec(ZQSTRING(sql));
    ASSERT_EQ(rc, 0) << sql << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
}

Rows ReleaseSixDatabase::rows(const std::string& sql) { return zqtest::queryRows(db.connection(), ZQSTRING(sql)); }

ZQRC ReleaseSixDatabase::migrate() { return migrateR6(&db.connection(), db.prefix(), "", "", "", ""); }

}  // namespace r6test
