// The constraint classes' path parser, creators and comment statement,
// shared by their handlers (constraints.cpp) and tests.
#pragma once

#include <string>

#include "sqlca.h"
#include "wbemcli.h"
#include "wmiErrorRecord.h"

// A constraint's two keys, upper-cased: the table (split at its first
// full stop into schema and table; schema empty when unqualified) and the
// constraint's name.
struct wmiConstraintKey {
    std::string schema;
    std::string table;
    std::string name;
};

// `Class.TableName="...",Name="..."`: className (room for kPathWorkUnits
// units; may be null) the text before the first full stop outside quotes.
// A count of double quotes per key: the first opens the value, the second
// ends it; a comma starts the next key and resets the count; an equals
// sign ends the key's name. Other keys are ignored; a missing key leaves
// its part empty. False, for a path to refuse, when the path is null or
// longer than 261 characters, or the table name passes 257 or the name
// 129 bytes (never cut into another object's name).
bool wmiParseConstraintPath(const OLECHAR* path, OLECHAR* className, wmiConstraintKey& key);

// PutInstance of the class that the instance's __Class names: the ALTER
// TABLE ... ADD CONSTRAINT, then the comment when one is given and the
// ALTER succeeded. Errors go to err; S_OK or a failed COM call.
HRESULT wmiCreateConstraint(IWbemClassObject* instance, struct sqlca& ca, wmiErrorRecord& err);

// COMMENT ON CONSTRAINT table.name with the carrier's Comment. Without a
// Comment: a parameter error "Comment=(null)" when `required`, else
// nothing; a Comment past 255 bytes is refused by its name.
void wmiCommentConstraint(const std::string& table, const std::string& name, IWbemClassObject* carrier,
                          const char16_t* operation, bool required, struct sqlca& ca, wmiErrorRecord& err);
