#include "ZQConfiguration.h"

#include <sqlext.h>

#include <cstdio>
#include <mutex>
#include <string>

#include "ZQOdbc.h"
#include "configurationtable.h"
#include "failure.h"
#include "sqlerrors.h"
#include "textbinding.h"
#include "trace.h"
#include "tracelevels.h"
#include "zqcodes.h"

ZQConfiguration* ZQConfiguration::Instance = nullptr;

namespace {

constexpr const char* kProtectedNames[] = {
    "AGENTMODULE", "CONTROLDATABASEID", "DAEMONSERVICENAME", "DBVERSION",
    "KERNELSERVICENAME", "LOGSERVICENAME", "dbName", "prefix",
};

bool isProtected(const ZQSTRING& name) {
    for (const char* p : kProtectedNames)
        if (name == ZQSTRING(p)) return true;
    return false;
}

bool isPassword(const ZQSTRING& name) { return name == ZQSTRING("password"); }

ZQOdbcConnect& sharedConnection() { return ZQOdbc::getEnv()->connections[0]; }

constexpr const char* kGetValueInt = "ZQConfiguration::getValueInt";
constexpr const char* kGetValueString = "ZQConfiguration::getValueString";
constexpr const char* kSetValueString = "ZQConfiguration::setValueString";

int qmdLevel() { return traceLevel(COMP_QMD); }

// The getters' and setters' failure record: domain 2, token 1 the name.
// The getters fill the caller's record, whose other fields stay.
FailureFields valueFailure(int code, const char* method, const ZQSTRING& name,
                           ZQRC::domainType domain = ZQRC::WhsQMD) {
    return {.code = code, .domain = domain, .method = method, .tokens = {name}};
}

// The values of one row as the writing statements bind them.
struct RowValues {
    explicit RowValues(const ZQConfigurationElement& e)
        : component(ComponentEnumToString(e.component)),
          name(e.name),
          type(e.isString ? "C" : "N"),
          value(isPassword(e.name) ? ZQSTRING() : e.valueString),
          shortName(e.shortName),
          number(e.valueInt) {}

    ZQRC bindNumber(ZQOdbcCursor& cursor, unsigned n) {
        return cursor.bindParameter(n, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &number, 0,
                                    nullptr);
    }
    // INSERT: component, name, type, value_char, value_int, short_name.
    ZQRC bindInsert(ZQOdbcCursor& c) {
        ZQRC rc = component.bind(c, 1, SQL_CHAR);
        if (rc == 0) rc = name.bind(c, 2, SQL_VARCHAR);
        if (rc == 0) rc = type.bind(c, 3, SQL_CHAR);
        if (rc == 0) rc = value.bind(c, 4, SQL_VARCHAR);
        if (rc == 0) rc = bindNumber(c, 5);
        if (rc == 0) rc = shortName.bind(c, 6, SQL_VARCHAR);
        return rc;
    }
    // UPDATE: value_char, value_int, then component and name of the row.
    ZQRC bindUpdate(ZQOdbcCursor& c) {
        ZQRC rc = value.bind(c, 1, SQL_VARCHAR);
        if (rc == 0) rc = bindNumber(c, 2);
        if (rc == 0) rc = component.bind(c, 3, SQL_CHAR);
        if (rc == 0) rc = name.bind(c, 4, SQL_VARCHAR);
        return rc;
    }

    WideParameter component, name, type, value, shortName;
    SQLINTEGER number;
};

struct ConfigurationRow {
    using W = ConfigurationWidths;

    ZQRC bind(ZQOdbcCursor& c) {
        ZQRC rc = component.bind(c, 1);
        if (rc == 0) rc = name.bind(c, 2);
        if (rc == 0) rc = type.bind(c, 3);
        if (rc == 0) rc = c.bindCol(4, SQL_C_SLONG, &number, 0, &numberIndicator);
        if (rc == 0) rc = valueChar.bind(c, 5);
        if (rc == 0) rc = shortName.bind(c, 6);
        return rc;
    }
    ZQConfigurationElement element() const {
        return ZQConfigurationElement(ComponentEnumFromString(component.value()), name.value(),
                                      type.value() == ZQSTRING("C") ? 1 : 0, valueChar.value(),
                                      numberIndicator == SQL_NULL_DATA ? 0 : number,
                                      shortName.value());
    }
    WideColumn component{W::component};
    WideColumn name{W::name};
    WideColumn type{W::type};
    WideColumn valueChar{W::valueChar};
    WideColumn shortName{W::shortName};
    SQLINTEGER number = 0;
    SQLLEN numberIndicator = 0;
};

ZQSTRING insertStatement(const SqlDialect& d, const ZQSTRING& table) {
    return "INSERT INTO " + table + " (" +
           d.columnList({"component", "name", "type", "value_char", "value_int", "short_name"}) +
           ")" + "VALUES (?, ?, ?, ?, ?, ?)";
}

// Runs the insert for one row; the caller commits.
ZQRC insertRow(ZQOdbcCursor& cursor, const ZQConfigurationElement& element) {
    RowValues values(element);
    ZQRC rc = values.bindInsert(cursor);
    if (rc == 0) rc = cursor.execute();
    return rc;
}

}  // namespace

