/*
 * Implements two small persistent classes, a step and an agent site, that exercise the persistence
 * base against real tables, and creates those tables. Writing binds the members' buffers into a
 * DIRInsert and lets the base add the common columns; reading binds buffers into a DIRSelect,
 * fetches one row and then copies it into the members. Both classes work on the first connection
 * of the ZQOdbc environment, which must exist before an object is constructed. createTestTables
 * has to run before rows are stored, with the prefix that ZQConfiguration reports, because the
 * objects build their table names from it.
 */
#include "TestObjects.h"

#include <sqlext.h>

#include <cstring>

#include "ZQConfiguration.h"
#include "ZQOdbc.h"
#include "qmdfailure.h"

namespace {

// Runs during static initialization. The && registers TestSite only if TestStep was accepted.
const bool registered = DIRBase::registerKind<TestStep>(DIRBase::BusinessViewType) &&
                        DIRBase::registerKind<TestSite>(DIRBase::AgentSiteType);

ZQSTRING table(const char* name) { return ZQConfiguration::getPrefix() + "." + name; }

ZQOdbcConnect* controlConnection() { return &ZQOdbc::getEnv()->connections[0]; }

// Own columns of a row as bound: a small integer and a text of up to 64 bytes.
struct TextColumn {
    // 64 bytes plus a terminator. strncpy writes at most 64, so a 70-byte text is cut to 64 and
    // the zeroed last byte still ends it.
    char value[65] = {};
    SQLLEN indicator = SQL_NTS;
    void set(const std::string& s) {
        std::strncpy(value, s.c_str(), sizeof value - 1);
        indicator = SQL_NTS;
    }
};

ZQRC notFound(const char* method) { return qmd::failure(qmd::kNotFound, "TESTOBJ", method); }

// The common head of every metadata table, then the table's own columns.
std::vector<SqlColumn> withHead(std::initializer_list<SqlColumn> own) {
    // The head comes first, so a table's own columns start at the sixth position.
    std::vector<SqlColumn> all = {{"rztid", SqlType::Char, 10, true},
                                  {"updated_by", SqlType::Char, 128, true},
                                  {"update_ts", SqlType::Timestamp, 0, true},
                                  {"name", SqlType::Varchar, 80, true},
                                  {"short_description", SqlType::Varchar, 254}};
    all.insert(all.end(), own.begin(), own.end());
    return all;
}

}  // namespace

// postCascade and postCascadeFrom name the same relation and differ in the third argument alone,
// so they look at it from opposite ends.
TestStep::TestStep()
    : connection(controlConnection()),
      agentSite(this, "BV_TO_AgentSite", 1, AgentSiteType, 1),
      postCascade(this, "BV_POSTCASCADE_TO_BV", 0, BusinessViewType, 0),
      postCascadeFrom(this, "BV_POSTCASCADE_TO_BV", 1, BusinessViewType, 0),
      oneSided(this, "TEST_ONE_SIDED", 0, AgentSiteType, 0) {
    (void)registered;
    // The type must be set before the counter is touched, as it is the index; the destructor
    // decrements the same slot.
    type = BusinessViewType;
    longDescription.setName("BVLDesc");
    blob.setName("BLOBDATA");
    blob.setOwner(this);
    ++instCounter[type];
}

TestStep::~TestStep() { --instCounter[type]; }

// The statement binds addresses, so c and persistentFlag must live until SQLInsert returns. The
// blob is stored only once the row exists.
ZQRC TestStep::create(int isNew) {
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    TextColumn c;
    c.set(contact);
    DIRInsert insert(table("BusinessView"));
    insert.add("persistentFlag", SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &persistentFlag,
               0, nullptr);
    insert.add("contact", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, c.value, sizeof c.value,
               &c.indicator);
    ZQRC rc = SQLInsert(isNew, insert, cursor);
    if (rc == 0) rc = blob.store();
    return rc;
}

ZQRC TestStep::update() {
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    TextColumn c;
    c.set(contact);
    DIRInsert insert(table("BusinessView"));
    insert.add("persistentFlag", SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &persistentFlag,
               0, nullptr);
    insert.add("contact", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, c.value, sizeof c.value,
               &c.indicator);
    ZQRC rc = SQLUpdate(insert, cursor);
    if (rc == 0) rc = blob.store();
    return rc;
}

