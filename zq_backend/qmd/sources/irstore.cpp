// Storing a definition: the checks, create, update, and a rename carried on
// to the rows that keep the definition's name (tables, columns, keys).
#include <sqlext.h>

#include "InformationResource.h"
#include "controlsql.h"
#include "ircolumns.h"
#include "irmodule.h"
#include "irsecrets.h"
#include "qmdfailure.h"

struct InformationResource::Secrets {
    std::string password, webPassword, connectString;  // enciphered
};

namespace {

// -803 from the unique index on the name (or, for a row stored under its
// own id, on the id): 3105.
ZQRC duplicateName(const ZQRC& rc, const char* method, const ZQSTRING& name) {
    return qmd::duplicateKey(rc, kIRModule, method, {kIRClass, name});
}

// Runs an UPDATE of owner names; a statement that changes no row succeeds.
template <class Bind>
ZQRC renameRows(const ZQSTRING& sql, Bind bind) {
    qmd::Statement statement(qmd::controlConnection());
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = bind(statement);
    if (rc == 0) rc = statement.executeIgnoreNDF();
    return rc;
}

// The qualified names of control tables, in the order asked.
ZQRC tables(std::initializer_list<std::pair<const char*, ZQSTRING*>> wanted) {
    for (auto [table, sql] : wanted)
        if (ZQRC rc = qmd::controlTable(qmd::controlConnection(), table, *sql); rc != 0) return rc;
    return ZQRC();
}

// Whether a sub-kind belongs to a kind of the check's table; kinds outside
// it take any sub-kind.
bool belongs(dbaseType kind, sdbType subKind) {
    const dbaseType owner = InformationResource::dbaseTypeFromsdbType(subKind);
    switch (kind) {
        case IR_DBTYPE_GENERIC: return owner == IR_DBTYPE_KVT_FAMILY || subKind == IR_SDBTYPE_GENERIC;
        case IR_DBTYPE_KVT_FAMILY: case IR_DBTYPE_ORACLE: case IR_DBTYPE_SYBASE:
        case IR_DBTYPE_MICROSOFT: case IR_DBTYPE_BELCREST: case IR_DBTYPE_FLATFILE:
        case IR_DBTYPE_QORB: case IR_DBTYPE_YKW: case IR_DBTYPE_SAP: case IR_DBTYPE_WEB:
            return owner == kind;
        default: return true;
    }
}

}  // namespace

// --- checks ------------------------------------------------------------------------

void InformationResource::defaultSubKind() {
    if (subdbType != IR_SDBTYPE_NONE) return;
    switch (dbType) {
        case IR_DBTYPE_KVT_FAMILY: subdbType = IR_SDBTYPE_KVTFAMILY; break;
        case IR_DBTYPE_ORACLE: case IR_DBTYPE_SYBASE: case IR_DBTYPE_MICROSOFT:
        case IR_DBTYPE_BELCREST: case IR_DBTYPE_GENERIC: case IR_DBTYPE_FLATFILE:
        case IR_DBTYPE_QORB: case IR_DBTYPE_YKW:
            subdbType = static_cast<sdbType>(dbType);
            break;
        case IR_DBTYPE_SAP: subdbType = IR_SDBTYPE_SAP; break;
        case IR_DBTYPE_WEB: subdbType = IR_SDBTYPE_WEB; break;
        default: break;
    }
}

ZQRC InformationResource::verify_attributes() {
    constexpr const char* kMethod = "InformationResource::verify_attributes";
    if (dbType == IR_DBTYPE_GENERIC && subdbType == IR_SDBTYPE_GENERIC) return ZQRC();
    if (name.empty()) return qmd::failure(qmd::kNoName, kIRModule, kMethod);
    if (dbType == IR_DBTYPE_FLATFILE && subdbType == IR_SDBTYPE_FFLOCAL) return ZQRC();
    if (dbType == IR_DBTYPE_NONE) return qmd::failure(qmd::kNoKind, kIRModule, kMethod, {name});
    if (subdbType == IR_SDBTYPE_NONE) return qmd::failure(qmd::kNoSubKind, kIRModule, kMethod, {name});
    if (!belongs(dbType, subdbType))
        return qmd::failure(qmd::kSubKindOfOtherKind, kIRModule, kMethod, {name});
    return ZQRC();
}

ZQRC InformationResource::verify_dbName() {
    if (!isCaseSensitive(dbType)) dbName.toUpper();
    return ZQRC();
}

// --- the row -----------------------------------------------------------------------