ZQConfiguration* ZQConfiguration::getInstance() {
    static ZQConfiguration* const made = Instance = new ZQConfiguration();
    return made;
}

// ---------------------------------------------------------------------------
// Connecting and loading

ZQRC ZQConfiguration::init(const ZQSTRING& database, const ZQSTRING& prefix,
                           const ZQSTRING& userId, const ZQSTRING& password, int manualCommit) {
    return getInstance()->connectAndLoad(database, prefix, userId, password, manualCommit, 0);
}

ZQRC ZQConfiguration::initRegi(const ZQSTRING& database, const ZQSTRING& prefix,
                               const ZQSTRING& userId, const ZQSTRING& password, int manualCommit,
                               int noUser) {
    return getInstance()->connectAndLoad(database, prefix, userId, password, manualCommit, noUser);
}

ZQRC ZQConfiguration::connectAndLoad(const ZQSTRING& database, const ZQSTRING& prefix,
                                     const ZQSTRING& userId, const ZQSTRING& password,
                                     int manualCommit, int noUser) {
    const int level = qmdLevel();
    if (level > 0) std::printf("Calling SQLConnect\n");
    ZQOdbcConnect& connection = sharedConnection();
    ZQRC rc = connection.connect(database, userId, password, noUser);
    if (rc != 0) {
        if (level > 0 && getDebugBasert() > 2)
            traceDetail(kBasertTsSpaced, ("No config connect for CDB '" + database + "', UID '" +
                                          userId + "', PrefixParm '" + prefix + "'")
                                             .toAscii());
        return rc.AddComment("ZQConfiguration::init");
    }
    // Before manual commit: making the schema usable may need its own unit of work.
    rc = connection.openSchema(prefix);
    if (rc == 0 && manualCommit != 0) rc = connection.connectOptionManual();
    if (rc != 0) return rc.AddComment("ZQConfiguration::init");
    {
        std::unique_lock lock(mutex_);
        ZQConfigurationElement db;
        if (loaded_ && getElement(COMP_QMD, "dbName", db) && db.valueString != database) {
            rows_.clearAndDestroy();
            loaded_ = 0;
        }
    }
    rc = load(prefix);
    if (rc == 0) rc = setValueString(COMP_QMD, "dbName", database, ZQSTRING());
    if (rc == 0) rc = setValueString(COMP_QMD, "prefix", prefix, ZQSTRING());
    if (rc == 0) {
        std::unique_lock lock(mutex_);
        prefix_ = prefix;
    }
    if (rc == 0) rc = setValueString(COMP_QMD, "userid", userId, ZQSTRING());
    if (rc == 0) rc = setValueString(COMP_QMD, "password", password, ZQSTRING());
    if (rc != 0) return rc.AddComment("ZQConfiguration::Init");
    return ZQRC();
}

void ZQConfiguration::terminate() { ZQOdbc::free(); }

void ZQConfiguration::resetForTests() {
    ZQConfiguration* c = getInstance();
    std::unique_lock lock(c->mutex_);
    c->rows_.clearAndDestroy();
    c->loaded_ = 0;
    c->prefix_ = ZQSTRING();
    resetTraceLevels();
}

