// The column definition clauses that CREATE TABLE and ADD COLUMN share:
// the data type with its length (ProcessDataType), what follows the type
// (ProcessColumnOptions) and the DATALINK clause (ProcessDataLinkOptions).
// They only build text; a value that cannot be written is a parameter
// error in the call's record (kind 0, 87, SQLCODE -1042 in ca) and the
// caller runs nothing.
#pragma once

#include <string>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// The longest text of TypeName, Expression and DefaultValue, in bytes.
inline constexpr size_t kClauseTextBytes = 127;

// Clause " TYPE(...)" of the column object into clause (emptied first),
// the type name into typeName. S_OK; a refusal stands in err.
HRESULT ProcessDataType(IWbemClassObject* column, std::string& typeName, std::string& clause, struct sqlca& ca,
                        wmiErrorRecord& err);
// The options clause of the options object for a column of that type,
// empty when no option applies.
HRESULT ProcessColumnOptions(IWbemClassObject* options, const std::string& typeName, std::string& clause,
                             struct sqlca& ca, wmiErrorRecord& err);
// Appends the DATALINK clause.
HRESULT ProcessDataLinkOptions(IWbemClassObject* options, std::string& clause, struct sqlca& ca, wmiErrorRecord& err);

// Both clauses in their calling order, appended to out: the type, then the
// options of the object's ColumnOptions when it holds one. False after a
// refusal or a failure (hr).
bool wmiColumnDefinitionText(IWbemClassObject* column, std::string& out, HRESULT& hr, struct sqlca& ca,
                             wmiErrorRecord& err);

// Type names compared without regard to case.
bool wmiSameTypeName(const std::string& a, const char* b);
bool wmiIsLobType(const std::string& type);
bool wmiIsCharacterType(const std::string& type);
bool wmiIsVaryingCharacterType(const std::string& type);
