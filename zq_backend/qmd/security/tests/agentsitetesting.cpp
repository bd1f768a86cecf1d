#include "agentsitetesting.h"

#include <sqlext.h>

#include "BusinessView.h"
#include "queries.h"

namespace sitetest {

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

std::string text(const ZQSTRING& s) { return s.toAscii(); }

void SiteDatabase::SetUp() {
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
    ASSERT_TRUE(DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType));
}

void SiteDatabase::createSite(AgentSite& site, const char* name, const char* hostName,
                              const char* password) {
    ASSERT_EQ(site.setName(name), 0);
    ASSERT_EQ(site.setSiteHostName(hostName), 0);
    ASSERT_EQ(site.setSitePassword(password), 0);
    ASSERT_EQ(site.create(1), 0) << name;
}

void SiteDatabase::writeSite(const RawSite& row) {
    ZQOdbcCursor insert;
    insert.connection = &db.connection();
    const auto orNull = [](const auto& v, auto render) { return v ? render(*v) : std::string("NULL"); };
    const std::string sql =
        "INSERT INTO " + text(db.table("AgentSite")) +
        " (rztid, updated_by, update_ts, name, siteHostName, sitePassword, encrypted, BinarySitePassword)"
        " VALUES (" + quoted(row.id) + ", 'test', ?, " + quoted(row.name) + ", " + quoted(row.hostName) +
        ", " + orNull(row.password, quoted) + ", " +
        orNull(row.encrypted, [](int n) { return std::to_string(n); }) + ", ?)";
    ASSERT_EQ(insert.prepare(sql), 0) << sql;
    // Bound as the persistence base binds its stamps, so that its optimistic
    // update finds the row.
    SQL_TIMESTAMP_STRUCT stamp{};
    TimeStamp().toOdbc(stamp);
    ASSERT_EQ(insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                   &stamp, 0, nullptr),
              0);
    std::string binary = row.binaryPassword.value_or("");
    SQLLEN length = row.binaryPassword ? static_cast<SQLLEN>(binary.size()) : SQL_NULL_DATA;
    ASSERT_EQ(insert.bindParameter(2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 512, 0, binary.data(),
                                   length < 0 ? 0 : length, &length),
              0);
    ASSERT_EQ(insert.execute(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
}

std::optional<std::string> SiteDatabase::siteBytes(const char* column, const std::string& name) {
    ZQOdbcCursor select;
    select.connection = &db.connection();
    std::string buffer(2048, '\0');
    SQLLEN length = 0;
    ZQRC rc = select.prepare(ZQSTRING("SELECT ") + column + " FROM " + db.table("AgentSite") +
                             " WHERE name = " + ZQSTRING(quoted(name)));
    if (rc == 0) rc = select.bindCol(1, SQL_C_BINARY, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(select.fetch(rc), 1) << name;
    if (length == SQL_NULL_DATA) return std::nullopt;
    return buffer.substr(0, static_cast<std::size_t>(length));
}

std::string SiteDatabase::siteText(const char* column, const std::string& name) {
    const auto rows = zqtest::queryRows(db.connection(), ZQSTRING("SELECT ") + column + " FROM " +
                                                             db.table("AgentSite") + " WHERE name = " +
                                                             ZQSTRING(quoted(name)));
    return rows.size() == 1 ? rows[0][0] : "<no row>";
}

long long SiteDatabase::siteNumber(const char* column, const std::string& name) {
    return db.number(ZQSTRING("SELECT ") + column + " FROM " + db.table("AgentSite") + " WHERE name = " +
                     ZQSTRING(quoted(name)));
}

long long SiteDatabase::siteRows() { return db.number("SELECT count(*) FROM " + db.table("AgentSite")); }

void SiteDatabase::relate(const char* relation, const std::string& source, const std::string& target) {
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('" + relation + "', '" +
                      ZQSTRING(source) + "', '" + ZQSTRING(target) + "')"),
              0);
}

long long SiteDatabase::relationRows(const char* relation) {
    return db.number("SELECT count(*) FROM " + db.table("relationship") + " WHERE relation_name = '" +
                     relation + "'");
}

Names SiteDatabase::walk(AgentSite& site, ZQRC rc, ZQRC (AgentSite::*next)()) {
    Names names;
    for (; rc == 0; rc = (site.*next)()) names.push_back(text(site.getName()));
    EXPECT_TRUE(DIRBase::isNotFound(rc)) << rc.GetCode();
    return names;
}

}  // namespace sitetest
