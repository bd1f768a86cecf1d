// The records a module of static SQL passes with every statement (sqla.h,
// tables/sqlarecords.def), read field by field: the module's package (its
// collection, name and consistency token) and the runtime record.
#pragma once

#include <optional>
#include <string>

namespace kvt::app::staticsql {

struct ModuleId {
    std::string collection;  // blanks cut: NULLID
    std::string package;     // blanks cut
    std::string token;       // the 8 characters as given

    // "NULLID.<package>.<token>", as -805 names the package.
    std::string fullName() const { return collection + "." + package + "." + token; }
    bool operator==(const ModuleId&) const = default;
};

// The module's package; nothing for a record of another length or a
// collection of another length. Only the record's first two bytes are
// read before its length is known.
std::optional<ModuleId> readModule(const void* record);
// Whether the runtime record is one: "SQLARTIN", wide characters of 2 bytes.
bool isRuntimeRecord(const void* record);

}  // namespace kvt::app::staticsql