// The members are assigned after a successful fetch, so on an error or a missing row contact and
// persistentFlag keep their old values.
ZQRC TestStep::retrieveId(DIRId& wanted) {
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    DIRSelect select(table("BusinessView"), "");
    SQLSMALLINT flag = 0;
    SQLLEN flagInd = 0;
    TextColumn c;
    select.addCol("persistentFlag", SQL_C_SSHORT, &flag, 0, &flagInd);
    select.addCol("contact", SQL_C_CHAR, c.value, sizeof c.value, &c.indicator);
    ZQRC rc = SQLSelectId(select, wanted, cursor);
    if (rc != 0) return rc;
    // A false SQLFetch has two meanings: a non-zero rc is a database error, a zero rc means that
    // no row has the id.
    if (!SQLFetch(select, cursor, rc)) return rc != 0 ? rc : notFound("TestStep::retrieveId");
    // NULL is recognised by the indicator, not by the buffer, and becomes 0 here and an empty text
    // below.
    persistentFlag = flagInd == SQL_NULL_DATA ? 0 : flag;
    contact = c.indicator == SQL_NULL_DATA ? "" : c.value;
    return ZQRC();
}

// The row goes first, then its relations, long description and blob. The first failure stops the
// chain and is returned, leaving the later parts in place.
ZQRC TestStep::remove() {
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    ZQRC rc = SQLDeleteId(table("BusinessView"), id, cursor);
    if (rc == 0) rc = destroyRelations(id);
    if (rc == 0) rc = longDescription.removeDB();
    if (rc == 0) rc = blob.removeDB();
    return rc;
}

TestSite::TestSite()
    : connection(controlConnection()),
      steps(this, "BV_TO_AgentSite", 0, BusinessViewType, 0) {
    type = AgentSiteType;
    longDescription.setName("AgentSite");
    ++instCounter[type];
}

TestSite::~TestSite() { --instCounter[type]; }

ZQRC TestSite::create() {
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    TextColumn h;
    h.set(hostname);
    DIRInsert insert(table("AgentSite"));
    insert.add("hostname", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, h.value, sizeof h.value,
               &h.indicator);
    return SQLInsert(1, insert, cursor);
}

ZQRC TestSite::retrieveId(DIRId& wanted) {
    ZQOdbcCursor cursor;
    cursor.connection = connection;
    DIRSelect select(table("AgentSite"), "");
    TextColumn h;
    select.addCol("hostname", SQL_C_CHAR, h.value, sizeof h.value, &h.indicator);
    ZQRC rc = SQLSelectId(select, wanted, cursor);
    if (rc != 0) return rc;
    if (!SQLFetch(select, cursor, rc)) return rc != 0 ? rc : notFound("TestSite::retrieveId");
    hostname = h.indicator == SQL_NULL_DATA ? "" : h.value;
    return ZQRC();
}

ZQRC createTestTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    const SqlDialect& d = connection.dialect();
    struct Table {
        const char* name;
        std::vector<SqlColumn> columns;
        bool uniqueName;
    };
    const Table tables[] = {
        {"BusinessView",
         withHead({{"persistentFlag", SqlType::Smallint}, {"contact", SqlType::Varchar, 64}}),
         true},
        {"AgentSite", withHead({{"hostname", SqlType::Varchar, 64}}), false},
        {"Key", withHead({{"typestr", SqlType::Char, 1}}), false},
    };
    for (const Table& t : tables) {
        ZQSTRING name;
        ZQRC rc = d.qualify(prefix, t.name, name);
        ZQSTRING sql = "CREATE TABLE " + name + " (";
        // The last column is found by address and closes the list: AgentSite has five head columns
        // and one of its own, giving five commas and one parenthesis.
        for (const SqlColumn& c : t.columns) sql += d.columnDefinition(c) + (&c == &t.columns.back() ? ")" : ", ");
        if (rc == 0) rc = connection.executeStmt(sql, 0);
        ZQSTRING index;
        const ZQSTRING base(t.name);
        // The index name is the table name plus a suffix, for example BusinessViewI1 on rztid.
        if (rc == 0) rc = d.createIndex(prefix, base + "I1", t.name, {"rztid"}, true, index);
        if (rc == 0) rc = connection.executeStmt(index, 0);
        // Step names must be unique, while two agent sites may share a name.
        if (rc == 0 && t.uniqueName) rc = d.createIndex(prefix, base + "I2", t.name, {"name"}, true, index);
        if (rc == 0 && t.uniqueName) rc = connection.executeStmt(index, 0);
        // Tables created before the failing one are not dropped.
        if (rc != 0) return rc;
    }
    return ZQRC();
}