ZQRC InformationResource::encipherSecrets(Secrets& secrets, const char* method) {
    ZQRC rc = irsecret::encipher(password, secrets.password, method, name);
    if (rc == 0) rc = irsecret::encipher(webPassword, secrets.webPassword, method, name);
    if (rc == 0) rc = irsecret::encipher(ODBCConnectString, secrets.connectString, method, name);
    if (rc != 0) return rc.AddComment(method);
    if (!password.empty()) encrypted = 2;  // the stored password is in the binary form
    return rc;
}

// In the order the row is written. Neither secret goes to its older clear column.
ircol::Values InformationResource::rowValues(const Secrets& secrets) const {
    namespace c = ircol;
    const auto fixed = [](zqenum domain, long value) { return enumTable::enumToStoredString(domain, value); };
    c::Values v(c::kCount);
    v[c::dbName] = dbName;
    v[c::dbType] = fixed(zqenum::dbaseType, dbType);
    v[c::subdbType] = fixed(zqenum::sdbType, subdbType);
    v[c::userid] = userId;
    v[c::password] = ZQSTRING();
    v[c::isWarehouse] = long{isWarehouse};
    v[c::defaultRetryIntrv] = long{defaultRetryInterval};
    v[c::defaultRetryCount] = long{defaultRetryCount};
    v[c::contact] = contact;
    v[c::location] = location;
    v[c::useODBCConnectStr] = long{useODBCConnectString};
    v[c::ODBCConnectString] = ZQSTRING();
    v[c::LUName] = LUName;
    v[c::PartnerName] = PartnerName;
    v[c::codePage] = long{codePage};
    v[c::HighLevelQualifier] = HighLevelQualifier;
    v[c::mountString] = mountString;
    v[c::serverName] = serverName;
    v[c::serverAttribute] = serverAttribute;
    v[c::hostName] = hostName;
    v[c::preAccCmd] = preAccCmd;
    v[c::postAccCmd] = postAccCmd;
    v[c::localCommand] = localCommand;
    v[c::BinaryPassword] = secrets.password;
    v[c::encrypted] = long{encrypted};
    v[c::dbVersion] = dbVersion;
    v[c::dbmsServerName] = dbmsServerName;
    v[c::DELIMITER] = defaultDelimiter;
    v[c::transRegistered] = long{transRegistered};
    v[c::transFenced] = long{transFenced};
    v[c::webURL] = webURL;
    v[c::webHostName] = webHostName;
    v[c::webUserid] = webUserid;
    v[c::webPassword] = secrets.webPassword;
    v[c::webPort] = webPort;
    v[c::webSiteid] = webSiteid;
    v[c::realDBType] = fixed(zqenum::sdbType, realDBType);
    v[c::webFlag] = long{webFlag};
    v[c::ODBCConnectStrBin] = secrets.connectString;
    return v;
}

// --- create ------------------------------------------------------------------------

ZQRC InformationResource::create(int isNew) {
    constexpr const char* kMethod = "InformationResource::create";
    stored = 0;
    defaultSubKind();
    ZQRC rc = verify_attributes();
    if (rc == 0) rc = verify_dbName();
    if (rc != 0) return rc.AddComment(kMethod);
    Secrets secrets;
    if (rc = encipherSecrets(secrets, kMethod); rc != 0) return rc;
    DIRInsert insert(ircol::table());
    rowcol::WrittenRow written(ircol::specs(), rowValues(secrets));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return duplicateName(rc, kMethod, name);
    rc = SAPLogonParm.store();
    if (rc != 0) return rc.AddComment("InformationResource::create - SAPLogonParam");
    stored = 1;
    // A stored definition knows the name its row has from here on, so that
    // a rename reaches its keys even when the flags below fail.
    takeLoadedName();
    return copyTransformerFlags();
}

// A warehouse target takes the transformer flags of another target of the
// same host, database and sub-kind whose transformers are registered.
ZQRC InformationResource::copyTransformerFlags() {
    if (dbName.empty() || isWarehouse == 0) return ZQRC();
    ZQSTRING systemDb = hostName + "." + dbName;
    InformationResource other;
    ZQRC rc = other.listFirstBySystemDB(systemDb, subdbType);
    for (; rc == 0; rc = other.listNext()) {
        if (other.getName() == name || other.transRegistered == 0) continue;
        transRegistered = 1;
        if (other.transFenced != 0) transFenced = 1;
        return update();
    }
    return isNotFound(rc) ? ZQRC() : rc;
}

// --- update ------------------------------------------------------------------------

