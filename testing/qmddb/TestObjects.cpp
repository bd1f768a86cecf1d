#include "TestObjects.h"

#include <sqlext.h>

#include <cstring>

#include "controlddl.h"
#include "controlsql.h"
#include "qmdfailure.h"

namespace {

const bool registered = DIRBase::registerKind<TestStep>(DIRBase::BusinessViewType) &&
                        DIRBase::registerKind<TestSite>(DIRBase::AgentSiteType);

ZQSTRING table(const char* name) { return qmd::prefixedTable(name); }

// Own columns of a row as bound: a small integer and a text of up to 64 bytes.
struct TextColumn {
    char value[65] = {};
    SQLLEN indicator = SQL_NTS;
    void set(const std::string& s) {
        std::strncpy(value, s.c_str(), sizeof value - 1);
        indicator = SQL_NTS;
    }
};

// The step's own columns, bound for an insert or an update.
struct StepColumns {
    explicit StepColumns(TestStep& step) : insert(table("BusinessView")) {
        contact.set(step.contact);
        // Adding a column only records it: it cannot fail.
        (void)insert.add("persistentFlag", SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0,
                         &step.persistentFlag, 0, nullptr);
        (void)insert.add("contact", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, contact.value,
                         sizeof contact.value, &contact.indicator);
    }
    TextColumn contact;
    DIRInsert insert;
};

ZQRC notFound(const char* method) { return qmd::failure(qmd::kNotFound, "TESTOBJ", method); }

ZQRC uniqueIndex(ZQOdbcConnect& connection, const ZQSTRING& prefix, const ZQSTRING& index,
                 const char* table, const char* column) {
    ZQSTRING sql;
    ZQRC rc = connection.dialect().createIndex(prefix, index, table, {column}, true, sql);
    if (rc == 0) rc = connection.executeStmt(sql, 0);
    return rc;
}

}  // namespace

TestStep::TestStep()
    : connection(&qmd::controlConnection()),
      agentSite(this, "BV_TO_AgentSite", 1, AgentSiteType, 1),
      postCascade(this, "BV_POSTCASCADE_TO_BV", 0, BusinessViewType, 0),
      postCascadeFrom(this, "BV_POSTCASCADE_TO_BV", 1, BusinessViewType, 0),
      oneSided(this, "TEST_ONE_SIDED", 0, AgentSiteType, 0) {
    (void)registered;
    type = BusinessViewType;
    longDescription.setName("BVLDesc");
    blob.setName("BLOBDATA");
    blob.setOwner(this);
    ++instCounter[type];
}

TestStep::~TestStep() { --instCounter[type]; }

ZQRC TestStep::create(int isNew) {
    qmd::Statement cursor(*connection);
    StepColumns own(*this);
    ZQRC rc = SQLInsert(isNew, own.insert, cursor);
    if (rc == 0) rc = blob.store();
    return rc;
}

ZQRC TestStep::update() {
    qmd::Statement cursor(*connection);
    StepColumns own(*this);
    ZQRC rc = SQLUpdate(own.insert, cursor);
    if (rc == 0) rc = blob.store();
    return rc;
}

ZQRC TestStep::retrieveId(DIRId& wanted) {
    qmd::Statement cursor(*connection);
    DIRSelect select(table("BusinessView"), "");
    SQLSMALLINT flag = 0;
    SQLLEN flagInd = 0;
    TextColumn c;
    // Adding a column only records it: it cannot fail.
    (void)select.addCol("persistentFlag", SQL_C_SSHORT, &flag, 0, &flagInd);
    (void)select.addCol("contact", SQL_C_CHAR, c.value, sizeof c.value, &c.indicator);
    if (ZQRC rc = SQLSelectId(select, wanted, cursor); rc != 0) return rc;
    ZQRC rc;
    if (!SQLFetch(select, cursor, rc)) return rc != 0 ? rc : notFound("TestStep::retrieveId");
    persistentFlag = flagInd == SQL_NULL_DATA ? 0 : flag;
    contact = c.indicator == SQL_NULL_DATA ? "" : c.value;
    return ZQRC();
}

