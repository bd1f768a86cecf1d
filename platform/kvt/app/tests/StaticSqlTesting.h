// Support of the static-SQL runtime's tests: a module's records built field
// by field, one statement run as a module runs it (sqlastrt ... sqlastop),
// and package rows written into the store's catalog with the back end's
// own connection, as a bind writes them.
#pragma once

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "SqlStoreTesting.h"
#include "kvtrecord.h"
#include "sqla.h"

namespace kvtstoretest {

#define KVT_FIELD(field, record, offset, width, meaning) constexpr kvtRecordField SQLA_TEST_##field = {offset, width};
#include "sqlarecords.def"
#undef KVT_FIELD

struct Module {
    uint8_t record[SQLA_MODULE_RECORD_SIZE] = {};
    uint8_t runtime[SQLA_RUNTIME_RECORD_SIZE] = {};

    Module(const std::string& package, const std::string& token) {
        // Fixed fields, blank-padded: no terminator.
        auto text = [](uint8_t* r, size_t size, kvtRecordField f, std::string value) {
            value.resize(f.width, ' ');
            ASSERT_LE(f.offset + f.width, size);
            std::memcpy(r + f.offset, value.data(), f.width);
        };
        kvtPut16(record, sizeof record, SQLA_TEST_mod_length, SQLA_MODULE_RECORD_SIZE);
        text(record, sizeof record, SQLA_TEST_mod_release, "KVT001");
        text(record, sizeof record, SQLA_TEST_mod_package, package);
        text(record, sizeof record, SQLA_TEST_mod_token, token);
        text(record, sizeof record, SQLA_TEST_mod_options, "");
        kvtPut16(record, sizeof record, SQLA_TEST_mod_collection_length, 8);
        text(record, sizeof record, SQLA_TEST_mod_collection, "NULLID");
        text(runtime, sizeof runtime, SQLA_TEST_rt_eyecatcher, "SQLARTIN");
        kvtPut16(runtime, sizeof runtime, SQLA_TEST_rt_wide_size, 2);
        text(runtime, sizeof runtime, SQLA_TEST_rt_reserved, "");
    }
};

using HostVars = std::vector<sqla_host_var>;

// One statement of the module: its sqlca.
inline sqlca runStatic(const Module& m, uint16_t kind, uint16_t section, const HostVars& in = {}, const HostVars& out = {},
                       const char* text = nullptr) {
    sqlca ca;
    std::memset(&ca, 0x55, sizeof ca);  // the runtime writes it whole
    EXPECT_EQ(sqlastrt(m.record, m.runtime, &ca), 0);
    if (!in.empty()) {
        sqlaaloc(SQLA_INPUT_LIST, static_cast<uint16_t>(in.size()), 1, nullptr);
        sqlasetdata(SQLA_INPUT_LIST, 0, static_cast<uint16_t>(in.size()), in.data(), nullptr, nullptr);
    }
    if (!out.empty()) {
        sqlaaloc(SQLA_OUTPUT_LIST, static_cast<uint16_t>(out.size()), 2, nullptr);
        sqlasetdata(SQLA_OUTPUT_LIST, 0, static_cast<uint16_t>(out.size()), out.data(), nullptr, nullptr);
    }
    if (text) sqlastls(0, text, nullptr);
    EXPECT_EQ(sqlacall(kind, section, in.empty() ? 0 : SQLA_INPUT_LIST, out.empty() ? 0 : SQLA_OUTPUT_LIST, nullptr), 0);
    EXPECT_EQ(sqlastop(nullptr), 0);
    return ca;
}

inline std::string stateOf(const sqlca& ca) { return std::string(ca.sqlstate, sizeof ca.sqlstate); }
inline std::string tokensOf(const sqlca& ca) {
    return std::string(ca.sqlerrmc, std::min<size_t>(ca.sqlerrml, sizeof ca.sqlerrmc));
}

inline std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

// Writes a package's rows into SYSCAT.PACKAGES and SYSCAT.STATEMENTS of the
// store database `alias` (whose folder is `folder`) past the CLI, which
// lets no client write the catalog: the rows a bind makes.
inline void writePackageRows(const StoreInstance& store, const std::string& alias, const std::string& folder,
                             const std::string& package, const std::string& token,
                             const std::vector<std::pair<int, std::string>>& sections) {
    std::vector<std::string> sql;
    std::string user, password;
    if (store.backend() == zqtest::Backend::SQLite) {
        sql.push_back("ATTACH DATABASE " + quoted(folder + "/SYSCAT.db") + " AS SYSCAT");
    } else {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        user = server.user;
        password = server.password;
    }
    const std::string named = "PKGSCHEMA = 'NULLID' AND PKGNAME = " + quoted(package);
    sql.push_back("DELETE FROM SYSCAT.STATEMENTS WHERE " + named);
    sql.push_back("DELETE FROM SYSCAT.PACKAGES WHERE " + named);
    sql.push_back("INSERT INTO SYSCAT.PACKAGES (PKGSCHEMA, PKGNAME, BOUNDBY, DEFINER, DEFAULT_SCHEMA, VALID, UNIQUE_ID, "
                  "TOTAL_SECT, FORMAT, ISOLATION, BLOCKING, CREATE_TIME) VALUES ('NULLID', " +
                  quoted(package) + ", 'TESTER', 'TESTER', 'TESTER', 'Y', " + quoted(token) + ", " +
                  std::to_string(sections.size()) + ", '0', 'CS', 'B', CURRENT_TIMESTAMP)");
    for (const auto& [number, text] : sections)
        if (!text.empty())
            sql.push_back("INSERT INTO SYSCAT.STATEMENTS (PKGSCHEMA, PKGNAME, STMTNO, SECTNO, SEQNO, TEXT) VALUES ('NULLID', " +
                          quoted(package) + ", " + std::to_string(number) + ", " + std::to_string(number) + ", 1, " +
                          quoted(text) + ")");
    zqtest::runStatements(alias, user, password, sql);
}

}  // namespace kvtstoretest