ZQRC ZQConfiguration::load(const ZQSTRING& prefix) {
    {
        std::shared_lock lock(mutex_);
        if (loaded_) return ZQRC();
    }
    const int level = qmdLevel();
    ZQOdbcConnect& connection = sharedConnection();
    const SqlDialect& dialect = connection.dialect();
    ZQSTRING table;
    ZQRC rc = dialect.qualify(prefix, kConfigurationTable, table);
    if (rc != 0) return rc.AddComment("ZQConfiguration::load");
    const ZQSTRING sql =
        "SELECT " +
        dialect.columnList({"component", "name", "type", "value_int", "value_char", "short_name"}) +
        " FROM " + table;
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    rc = cursor.prepare(sql);
    if (rc != 0) {
        if (level > 0 && getDebugBasert() > 3) {
            traceDetail(kBasertTsSpaced, "vcconfig::ctor No prepare for connect to configuration.");
            traceDetail(kBasertTs, "vcconfig::ctor SQL Stmt ", sql.toAscii());
        }
        return rc.AddComment("ZQConfiguration::load");
    }
    ConfigurationRow row;
    rc = row.bind(cursor);
    if (rc != 0) return rc.AddComment("ZQConfiguration::load");

    // Read everything first, then replace the rows in one step: readers never
    // see a half-read table, and a reload does not append to the old rows.
    RWTValSlist<ZQConfigurationElement> read;
    ZQRC failure;
    for (;;) {
        ZQRC fetched;
        const int got = cursor.fetch(fetched);
        // A row cut to its buffer arrives with a warning (2015): kept, reading goes on.
        const bool cut =
            got == zqcode::kOdbcFetch && cursor.lastReturnCode == SQL_SUCCESS_WITH_INFO;
        if (got != 1 && !cut) {
            if (fetched != 0) failure = fetched;
            break;
        }
        if (cut) failure = fetched;
        read.append(row.element());
    }

    std::unique_lock lock(mutex_);
    rows_.swap(read);
    for (const ZQConfigurationElement& e : rows_) {
        if (e.name != ZQSTRING("TRACELVL") || e.isString) continue;
        setTraceLevel(e.component, e.valueInt);
        basertDetail(2, ("vcconfig::ctor Set Tracelvl for " + ComponentEnumToString(e.component) +
                         " = ").toAscii(),
                     static_cast<long>(e.valueInt));
    }
    if (failure != 0) {
        if (level > 0) basertDetail(2, "vcconfig::ctor, load rc = ", static_cast<long>(failure));
        return failure.AddComment("ZQConfiguration::load");
    }
    loaded_ = 1;
    return ZQRC();
}

// ---------------------------------------------------------------------------
// Reading

int ZQConfiguration::getElement(ComponentEnum component, const ZQSTRING& name,
                                ZQConfigurationElement& element) const {
    for (const ZQConfigurationElement& e : rows_) {
        if (e.component == component && e.name == name) {
            element = e;
            return 1;
        }
    }
    return 0;
}

int ZQConfiguration::getValueInt(ComponentEnum component, const ZQSTRING& name, ZQRC& rc) {
    ZQConfiguration* c = getInstance();
    std::shared_lock lock(c->mutex_);
    ZQConfigurationElement e;
    if (!c->getElement(component, name, e)) {
        fillFailure(rc, valueFailure(zqcode::kConfigNoValue, kGetValueInt, name));
        return -1;
    }
    if (e.isString) {
        fillFailure(rc, valueFailure(zqcode::kConfigNotNumber, kGetValueInt, name));
        return -1;
    }
    return e.valueInt;
}

ZQSTRING ZQConfiguration::getValueString(ComponentEnum component, const ZQSTRING& name, ZQRC& rc) {
    ZQConfiguration* c = getInstance();
    std::shared_lock lock(c->mutex_);
    ZQConfigurationElement e;
    if (!c->getElement(component, name, e)) {
        fillFailure(rc, valueFailure(zqcode::kConfigNoValue, kGetValueString, name));
        return ZQSTRING();
    }
    if (!e.isString) {
        fillFailure(rc, valueFailure(zqcode::kConfigNotText, kGetValueString, name));
        return ZQSTRING();
    }
    return e.valueString;
}

ZQSTRING ZQConfiguration::getShortName(ComponentEnum component, const ZQSTRING& name, ZQRC& rc) {
    ZQConfiguration* c = getInstance();
    std::shared_lock lock(c->mutex_);
    ZQConfigurationElement e;
    if (!c->getElement(component, name, e)) {
        fillFailure(rc,
                    valueFailure(zqcode::kConfigNoValue, "ZQConfiguration::getShortName", name));
        return ZQSTRING();
    }
    return e.shortName;
}

