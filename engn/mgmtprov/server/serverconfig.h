// JQZKVT_DatabaseServerConfig: the database-manager configuration of one
// instance, read in one engine call with the instance made current for the
// moment, and changed from the named values of the call's context in one
// call.
#pragma once

#include <span>

#include "configitems.h"
#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// The class's 95 parameters in the order the reader puts them.
std::span<const wmiConfigParam> wmiServerConfigParams();

HRESULT wmiReadServerConfig(const char* instance, IWbemClassObject* object, struct sqlca& ca, wmiErrorRecord& err);
HRESULT wmiBuildServerConfigInstance(IWbemServices* ns, const char* instance, IWbemClassObject** object,
                                     const OLECHAR* className, IWbemContext* context, struct sqlca& ca,
                                     wmiErrorRecord& err);
HRESULT wmiUpdateServerConfig(IWbemClassObject* object, IWbemContext* context, struct sqlca& ca, wmiErrorRecord& err);
