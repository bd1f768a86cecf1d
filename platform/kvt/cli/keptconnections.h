// The connections an environment keeps for reuse (the environment attribute
// KVTCLI_ATTR_KEEP_CONNECTIONS). In such an environment a connect to an
// SQL-store data source runs on a driver connection of the library's own,
// which the caller's handle stands over; its disconnect, when no unit of
// work can be open, keeps that connection for a later connect of the same
// environment with the same log-on, automatic-commit setting and schema
// files. A program that moves between a few servers again and again thus
// pays the driver's connect and the store's session set-up once per server.
#pragma once

#include <sql.h>

#include <string>

#include "handles.h"

namespace kvt::cli {

bool keepsConnections(SQLHENV env);
// Off ends the connections the environment keeps.
void setKeepsConnections(SQLHENV env, bool on);
// Ends every kept connection of the environment (before it is freed).
void endKeptConnections(SQLHENV env);

// The connect of a handle of a keeping environment to a store's data
// source, from a kept connection or a new one.
SQLRETURN connectKept(ConnectionRecord& connection, const std::string& dataSource, SQLCHAR* user,
                      SQLSMALLINT userLength, SQLCHAR* password, SQLSMALLINT passwordLength);
// The disconnect of a handle over a kept connection: its statements and
// locators freed, the connection kept when no unit of work can be open on
// it, else ended by the driver.
SQLRETURN disconnectKept(ConnectionRecord& connection);

// The record whose connection a handle's calls reach: the kept connection's
// for a handle over one, else its own.
ConnectionRecord& reached(ConnectionRecord& connection);
// A driver call's outcome on the kept connection of a handle over one: its
// diagnostics become the handle's.
SQLRETURN reachedOutcome(ConnectionRecord& connection, SQLRETURN rc);

}  // namespace kvt::cli
