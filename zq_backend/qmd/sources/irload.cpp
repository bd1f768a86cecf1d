// Loading a definition: by name, by id, and the row loader that the lists share.
#include <sqlext.h>

#include "InformationResource.h"
#include "controlsql.h"
#include "ircolumns.h"
#include "irmodule.h"
#include "irsecrets.h"
#include "passwordcipher.h"
#include "qmdfailure.h"

namespace {

using ircol::Value;
using rowcol::bytes;
using rowcol::number;
using rowcol::text;

// A kind column's value: the row of its fixed text, -1 for a text that
// names none, 0 for NULL.
long kind(const Value& v, zqenum domain) {
    const ZQSTRING* t = std::get_if<ZQSTRING>(&v);
    return t ? enumTable::enumFromString(domain, *t, 0) : 0;
}

}  // namespace

ZQRC InformationResource::addIRAttributesSelect(DIRSelect& sparm, IRKVT2Cols_t& IRKVT2Cols) {
    ZQRC rc = IRKVT2Cols.addTo(sparm);
    if (rc != 0) rc.AddComment("InformationResource::addIRAttributesSelect");
    return rc;
}

void InformationResource::takeHeader(rowcol::FetchedRow& row) {
    id = row.id;
    updatedBy = std::move(row.updatedBy);
    updateTs = row.updateTs;
    name = std::move(row.name);
    shortDescription = std::move(row.shortDescription);
}

ZQRC InformationResource::populateProxy(rowcol::FetchedRow& row, Loader loader) {
    using namespace ircol;
    ircol::Values& v = row.own;
    const char* method = "InformationResource::populateProxy";
    // The secrets first: a key that cannot be read leaves the object as it was.
    const std::string oldColumn = bytes(v[ircol::password]);
    ZQSTRING newOldPassword(oldColumn);
    ZQSTRING newPassword, newWebPassword;
    ZQSTRING newConnect = text(v[ircol::ODBCConnectString]);  // replaced when enciphered
    ZQRC rc;
    if (loader == Loader::Deciphered) {
        rc = irsecret::decipherEightBit(oldColumn, newOldPassword, method, row.name);
        if (rc == 0) rc = irsecret::decipher(bytes(v[BinaryPassword]), newPassword, method, row.name);
    } else {
        // As stored: the units of the stored bytes, for the migration to replace.
        newPassword = unitsFromLittleEndian(bytes(v[BinaryPassword]));
    }
    if (rc == 0) rc = irsecret::decipher(bytes(v[ircol::webPassword]), newWebPassword, method, row.name);
    if (rc == 0 && !bytes(v[ODBCConnectStrBin]).empty())
        rc = irsecret::decipher(bytes(v[ODBCConnectStrBin]), newConnect, method, row.name);
    if (rc != 0) return rc;

    takeHeader(row);
    state = Read;
    dbName = rowcol::takeText(v[ircol::dbName]);
    dbType = static_cast<dbaseType>(kind(v[ircol::dbType], zqenum::dbaseType));
    subdbType = static_cast<sdbType>(kind(v[ircol::subdbType], zqenum::sdbType));
    userId = rowcol::takeText(v[userid]);
    oldPassword = newOldPassword;
    isWarehouse = static_cast<int>(number(v[ircol::isWarehouse]));
    defaultRetryInterval = static_cast<std::int32_t>(number(v[defaultRetryIntrv]));
    defaultRetryCount = static_cast<std::int32_t>(number(v[ircol::defaultRetryCount]));
    contact = rowcol::takeText(v[ircol::contact]);
    location = rowcol::takeText(v[ircol::location]);
    useODBCConnectString = static_cast<int>(number(v[useODBCConnectStr]));
    ODBCConnectString = newConnect;
    LUName = rowcol::takeText(v[ircol::LUName]);
    PartnerName = rowcol::takeText(v[ircol::PartnerName]);
    codePage = static_cast<std::int32_t>(number(v[ircol::codePage], 437));
    HighLevelQualifier = rowcol::takeText(v[ircol::HighLevelQualifier]);
    mountString = rowcol::takeText(v[ircol::mountString]);
    serverName = rowcol::takeText(v[ircol::serverName]);
    serverAttribute = rowcol::takeText(v[ircol::serverAttribute]);
    hostName = rowcol::takeText(v[ircol::hostName]);
    preAccCmd = rowcol::takeText(v[ircol::preAccCmd]);
    postAccCmd = rowcol::takeText(v[ircol::postAccCmd]);
    localCommand = rowcol::takeText(v[ircol::localCommand]);
    encrypted = static_cast<std::int16_t>(number(v[ircol::encrypted]));
    password = newPassword;
    dbVersion = rowcol::takeText(v[ircol::dbVersion]);
    dbmsServerName = rowcol::takeText(v[ircol::dbmsServerName]);
    defaultDelimiter = rowcol::takeText(v[DELIMITER]);
    transRegistered = static_cast<int>(number(v[ircol::transRegistered]));
    transFenced = static_cast<int>(number(v[ircol::transFenced]));
    webURL = rowcol::takeText(v[ircol::webURL]);
    webHostName = rowcol::takeText(v[ircol::webHostName]);
    webUserid = rowcol::takeText(v[ircol::webUserid]);
    webPassword = newWebPassword;
    webPort = rowcol::takeText(v[ircol::webPort]);
    webSiteid = rowcol::takeText(v[ircol::webSiteid]);
    realDBType = static_cast<sdbType>(kind(v[ircol::realDBType], zqenum::sdbType));
    webFlag = static_cast<std::int32_t>(number(v[ircol::webFlag]));
    stored = 1;
    // The long texts of this row are read on their next use.
    longDescription.unload();
    SAPLogonParm.unload();
    return rc;
}