unsigned ZQConfiguration::getIsString(ComponentEnum component, ZQSTRING& name, ZQRC& rc) {
    ZQConfiguration* c = getInstance();
    std::shared_lock lock(c->mutex_);
    ZQConfigurationElement e;
    if (!c->getElement(component, name, e)) {
        fillFailure(rc, valueFailure(zqcode::kConfigNoValue, "ZQConfiguration::getIsString", name));
        return static_cast<unsigned>(-1);
    }
    return static_cast<unsigned>(e.isString);
}

ZQLIST<ZQConfigurationElement> ZQConfiguration::getList(ComponentEnum component) {
    ZQConfiguration* c = getInstance();
    std::shared_lock lock(c->mutex_);
    ZQLIST<ZQConfigurationElement> list;
    for (const ZQConfigurationElement& e : c->rows_)
        if (e.component == component) list.append(e);
    return list;
}

ZQLIST<ZQConfigurationElement> ZQConfiguration::getListAll() {
    ZQConfiguration* c = getInstance();
    std::shared_lock lock(c->mutex_);
    ZQLIST<ZQConfigurationElement> list;
    for (const ZQConfigurationElement& e : c->rows_) list.append(e);
    return list;
}

ZQSTRING ZQConfiguration::getPrefix() {
    ZQConfiguration* c = getInstance();
    std::shared_lock lock(c->mutex_);
    return c->loaded_ == 1 ? c->prefix_ : ZQSTRING();
}

// ---------------------------------------------------------------------------
// Changing in memory

ZQRC ZQConfiguration::setValueInt(ComponentEnum component, const ZQSTRING& name, int value,
                                  const ZQSTRING& shortName) {
    std::unique_lock lock(mutex_);
    ZQConfigurationElement e;
    if (getElement(component, name, e)) {
        if (e.isString)
            return makeFailure(
                valueFailure(zqcode::kConfigNotNumber, "ZQConfiguration::setValueInt", name));
        rows_.remove(e);  // the row keeps its short name
    } else {
        e = ZQConfigurationElement(component, name, 0, ZQSTRING(), 0, shortName);
    }
    e.valueInt = value;
    rows_.append(e);
    if (name == ZQSTRING("TRACELVL")) setTraceLevel(component, value);
    return ZQRC();
}

ZQRC ZQConfiguration::setValueString(ComponentEnum component, const ZQSTRING& name,
                                     ZQSTRING value, const ZQSTRING& shortName) {
    if (value.empty() && isProtected(name)) {
        ZQRC rc =
            makeFailure(valueFailure(zqcode::kConfigNotText, kSetValueString, name, ZQRC::WhsSrv));
        return rc.SetComment("value==blank");
    }
    std::unique_lock lock(mutex_);
    ZQConfigurationElement e;
    if (getElement(component, name, e)) {
        if (!e.isString)
            return makeFailure(valueFailure(zqcode::kConfigNotText, kSetValueString, name));
        rows_.remove(e);
    } else {
        e = ZQConfigurationElement(component, name, 1, ZQSTRING(), 0, shortName);
    }
    e.valueString = std::move(value);
    rows_.append(e);
    return ZQRC();
}

// ---------------------------------------------------------------------------
// Writing

ZQRC ZQConfiguration::tableName(ZQOdbcConnect& connection, ZQSTRING& table) {
    ZQRC rc;
    const ZQSTRING prefix = getValueString(COMP_QMD, "prefix", rc);
    if (rc == 0) rc = connection.dialect().qualify(prefix, kConfigurationTable, table);
    return rc;
}

// Deletes every row of the table and inserts the given ones; the caller
// commits or rolls back.
ZQRC ZQConfiguration::replaceRows(ZQOdbcConnect& connection, const ZQSTRING& table,
                                  const RWTValSlist<ZQConfigurationElement>& rows) {
    ZQRC rc = connection.executeStmt("DELETE FROM " + table, 1);
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    if (rc == 0) rc = cursor.prepare(insertStatement(connection.dialect(), table));
    for (auto it = rows.begin(); rc == 0 && it != rows.end(); ++it) rc = insertRow(cursor, *it);
    return rc;
}

