#include "usertesting.h"

#include <sqlext.h>
#include <stdlib.h>

#include "queries.h"

namespace usertest {

namespace {

std::string quoted(const std::string& s) { return "'" + s + "'"; }

}  // namespace

void UserDatabase::SetUp() {
    SecurityDatabase::SetUp();
    unsetenv("ZQ_SYSTEM_KEY_FILE");
}

void UserDatabase::writeUser(const RawUser& row) {
    ZQOdbcCursor insert;
    insert.connection = &db.connection();
    const auto orNull = [](const auto& v, auto render) { return v ? render(*v) : std::string("NULL"); };
    const std::string sql =
        "INSERT INTO " + sectest::text(db.table("ZQUser")) +
        " (rztid, updated_by, update_ts, name, userid, password, lockOutInd, encrypted, MailServer,"
        " BinaryPassword) VALUES (" + quoted(row.id) + ", 'test', ?, " + quoted("user " + row.userid) +
        ", " + quoted(row.userid) + ", " + orNull(row.password, quoted) + ", " +
        std::to_string(row.lockOutInd) + ", " +
        orNull(row.encrypted, [](int n) { return std::to_string(n); }) + ", " +
        orNull(row.mailServer, quoted) + ", ?)";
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

std::optional<std::string> UserDatabase::userBytes(const char* column, const std::string& userid) {
    ZQOdbcCursor select;
    select.connection = &db.connection();
    std::string buffer(2048, '\0');
    SQLLEN length = 0;
    ZQRC rc = select.prepare(ZQSTRING("SELECT ") + column + " FROM " + db.table("ZQUser") +
                             " WHERE userid = " + ZQSTRING(quoted(userid)));
    if (rc == 0) rc = select.bindCol(1, SQL_C_BINARY, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(select.fetch(rc), 1) << userid;
    if (length == SQL_NULL_DATA) return std::nullopt;
    return buffer.substr(0, static_cast<std::size_t>(length));
}

long long UserDatabase::userNumber(const char* column, const std::string& userid) {
    return db.number(ZQSTRING("SELECT ") + column + " FROM " + db.table("ZQUser") + " WHERE userid = " +
                     ZQSTRING(quoted(userid)));
}

long long UserDatabase::userRows() { return db.number("SELECT count(*) FROM " + db.table("ZQUser")); }

Names UserDatabase::walk(ZQUser& u, ZQRC rc, ZQRC (ZQUser::*next)()) {
    Names names;
    for (; rc == 0; rc = (u.*next)()) names.push_back(sectest::text(u.getUserid()));
    EXPECT_TRUE(DIRBase::isNotFound(rc)) << rc.GetCode();
    return names;
}

}  // namespace usertest