ZQRC TestStep::remove() {
    qmd::Statement cursor(*connection);
    ZQRC rc = SQLDeleteId(table("BusinessView"), id, cursor);
    if (rc == 0) rc = destroyRelations(id);
    if (rc == 0) rc = longDescription.removeDB();
    if (rc == 0) rc = blob.removeDB();
    return rc;
}

TestSite::TestSite()
    : connection(&qmd::controlConnection()),
      steps(this, "BV_TO_AgentSite", 0, BusinessViewType, 0) {
    type = AgentSiteType;
    longDescription.setName("AgentSite");
    ++instCounter[type];
}

TestSite::~TestSite() { --instCounter[type]; }

ZQRC TestSite::create() {
    qmd::Statement cursor(*connection);
    TextColumn h;
    h.set(hostname);
    DIRInsert insert(table("AgentSite"));
    const ZQRC rc = insert.add("hostname", SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 64, 0, h.value,
                               sizeof h.value, &h.indicator);
    return rc != 0 ? rc : SQLInsert(1, insert, cursor);
}

ZQRC TestSite::retrieveId(DIRId& wanted) {
    qmd::Statement cursor(*connection);
    DIRSelect select(table("AgentSite"), "");
    TextColumn h;
    (void)select.addCol("hostname", SQL_C_CHAR, h.value, sizeof h.value, &h.indicator);
    if (ZQRC rc = SQLSelectId(select, wanted, cursor); rc != 0) return rc;
    ZQRC rc;
    if (!SQLFetch(select, cursor, rc)) return rc != 0 ? rc : notFound("TestSite::retrieveId");
    hostname = h.indicator == SQL_NULL_DATA ? "" : h.value;
    return ZQRC();
}

ZQRC createTestTables(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    const SqlDialect& d = connection.dialect();
    struct Table {
        const char* name;
        std::vector<SqlColumn> own;  // after the common head
        bool uniqueName = false;
    };
    const Table tables[] = {
        {.name = "BusinessView",
         .own = {{.name = "persistentFlag", .type = SqlType::Smallint},
                 {.name = "contact", .type = SqlType::Varchar, .length = 64}},
         .uniqueName = true},
        {.name = "AgentSite",
         .own = {{.name = "hostname", .type = SqlType::Varchar, .length = 64}}},
        {.name = "Key", .own = {{.name = "typestr", .type = SqlType::Char, .length = 1}}},
    };
    for (const Table& t : tables) {
        ZQSTRING sql;
        ZQRC rc = metadataTableStatement(d, prefix, t.name, t.own, sql);
        if (rc == 0) rc = connection.executeStmt(sql, 0);
        const ZQSTRING base(t.name);
        if (rc == 0) rc = uniqueIndex(connection, prefix, base + "I1", t.name, "rztid");
        if (rc == 0 && t.uniqueName) rc = uniqueIndex(connection, prefix, base + "I2", t.name, "name");
        if (rc != 0) return rc;
    }
    return ZQRC();
}

std::string updateWithRetry(TestStep& step, DIRId& id,
                            const std::function<void(TestStep&)>& change) {
    auto changeAndUpdate = [&] {
        change(step);
        ZQRC rc = step.update();
        if (rc == 0) return step.connection->commit();
        (void)step.connection->rollback();  // the update's failure is the result
        return rc;
    };
    const ZQRC first = changeAndUpdate();
    int retried = -1;
    if (first == qmd::kChangedSinceRead) {
        // Somebody else's change came first: read it, then make this one on top.
        const ZQRC again = step.retrieveId(id);
        retried = again == 0 ? changeAndUpdate().GetCode() : again.GetCode();
    }
    return std::to_string(first.GetCode()) + " " + std::to_string(retried);
}