ZQRC ZQConfiguration::store() {
    ZQOdbcConnect& connection = sharedConnection();
    ZQSTRING table;
    ZQRC rc = tableName(connection, table);
    if (rc != 0) return rc.AddComment("ZQConfiguration::store");
    RWTValSlist<ZQConfigurationElement> rows;
    {
        std::shared_lock lock(mutex_);
        rows = rows_;
    }
    // One unit of work: work pending on the connection is committed first,
    // then the delete and all inserts commit together or not at all.
    rc = connection.commit();
    const bool wasAutomatic = rc == 0 && !connection.isManualCommit();
    if (wasAutomatic) rc = connection.connectOptionManual();
    if (rc == 0) rc = replaceRows(connection, table, rows);
    if (rc == 0)
        rc = connection.commit();
    else
        (void)connection.rollback();  // the failure that made it roll back is the one reported
    if (wasAutomatic) {
        const ZQRC restored = connection.connectOptionAuto();
        if (rc == 0) rc = restored;
    }
    if (rc != 0) return rc.AddComment("ZQConfiguration::store");
    return ZQRC();
}

ZQRC ZQConfiguration::storeNewVariable(ComponentEnum component, ZQSTRING name) {
    ZQOdbcConnect& connection = sharedConnection();
    ZQConfigurationElement e;
    ZQRC rc;
    if (heldRow(component, name, e)) rc = insertHeldRow(connection, e);
    // Committed whatever happened, as every writer does; a failed insert is
    // reported before a failed commit.
    const ZQRC committed = connection.commit();
    if (rc == 0) rc = committed;
    if (rc != 0) return rc.AddComment("ZQConfiguration::store");
    return ZQRC();
}

ZQRC ZQConfiguration::storeVariable(ComponentEnum component, const ZQSTRING& name) {
    ZQConfigurationElement e;
    ZQRC rc = updateFromMemory(component, name, "ZQConfiguration::storeVariable", e);
    if (rc == zqcode::kConfigNoValue) return rc;
    if (rc == 0) rc = sharedConnection().commit();
    if (rc != 0) return rc.AddComment("ZQConfiguration::store");
    return ZQRC();
}

ZQRC ZQConfiguration::writeVariable(ComponentEnum component, const ZQSTRING& name) {
    ZQConfigurationElement e;
    ZQRC rc = updateFromMemory(component, name, "ZQConfiguration::writeVariable", e);
    if (rc == zqcode::kConfigNoValue) return rc;
    // No row to update (no data): the row is new to the table.
    if (rc.GetSecondaryCode() == kSqlNoData) rc = insertHeldRow(sharedConnection(), e);
    if (rc != 0) return rc.AddComment("ZQConfiguration::writeVariable");
    return ZQRC();
}

ZQRC ZQConfiguration::updateFromMemory(ComponentEnum component, const ZQSTRING& name,
                                       const char* method, ZQConfigurationElement& e) {
    if (!heldRow(component, name, e))
        return makeFailure(valueFailure(zqcode::kConfigNoValue, method, name));
    return updateHeldRow(sharedConnection(), e);
}

int ZQConfiguration::heldRow(ComponentEnum component, const ZQSTRING& name,
                             ZQConfigurationElement& element) const {
    std::shared_lock lock(mutex_);
    return getElement(component, name, element);
}

ZQRC ZQConfiguration::insertHeldRow(ZQOdbcConnect& connection, const ZQConfigurationElement& e) {
    ZQSTRING table;
    ZQRC rc = tableName(connection, table);
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    if (rc == 0) rc = cursor.prepare(insertStatement(connection.dialect(), table));
    if (rc == 0) rc = insertRow(cursor, e);
    return rc;
}

ZQRC ZQConfiguration::updateHeldRow(ZQOdbcConnect& connection, const ZQConfigurationElement& e) {
    const SqlDialect& d = connection.dialect();
    ZQSTRING table;
    ZQRC rc = tableName(connection, table);
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    if (rc == 0)
        rc = cursor.prepare("UPDATE " + table + " SET " + d.column("value_char") + " = ?, " +
                            d.column("value_int") + " = ? WHERE " + d.column("component") +
                            " = ? and " + d.column("name") + " = ?");
    RowValues values(e);
    if (rc == 0) rc = values.bindUpdate(cursor);
    if (rc == 0) rc = cursor.execute();
    return rc;
}

void ZQConfiguration::print() {
    std::shared_lock lock(mutex_);
    basertDetail(2, "vcconfig::print ZQConfiguration isLoaded = ", static_cast<long>(loaded_));
    for (const ZQConfigurationElement& e : rows_) e.print();
}