void InformationResource::takeLoadedName() {
    nameChanged = hostNameChanged = dbNameChanged = 0;
    oldName = name;
}

ZQRC InformationResource::loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, IRKVT2Cols_t& cols,
                                    bool& found) {
    std::deque<rowcol::FetchedRow> rows;
    ZQRC rc = fetchRows(select, cursor, cols, 1, rows);
    found = rc == 0 && !rows.empty();
    if (!found) return rc;
    rc = populateProxy(rows.front(), Loader::Deciphered);
    if (rc == 0) takeLoadedName();
    return rc;
}

ZQRC InformationResource::keepByNameSelect() {
    // Built again when the schema prefix, and so the table, has changed.
    const ZQSTRING table = ircol::table();
    if (byNameSelect && byNameSelect->table == table) return ZQRC();
    byNameSelect.reset();
    auto select = std::make_unique<DIRSelect>(table, "WHERE   name = ? ORDER BY name");
    auto cols = std::make_unique<IRKVT2Cols_t>();
    if (ZQRC rc = addIRAttributesSelect(*select, *cols); rc != 0) return rc;
    byNameCols = std::move(cols);
    byNameSelect = std::move(select);
    return ZQRC();
}

ZQRC InformationResource::retrieve(const ZQSTRING& iname) {
    constexpr const char* kMethod = "InformationResource::retrieve";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    if (ZQRC rc = keepByNameSelect(); rc != 0) return rc.AddComment(kMethod);
    DIRSelect& select = *byNameSelect;
    WideParameter wanted(iname);
    select.parameters.clear();  // the name of the last retrieve
    ZQRC rc = select.addParm(1, wanted, SQL_VARCHAR, std::max<SQLULEN>(81, iname.size()));
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    bool found = false;
    rc = loadFirst(select, cursor, *byNameCols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kIRModule, kMethod, {kIRClass, iname});
}

ZQRC InformationResource::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "InformationResource::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(ircol::table(), "");
    IRKVT2Cols_t cols;
    ZQRC rc = addIRAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0 || found) return rc;
    return qmd::failure(qmd::kNotFound, kIRModule, "InformationResource::RetrieveId",
                        {kIRClass, ID.toString()});
}
