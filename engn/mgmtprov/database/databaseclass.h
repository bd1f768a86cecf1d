// JQZKVT_Database: the entries of the current instance's system database
// directory as instances, catalogued and uncatalogued through PutInstance
// and DeleteInstance, and the database's methods: the provider's one
// connection (Connect, ConnectReset, SQLExecDirect) and the states.
#pragma once

#include "sqlca.h"
#include "sqle.h"
#include "textparameter.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// The bytes of an extended directory entry.
inline constexpr size_t kDatabaseEntryBytes = 1964;
static_assert(sizeof(sqledinfo_dx) == kDatabaseEntryBytes);
// An alias: at most 8 characters.
inline constexpr size_t kAliasChars = 8;

// The entry of the alias (trimmed, compared without regard to case) copied
// whole into `entry`: 0; WBEM_E_NOT_FOUND when there is none or no
// directory; 0 with the failure recorded ("sqledosd_dx", "sqledgne_dx")
// when the directory cannot be read.
HRESULT wmiFindDatabaseEntry(const char* alias, sqledinfo_dx* entry, struct sqlca& ca, wmiErrorRecord& err);
// The instance of an entry, with one reference for the caller; null when a
// Put failed (its HRESULT) or the caller's sqlcode is not 0.
HRESULT wmiBuildDatabaseInstance(IWbemServices* ns, const sqledinfo_dx& entry, IWbemClassObject** instance,
                                 const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                                 wmiErrorRecord& err);

// The methods' routines (alias: the path's key).
HRESULT wmiConnectDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiDropDatabase(const char* alias, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiQuiesceDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiUnquiesceDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiRestartDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiActivateDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiDeactivateDatabase(const char* alias, IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
// Create: one sqlecrea_api with the records the in-parameters describe; 0
// once the engine was called or a text was refused (in err), else the
// reading's failure. The readers of the two embedded objects answer
// S_FALSE after refusing a text that does not fit its field.
HRESULT wmiCreateDatabase(IWbemClassObject* in, IWbemClassObject* out, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiReadCountryInfo(IWbemClassObject* object, sqledbterritoryinfo* territory, struct sqlca& ca,
                           wmiErrorRecord& err);
HRESULT wmiReadDatabaseDescriptor(IWbemClassObject* object, sqledbdesc* descriptor, struct sqlca& ca,
                                  wmiErrorRecord& err);
// SQLExecDirect: the in-parameter Statement on the connection (request 1).
void wmiExecStatement(IWbemClassObject* in, struct sqlca& ca, wmiErrorRecord& err);
