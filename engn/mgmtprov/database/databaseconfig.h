// JQZKVT_DatabaseConfig: the configuration of one database of the current
// instance by its alias, read in one engine call and changed from the
// named values of the call's context in one call, both under
// wmiInstanceLock so that no other class's switch of the instance runs
// meanwhile.
#pragma once

#include <span>

#include "configitems.h"
#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// The class's 87 parameters in the order the reader puts them.
std::span<const wmiConfigParam> wmiDatabaseConfigParams();

HRESULT wmiReadDatabaseConfig(const char* alias, IWbemClassObject* object, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiBuildDatabaseConfigInstance(IWbemServices* ns, const char* alias, IWbemClassObject** object,
                                       const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                                       wmiErrorRecord& err);
HRESULT wmiUpdateDatabaseConfig(const char* alias, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err);
// One context value as an update item in its slot of the area; the value
// traced (never kwf_password's).
wmiConvertedItem wmiConvertDatabaseConfigValue(std::u16string_view name, VARIANT& value, wmiConfigArea& area,
                                               sqlfupd& item);