ZQRC InformationResource::update() {
    constexpr const char* kMethod = "InformationResource::update";
    if (stored == 0) return qmd::failure(qmd::kNotStored, kIRModule, kMethod, {kIRClass, name});
    defaultSubKind();
    ZQRC rc = verify_attributes();
    if (rc == 0) rc = verify_dbName();
    if (rc != 0) return rc.AddComment(kMethod);
    Secrets secrets;
    if (rc = encipherSecrets(secrets, kMethod); rc != 0) return rc;
    // Another host or database has its own transformers, if any.
    if (hostNameChanged != 0 || dbNameChanged != 0) {
        transRegistered = transFenced = 0;
        dbNameChanged = 0;
    }
    DIRInsert insert(ircol::table());
    rowcol::WrittenRow written(ircol::specs(), rowValues(secrets));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    rc = SQLUpdate(insert, statement);
    if (rc != 0) return duplicateName(rc, kMethod, name);
    rc = SAPLogonParm.store();
    if (rc != 0) return rc.AddComment("InformationResource::update - SAPLogonParam");
    if (nameChanged != 0)
        if (rc = carryRename(); rc != 0) return rc;
    if (hostNameChanged != 0) rc = adjustSteps();
    hostNameChanged = 0;
    return rc;
}

// The new name into the rows of the definition's tables, their columns and
// its keys. A failure keeps nameChanged and oldName, so that the next update
// carries the rename on; so does a table collection that cannot be read.
ZQRC InformationResource::carryRename() {
    ZQRC rc;
    const int tableCount = dataResourceList->entries(rc);
    if (rc != 0) return rc;
    if (tableCount > 0) {
        ZQRC moved = updateAttr();
        if (moved == 0) moved = updateDR();
        if (moved != 0) return moved.AddComment("InformationResource::update");
    }
    nameChanged = 0;
    oldName = name;
    return rc;
}

ZQRC InformationResource::updateAttr() {
    ZQSTRING attribute, relationship;
    if (ZQRC rc = tables({{"attribute", &attribute}, {"relationship", &relationship}}); rc != 0)
        return rc;
    WideParameter newName(name);
    return renameRows(
        "UPDATE " + attribute + " SET IRname = ? WHERE rztid in (select target_rztid from " +
            relationship +
            " where relation_name = 'DR_TO_Attr_Rel' and source_rztid in(select target_rztid from " +
            relationship + " where relation_name = 'IR_TO_DR_Rel' and source_rztid=?))",
        [&](ZQOdbcCursor& s) {
            ZQRC rc = newName.bind(s, 1, SQL_VARCHAR);
            if (rc == 0) rc = qmd::bindChars(s, 2, id.getValue(), DIRId::kLength);
            return rc;
        });
}

ZQRC InformationResource::updateDR() {
    // The table objects it held carry the old name.
    dataResourceList->unload();
    ZQSTRING dataresource, relationship, key;
    if (ZQRC rc = tables({{"dataresource", &dataresource}, {"relationship", &relationship},
                          {"key", &key}});
        rc != 0)
        return rc;
    WideParameter newName(name);
    ZQRC rc = renameRows("UPDATE " + dataresource +
                             " SET IRname = ? WHERE rztid in (select target_rztid from " +
                             relationship + " where relation_name = 'IR_TO_DR_Rel' and source_rztid=?)",
                         [&](ZQOdbcCursor& s) {
                             ZQRC bound = newName.bind(s, 1, SQL_VARCHAR);
                             if (bound == 0) bound = qmd::bindChars(s, 2, id.getValue(), DIRId::kLength);
                             return bound;
                         });
    if (rc != 0) return rc;
    // Keys are found by the name they keep, the old one.
    WideParameter keyName(name), storedName(oldName);
    return renameRows("UPDATE " + key + " SET IRname = ? WHERE irname = ?", [&](ZQOdbcCursor& s) {
        ZQRC bound = keyName.bind(s, 1, SQL_VARCHAR);
        if (bound == 0) bound = storedName.bind(s, 2, SQL_VARCHAR);
        return bound;
    });
}

ZQRC InformationResource::updateAttributeIRName(DIRBase* drToMove, const ZQSTRING& targetIRName) {
    ZQSTRING attribute, relationship;
    if (ZQRC rc = tables({{"attribute", &attribute}, {"relationship", &relationship}}); rc != 0)
        return rc;
    WideParameter newName(targetIRName);
    const DIRId table = drToMove->getDIRId();
    return renameRows("UPDATE " + attribute +
                          " SET IRName = ? WHERE rztid in (select target_rztid from " + relationship +
                          " where relation_name = 'DR_TO_Attr_Rel' and source_rztid = ?)",
                      [&](ZQOdbcCursor& s) {
                          ZQRC bound = newName.bind(s, 1, SQL_VARCHAR);
                          if (bound == 0) bound = qmd::bindChars(s, 2, table.getValue(), DIRId::kLength);
                          return bound;
                      });
}
