// The SQL codes of the configuration class library's own answers
// (libkvtcfg.so), beside the administration interface's of sqle.h; their
// texts are in kvtsql.msg. A call that answers one of them also holds it in
// its sqlca, with the tokens named here.
#pragma once

// The services file already has the entry (a warning): %1 the service.
#define CFG_RC_SERVICE_EXISTS 2006
// Packages are not bound: the bind message file tells, file by file, why.
#define CFG_RC_NOT_BOUND 2043
// The services file has no entry of the name: %1 the service.
#define CFG_RC_SERVICE_NOT_FOUND (-2135)
// The entry's name or port is held by another entry: %1 the service, %2 the port.
#define CFG_RC_SERVICE_CONFLICT (-2136)
// The protocol or interface does not exist on this platform: %1 its name.
#define CFG_RC_NOT_AVAILABLE (-2137)
// The database's server has no such function: %1 what was asked.
#define CFG_RC_NOT_SUPPORTED (-2038)
// An ODBC data source of the name exists already: %1 the name.
#define CFG_RC_DSN_EXISTS (-2039)
// No ODBC data source of the name: %1 the name.
#define CFG_RC_DSN_NOT_FOUND (-2040)
// A value holds the field separator and cannot travel in a text form: %1 the class.
#define CFG_RC_TEXT_NOT_CARRIED (-2041)
// A host name that the name service does not know: %1 the host.
#define CFG_RC_HOST_NOT_FOUND (-2044)
// A NetBIOS workstation name that is empty, too long, not of letters and
// digits, or used by another instance: %1 the name.
#define CFG_RC_NNAME_NOT_VALID (-2045)
// unixODBC's installer refused a change: %1 its message.
#define CFG_RC_ODBC_INSTALLER (-2046)

// The field separator of the text forms (cfgtext.h).
#define CFG_FIELD_SEPARATOR '\x01'
