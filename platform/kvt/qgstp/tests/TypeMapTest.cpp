// Type mappings: remote to local for the catalog readers, local to remote
// for remote DDL; the engine's mappings win; an unmapped type maps to nothing.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "QgTestObjects.h"
#include "sqlqg.h"
#include "sqlqgengine.h"

namespace {

// Fixture with one defined server. Each test asks it for type mappings through lookup(), which
// returns the mapped name and keeps the whole mapping in `last` for checks of length, scale and
// their absence flags.
class QgstpTypeMap : public ::testing::Test {
protected:
    void SetUp() override {
        sqlqgErrorreset();
        int rc = 0;
        // `rc` goes to both the allocator and the constructor, so the single check below covers a
        // failure of either.
        server.reset(new (&rc) qgtest::TestServer("TYPESRV", &rc));
        ASSERT_EQ(rc, 0);
        // The user mapping test depends on this type and version: its mappings name KVT/NT, and
        // one of them asks for 8.1.0 and so must not match 7.2.0.
        ASSERT_EQ(server->define("KVT/NT", "7.2.0"), 0);
    }
    void TearDown() override {
        // Mappings are added through free functions, not through the server object, so dropping
        // the server would not remove them and a later test could see them.
        kvt::qg::clearTypeMappings();
        sqlqgErrorreset();
    }
    // The mapping of a type, or "" when nothing maps it.
    std::string lookup(int direction, const char* name, int32_t length = 10, bool lengthAbsent = false,
                       int16_t scale = 0, bool scaleAbsent = true, char bitData = 'N', bool bitAbsent = false) {
        const Local_Type* result = nullptr;
        EXPECT_EQ(server->get_local_type(nullptr, name, length, lengthAbsent, scale, scaleAbsent, bitData, bitAbsent,
                                         direction, &result),
                  0);
        // With no mapping `last` keeps the value of an earlier lookup, so check its fields only
        // after a lookup that returned a name.
        if (result == nullptr) return "";
        last = *result;
        return result->type_name;
    }
    std::unique_ptr<qgtest::TestServer> server;
    Local_Type last{};
};

TEST_F(QgstpTypeMap, RemoteToLocal) {
    struct Case {
        const char* remote;
        const char* local;
    } cases[] = {
        {"TIMESTMP", "TIMESTAMP"}, {"LONGVAR", "LONG VARCHAR"}, {"VARG", "VARGRAPHIC"}, {"VARGRAPH", "VARGRAPHIC"},
        {"DBAINT", "INTEGER"},     {"DBAHW", "SMALLINT"},       {"LNGVCHAR", "VARCHAR"}, {"INTEGER", "INTEGER"},
        {"TIMESTMP  ", "TIMESTAMP"},  // trailing blanks do not count
        {"CHAR", "CHAR"},          {"DECIMAL", "DECIMAL"},      {"BLOB", "BLOB"},
    };
    for (const Case& c : cases) EXPECT_EQ(lookup(SQLQG_TO_LOCAL, c.remote), c.local) << c.remote;
    // The caller's length and scale pass through for DECIMAL: 31 and 2 come back with both absence
    // flags off.
    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, "DECIMAL", 31, false, 2, false), "DECIMAL");
    EXPECT_EQ(last.length, 31);
    EXPECT_EQ(last.scale, 2);
    EXPECT_FALSE(last.no_length || last.no_scale);
    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, "INTEGER"), "INTEGER");
    // lookup() passes a length of 10 by default, yet the INTEGER mapping reports no length: the
    // mapping decides, not the caller.
    EXPECT_TRUE(last.no_length && last.no_scale);
    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, "VARCHAR", 40, false, 0, true, 'Y'), "VARCHAR");
    EXPECT_EQ(last.length, 40);
    EXPECT_TRUE(last.no_scale);
}

TEST_F(QgstpTypeMap, LocalToRemote) {
    for (const char* type : {"SMALLINT", "INTEGER", "BIGINT", "REAL", "DOUBLE", "DECIMAL", "CHAR", "VARCHAR",
                             "GRAPHIC", "VARGRAPHIC", "DATE", "TIME", "TIMESTAMP", "BLOB", "CLOB", "DBCLOB"})
        EXPECT_EQ(lookup(SQLQG_TO_REMOTE, type), type);
    EXPECT_EQ(lookup(SQLQG_TO_REMOTE, "CLOB", 32700), "CLOB");
    EXPECT_EQ(last.length, 32700);
    EXPECT_STREQ(last.type_schema, "");
}

