// The promotion's nine static-SQL modules, precompiled by kvtprecomp from
// the module sources beside this file: each one's package name, records and
// section table, in the order of the bind list "@promote.lst".
#pragma once

#include "sqla.h"

namespace satpromote {

struct PromoteModule {
    const char* package;
    const unsigned char* moduleRecord;
    const unsigned char* runtimeRecord;
    const sqla_section* sections;
    unsigned sectionCount;
};

inline constexpr unsigned kPromoteModuleCount = 9;
extern const PromoteModule kPromoteModules[kPromoteModuleCount];

}  // namespace satpromote
