// The rules by which the catalogue run treats a built-in program of its own
// that is stored already. The stored definition keeps its row and object
// id; the rule corrects what differs from the current values (texts, bean
// class, program name, maker-defined flag, type, group), stores a missing
// parameter list, unlinks the transformers from agent sites, and repairs
// the default data of the definition's parameters and of its step program
// instances' (parmcorrections.h). A definition is only rewritten when a
// value it is compared on differs.
#pragma once

#include "ProgType.h"
#include "ZQRC.h"
#include "driverprograms.h"
#include "programdefinition.h"

namespace qmd {

// One program of the run as a rule sees it: its row, its values with the
// freshly built list, the run, and the program type of the row.
struct StoredProgram {
    const DriverProgram& row;
    BuiltinDefinition& values;
    const DriverRun& run;
    ProgType& type;
};

// Before the program is created: the rules that look the stored definition
// up by bean class or by program name, and refresh it when they find it
// (refreshed then says so and the program is not created). Code 0, or the
// first failure.
ZQRC refreshBeforeCreate(const StoredProgram& program, bool& refreshed);

// After createProgFuncs refused the program as a duplicate display name:
// the row's rule for the definition stored under that name. Code 0, or the
// first failure.
ZQRC refreshDuplicate(const StoredProgram& program);

}  // namespace qmd
