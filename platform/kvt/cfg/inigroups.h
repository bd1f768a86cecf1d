// INI files as the class library hands them out: the reader's sections as
// groups, and the checks that keep a written name, key or value on its own
// line.
#pragma once

#include <string>
#include <string_view>

#include "cfgsettings.h"
#include "inifile.h"

namespace kvt::cfg {

// A new list of the file's sections in order, each a group with its
// entries. A section whose name, or an entry whose key or value, does not
// fit its field is passed over whole (never cut). Null when memory runs out.
cfgList<cfgGroup>* groupsOf(const inst::IniFile& file);

// The first field of a change that could forge another line of the file:
// "group", "name" or "value"; null when every one is safe.
const char* unsafeField(std::string_view group, std::string_view name = "x", std::string_view value = {});

// Equal without regard to case.
bool sameName(const char* a, const char* b);

}  // namespace kvt::cfg
