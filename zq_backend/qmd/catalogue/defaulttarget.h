// The default warehouse target of a new control database: a target of the
// KVT family on NT, flagged as a warehouse, reached through the default
// agent site and open to the default security group for target access.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

// Creates the target named by the text of message 45300 (description:
// 45301) with the database name, user id, password (stored enciphered) and
// host name given; the connection and prefix are not used: the metadata
// classes work over the control connection and the configured prefix. A
// value over its field's limit (database name 40, user id 128, password 14,
// host name 64 characters) gives 3110 and nothing is written. A target of
// that name that is stored already counts as success and is left with its
// links as they are. Then the links to the default agent site and the
// default security group, each where that default exists. Code 0, or the
// first failure, after which the target stays in the caller's unit of
// work; neither commits nor rolls back.
ZQRC createDefaultIR(ZQOdbcConnect* connection, const ZQSTRING& prefix, const ZQSTRING& dbName,
                     const ZQSTRING& userId, const ZQSTRING& password, const ZQSTRING& hostName);
