#include "DrdaRemoteTesting.h"

#include <cstring>
#include <sstream>

#include "TestDataSources.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sqlr.h"
#include "sqlv.h"
#include "targetpaths.h"

namespace drdatest {

void DrdaRemote::SetUp() {
    DrdaTest::SetUp();
    harness = std::make_unique<Harness>(DRDAWRAP_DIR);
    ASSERT_TRUE(harness->loadWrapper("libdrdawrap.so").ok());
}

void DrdaRemote::TearDown() {
    kvtFaultReset();
    if (harness) {
        harness->rollback("SRV");
        harness->endUnitOfWork();
        std::string leak;
        EXPECT_TRUE(harness->finish(&leak).ok()) << leak;
        harness.reset();
    }
    kvt::qg::setAuthorizationId("");
    DrdaTest::TearDown();
}

void DrdaRemote::define(const Options& options) {
    Options all = {{"DBNAME", db.dataSource()}};
    all.insert(all.end(), options.begin(), options.end());
    const Step server = harness->createServer("SRV", "KVT/LINUX", "9.7.0", all, std::make_pair(db.user(), db.password()));
    ASSERT_TRUE(server.ok()) << server.rc << " " << server.tokens();
    kvt::qg::setAuthorizationId("AGENT1");
    const Step user = harness->createUserMapping(
        "SRV", "AGENT1", {{"REMOTE_AUTHID", db.user()}, {"REMOTE_PASSWORD", db.password()}});
    ASSERT_TRUE(user.ok()) << user.rc << " " << user.tokens();
    ASSERT_TRUE(harness->connect("SRV").ok());
    kvtcliResetRecordedStatements();
}

std::string DrdaRemote::clientRows(const std::string& sql) const {
    zqtest::ProgramRun client(scratch, "client");
    zqtest::ProgramEnd end;
    if (sqlite()) {
        end = client.run({"/usr/bin/sqlite3", db.file(), sql}, {});
    } else {
        const zqtest::PostgresServer pg = zqtest::postgresServer();
        end = client.run({"/usr/bin/psql", "-At", "-h", pg.host, "-p", pg.port, "-U", pg.user, "-d", pg.database, "-c",
                          "SET search_path TO " + db.schema() + "; " + sql},
                         {{"PGPASSWORD", pg.password}});
        if (end.out.rfind("SET\n", 0) == 0) end.out.erase(0, 4);
    }
    EXPECT_EQ(end.status, 0) << end.err;
    return end.out;
}

namespace {

Value bytesValue(uint16_t kind, const void* bytes, size_t n) {
    Value v;
    v.kind = kind;
    v.text.assign(static_cast<const char*>(bytes), n);
    v.length = static_cast<int32_t>(n);
    return v;
}

}  // namespace

Value smallintValue(int16_t n) {
    Value v;
    v.kind = 0;
    v.integer = n;
    return v;
}

Value doubleValue(double d) {
    Value v;
    v.kind = 3;
    v.real = d;
    return v;
}

Value realValue(float f) {
    Value v;
    v.kind = 4;
    v.real = f;
    return v;
}

Value bigintValue(int64_t n) {
    Value v;
    v.kind = 5;
    v.integer = n;
    return v;
}

Value decimalValue(const std::string& text) {
    uint8_t packed[SQLR_MAX_DECIMAL_BYTES] = {};
    int32_t precision = 0, scale = 0;
    EXPECT_EQ(sqlrxa2d(text.data(), static_cast<uint32_t>(text.size()), packed, &precision, &scale), 0) << text;
    if (precision == 0) precision = 1;
    Value v = bytesValue(2, packed, static_cast<size_t>(sqlzPackedLength(precision)));
    v.lengthWord = static_cast<int16_t>(precision | scale << 8);
    return v;
}

Value charValue(const std::string& text) {
    Value v = bytesValue(256, text.data(), text.size());
    return v;
}

Value dateValue(const std::string& text) {
    uint8_t packed[SQLV_DATE_SIZE] = {};
    EXPECT_EQ(sqlvdate(text.data(), static_cast<uint32_t>(text.size()), packed, nullptr), 0) << text;
    return bytesValue(261, packed, sizeof packed);
}

Value timeValue(const std::string& text) {
    uint8_t packed[SQLV_TIME_SIZE] = {};
    EXPECT_EQ(sqlvtime(text.data(), static_cast<uint32_t>(text.size()), packed), 0) << text;
    return bytesValue(262, packed, sizeof packed);
}

Value timestampValue(const std::string& text) {
    uint8_t packed[SQLV_TIMESTAMP_SIZE] = {};
    EXPECT_EQ(sqlvstmp(text.data(), static_cast<uint32_t>(text.size()), packed), 0) << text;
    return bytesValue(263, packed, sizeof packed);
}

Value literal(Value v) {
    v.literal = 1;
    return v;
}

Value decimalColumn(int precision, int scale) {
    Value v = kvt::qg::column(2, sqlzPackedLength(precision));
    v.lengthWord = static_cast<int16_t>(precision | scale << 8);
    return v;
}

Value charColumn(int length) {
    Value v = kvt::qg::column(256, length);
    v.lengthWord = static_cast<int16_t>(length);
    return v;
}

std::string normalised(const std::string& rows) {
    std::stringstream in(rows);
    std::string line, out;
    while (std::getline(in, line)) {
        std::string field, row;
        std::stringstream fields(line);
        bool first = true;
        auto add = [&](std::string f) {
            while (!f.empty() && f.back() == ' ') f.pop_back();
            // A decimal's print: "+00012.50" and "12.50" are one value.
            if (f.find('.') != std::string::npos && f.find_first_not_of("+-0123456789.") == std::string::npos) {
                const bool negative = f[0] == '-';
                if (f[0] == '+' || f[0] == '-') f.erase(0, 1);
                while (f.size() > 1 && f[0] == '0' && f[1] != '.') f.erase(0, 1);
                while (f.back() == '0') f.pop_back();
                if (f.back() == '.') f.pop_back();
                if (negative) f = "-" + f;
            }
            row += (first ? "" : "|") + f;
            first = false;
        };
        while (std::getline(fields, field, '|')) add(field);
        if (!line.empty() && line.back() == '|') add("");
        out += row + "\n";
    }
    return out;
}

}  // namespace drdatest
