// How the test agent opens a database connection for a connect request:
// the request's connect string ("DSN=<database>" when it sends none), with
// the request's user id and password added when the string names none,
// given to the driver as UTF-16 (ZQOdbcConnect::driverConnect), manual
// commit. A step names its tables schema.table: on SQLite the files that the
// data source's entry lists under the key "ZQSchemaFiles" of odbc.ini,
//
//   ZQSchemaFiles = src=/data/src.db,tgt=/data/tgt.db
//
// and, for a database of the engine's SQL store, the files "<SCHEMA>.db" of
// the folder that its entry names under "KvtSchemaFolder", are attached
// under those schema names after each connect
// (ZQOdbcConnect::attachSchemaFile); on PostgreSQL the schemas are real.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

struct ConnectRequest {
    ZQSTRING connectString;
    ZQSTRING database;
    ZQSTRING userId;
    ZQSTRING password;
};

inline constexpr const char* kSchemaFilesKey = "ZQSchemaFiles";
inline constexpr const char* kStoreSchemaFolderKey = "KvtSchemaFolder";

// The data source that the connect string names (its DSN value), else the
// database name.
ZQSTRING dataSourceOf(const ConnectRequest& request);
// The connect string given to the driver.
ZQSTRING fullConnectString(const ConnectRequest& request);
// The schema names and files of the data source's ZQSchemaFiles entry, then
// those of its store's schema folder in name order.
std::vector<std::pair<ZQSTRING, ZQSTRING>> schemaFiles(const ZQSTRING& dataSource);

// Connects, attaches the schema files and switches to manual commit. A
// failure is the ODBC layer's record; the connection is then disconnected.
ZQRC openAgentConnection(ZQOdbcConnect& connection, const ConnectRequest& request);
