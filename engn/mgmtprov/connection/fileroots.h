// The folders in which the files a client names for the utilities (data,
// message, LOB and report files, backup media, log paths) may lie. The
// utilities open them with the provider's own rights, not the client's,
// so a name outside the folders the administrator set is refused: the
// value FileRoots of the key SOFTWARE\JQZ\KVT\WMI (a list, one folder a
// string, or several split by ';'), by default the folder of the
// utilities' message file (the current instance's tmp folder).
#pragma once

#include <string>
#include <vector>

#include "sqlca.h"
#include "wmiErrorRecord.h"

// The folders, each as written and as the system resolves it.
std::vector<std::string> wmiFileRoots();

// Whether `path` names a place inside one of the folders: absolute, no
// ".." part, and no symbolic link on its way below the folder (a part
// that does not exist yet ends the walk: the utility makes it, never
// through a link). False with a parameter error naming `property` under
// `operation` (kind 0, 87, SQLCODE -1042).
bool wmiCheckClientPath(const char* path, const char16_t* operation, const char16_t* property, struct sqlca& ca,
                        wmiErrorRecord& err);
// The pure rule, for the fuzz target and tests: `roots` as wmiFileRoots gives them.
bool wmiPathInsideRoots(const std::string& path, const std::vector<std::string>& roots);
