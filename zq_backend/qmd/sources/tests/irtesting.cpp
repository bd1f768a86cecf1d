#include "irtesting.h"

#include <sys/stat.h>

#include <cstdlib>

#include "passwordcipher.h"
#include "queries.h"

namespace irtest {

namespace {

std::string quoted(const std::string& text) { return "'" + text + "'"; }

ZQSTRING selectFromRow(qmdtest::QmdDatabase& db, const char* column, const std::string& name) {
    return ZQSTRING("SELECT ") + column + " FROM " + db.table("inforesource") + " WHERE name = " +
           quoted(name).c_str();
}

}  // namespace

std::string storedForm(const std::u16string& text) {
    std::string bytes = littleEndianBytes(text + u'\0');
    std::string reason;
    EXPECT_EQ(cipherWithSystemKey(1, bytes, reason), 0) << reason;
    return bytes;
}

std::string olderForm(std::string& clear, const std::string& stem) {
    for (int i = 0;; ++i) {
        clear = stem + std::to_string(i);
        std::string bytes = clear;
        std::string reason;
        EXPECT_EQ(cipherWithSystemKey(1, bytes, reason), 0) << reason;
        bool printable = true;
        for (unsigned char c : bytes) printable = printable && c > 0x20 && c < 0x7f && c != '\'';
        if (printable) return bytes;
    }
}

namespace {

// Whether the bytes are well-formed UTF-8 (shortest forms, no surrogates).
bool isUtf8(const std::string& bytes) {
    const std::u16string units = ZQSTRING(bytes);
    return ZQSTRING(units).toAscii() == bytes;
}

std::string hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

}  // namespace

std::string olderFormWithHighBytes(std::string& clear) {
    const bool utf8 = zqtest::testBackend() == zqtest::Backend::PostgreSQL;
    for (int i = 0;; ++i) {
        clear = "pw" + std::to_string(i);
        std::string bytes = clear;
        std::string reason;
        EXPECT_EQ(cipherWithSystemKey(1, bytes, reason), 0) << reason;
        bool high = false, zero = false;
        for (unsigned char c : bytes) {
            high = high || c >= 0x80;
            zero = zero || c == 0;
        }
        if (high && !zero && isUtf8(bytes) == utf8) return bytes;
    }
}

void storeOldColumn(qmdtest::QmdDatabase& db, const char* table, const char* column, const std::string& name,
                    const std::string& bytes) {
    const std::string value = zqtest::testBackend() == zqtest::Backend::PostgreSQL
                                  ? "convert_from(decode('" + hex(bytes) + "', 'hex'), 'UTF8')"
                                  : "CAST(X'" + hex(bytes) + "' AS TEXT)";
    ASSERT_EQ(db.exec("UPDATE " + db.table(table) + " SET " + column + " = " + ZQSTRING(value) +
                      " WHERE name = " + ZQSTRING(quoted(name))),
              0);
    ASSERT_EQ(db.connection().commit(), 0);
}

void IRDatabase::TearDown() { unsetenv("ZQ_SYSTEM_KEY_FILE"); }

void IRDatabase::createNamed(InformationResource& ir, const char* name, int isWarehouse) {
    ASSERT_EQ(ir.setName(name), 0);
    ASSERT_EQ(ir.setDbType(IR_DBTYPE_KVT_FAMILY), 0);
    ASSERT_EQ(ir.setisWarehouse(isWarehouse), 0);
    ASSERT_EQ(ir.create(1), 0);
}

void IRDatabase::writeRow(const RawRow& row) {
    ZQOdbcCursor insert;
    insert.connection = &db.connection();
    const std::string sql =
        "INSERT INTO " + std::string(db.table("inforesource").toAscii()) +
        " (rztid, updated_by, name, dbName, dbType, subdbType, userid, password,"
        " defaultRetryIntrv, defaultRetryCount, isWarehouse, hostName, ODBCConnectString,"
        " encrypted, update_ts, BinaryPassword, ODBCConnectStrBin) VALUES (" +
        quoted(row.id) + ", 'test', " + quoted(row.name) + ", " + quoted(row.dbName) +
        ", " + quoted(row.dbType) + ", " + quoted(row.subdbType) + ", 'user', " + quoted(row.password) +
        ", 0, 0, " + std::to_string(row.isWarehouse) + ", " + quoted(row.hostName) + ", " +
        quoted(row.connectString) + ", " + (row.encrypted ? std::to_string(*row.encrypted) : "NULL") +
        ", ?, ?, ?)";
    ASSERT_EQ(insert.prepare(sql), 0) << sql;
    // Bound as the persistence base binds its stamps, so that its optimistic
    // update finds the row.
    SQL_TIMESTAMP_STRUCT stamp{};
    TimeStamp().toOdbc(stamp);
    ASSERT_EQ(insert.bindParameter(1, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0,
                                   &stamp, 0, nullptr),
              0);
    const std::optional<std::string>* values[] = {&row.binaryPassword, &row.connectStringBin};
    std::string buffers[2];
    SQLLEN lengths[2];
    for (unsigned i = 0; i < 2; ++i) {
        buffers[i] = values[i]->value_or("");
        lengths[i] = values[i]->has_value() ? static_cast<SQLLEN>(buffers[i].size()) : SQL_NULL_DATA;
        ASSERT_EQ(insert.bindParameter(i + 2, SQL_PARAM_INPUT, SQL_C_BINARY, SQL_VARBINARY, 512, 0,
                                       buffers[i].data(), lengths[i] < 0 ? 0 : lengths[i], &lengths[i]),
                  0);
    }
    ASSERT_EQ(insert.execute(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
}

std::optional<std::string> IRDatabase::storedBytes(const char* column, const std::string& name) {
    ZQOdbcCursor select;
    select.connection = &db.connection();
    std::string buffer(2048, '\0');
    SQLLEN length = 0;
    ZQRC rc = select.prepare(selectFromRow(db, column, name));
    if (rc == 0) rc = select.bindCol(1, SQL_C_BINARY, buffer.data(), static_cast<SQLLEN>(buffer.size()), &length);
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(select.fetch(rc), 1) << name;
    if (length == SQL_NULL_DATA) return std::nullopt;
    return buffer.substr(0, static_cast<std::size_t>(length));
}

std::string IRDatabase::storedText(const char* column, const std::string& name) {
    const auto rows = zqtest::queryRows(db.connection(), selectFromRow(db, column, name));
    return rows.size() == 1 ? rows[0][0] : "<no row>";
}

long long IRDatabase::storedNumber(const char* column, const std::string& name) {
    return db.number(selectFromRow(db, column, name));
}

void IRDatabase::useKeyFile(const std::string& hexKey, unsigned mode) {
    const std::string path = folder.write("system.key", hexKey);
    chmod(path.c_str(), mode);
    setenv("ZQ_SYSTEM_KEY_FILE", path.c_str(), 1);
}

std::vector<std::string> IRDatabase::walk(InformationResource& ir, ZQRC rc,
                                          ZQRC (InformationResource::*next)()) {
    std::vector<std::string> names;
    for (; rc == 0; rc = (ir.*next)()) names.push_back(ir.getName().toAscii());
    EXPECT_TRUE(DIRBase::isNotFound(rc)) << rc.GetCode();
    return names;
}

}  // namespace irtest
