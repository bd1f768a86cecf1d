// INI files as the class library hands them out: the reader's sections as
// groups, and the checks that keep a written name, key or value on its own
// line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cfgsettings.h"
#include "inifile.h"

namespace kvt::cfg {

// A value that the reader of a named file cut to its field: where it
// stands, its length in the file and the length kept (bytes).
struct CutValue {
    std::string section, key;
    size_t written = 0, kept = 0;
};

// A new list of the file's sections in order, each a group with its
// entries. A section whose name, or an entry whose key, does not fit its
// field is passed over whole. So is an entry whose value does not fit,
// without `cuts`; with it, the value is cut on a character boundary to the
// field and the cut added to `cuts` (as is one that the INI reader cut).
// Null when memory runs out.
cfgList<cfgGroup>* groupsOf(const inst::IniFile& file, std::vector<CutValue>* cuts = nullptr);

// The first field of a change that could forge another line of the file:
// "group", "name" or "value"; null when every one is safe.
const char* unsafeField(std::string_view group, std::string_view name = "x", std::string_view value = {});

// Equal without regard to case.
bool sameName(const char* a, const char* b);

}  // namespace kvt::cfg