TEST_F(QgstpTypeMap, UnmappedTypeStoresNothing) {
    for (int direction : {SQLQG_TO_LOCAL, SQLQG_TO_REMOTE}) {
        // A non-null marker address, compared but never dereferenced. It shows that the call
        // leaves `result` unwritten; starting from null could not tell that apart from a stored
        // null.
        const Local_Type* untouched = reinterpret_cast<const Local_Type*>(&last);
        const Local_Type* result = untouched;
        EXPECT_EQ(server->get_local_type(nullptr, "XMLDOC", 0, 1, 0, 1, 'N', 1, direction, &result), 0);
        EXPECT_EQ(result, untouched);
        // An unmapped type is a normal answer, so no error may stay recorded either.
        EXPECT_EQ(sqlqgErrortest(), 0);
    }
    // Names are compared as given, apart from trailing blanks.
    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, "integer"), "");
    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, " INTEGER"), "");
    // LONG VARCHAR is not a remote DDL type: the remote DDL turns it into a LOB first.
    EXPECT_EQ(lookup(SQLQG_TO_REMOTE, "LONG VARCHAR"), "");
    const Local_Type* result = nullptr;
    // Bad arguments, unlike unmapped types, are errors: first a null type name, then a direction
    // of 2. The reset between them keeps the first error out of the second call.
    EXPECT_EQ(server->get_local_type(nullptr, nullptr, 0, 1, 0, 1, 'N', 1, 0, &result), -901);
    sqlqgErrorreset();
    EXPECT_EQ(server->get_local_type(nullptr, "INTEGER", 0, 1, 0, 1, 'N', 1, 2, &result), -901);
}

TEST_F(QgstpTypeMap, UserMappingWinsForItsServerTypeAndVersion) {
    kvt::qg::TypeMapping mapping;
    mapping.serverType = "KVT/NT";
    mapping.direction = SQLQG_TO_LOCAL;
    mapping.typeName = "INTEGER";
    mapping.mappedSchema = "SYSJQZ";
    mapping.mappedName = "BIGINT";
    kvt::qg::addTypeMapping(mapping);
    // Copies `mapping`, so server type, direction and schema carry over and only the fields set
    // below differ.
    kvt::qg::TypeMapping other = mapping;
    other.serverVersion = "8.1.0";  // another version: not for this server
    other.typeName = "SMALLINT";
    other.mappedName = "DECIMAL";
    kvt::qg::addTypeMapping(other);
    kvt::qg::TypeMapping sized = mapping;
    sized.typeName = "VARCHAR2";
    sized.mappedName = "VARCHAR";
    sized.noLength = false;  // the caller's length passes on
    kvt::qg::addTypeMapping(sized);

    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, "INTEGER"), "BIGINT");
    EXPECT_EQ(lookup(SQLQG_TO_REMOTE, "INTEGER"), "INTEGER");  // the other direction keeps the default
    // The SMALLINT mapping is registered for 8.1.0 and this server is 7.2.0, so the default still
    // answers.
    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, "SMALLINT"), "SMALLINT");
    EXPECT_EQ(lookup(SQLQG_TO_LOCAL, "VARCHAR2", 77), "VARCHAR");
    EXPECT_EQ(last.length, 77);
    EXPECT_FALSE(last.no_length);
    int rc = 0;
    qgtest::TestServer another("OTHERSRV", &rc);
    // The same INTEGER lookup on a server of another type gets the default, because the user
    // mapping is tied to KVT/NT.
    ASSERT_EQ(another.define("KVT/LINUX", "9.1.0"), 0);
    const Local_Type* result = nullptr;
    ASSERT_EQ(another.get_local_type(nullptr, "INTEGER", 0, 1, 0, 1, 'N', 1, SQLQG_TO_LOCAL, &result), 0);
    EXPECT_STREQ(result->type_name, "INTEGER");
}

}  // namespace
