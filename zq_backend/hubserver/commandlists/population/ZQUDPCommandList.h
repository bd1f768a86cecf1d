// ZQUDPCommandList: the population of an edition of a step run by a
// warehouse program. Run type 3 (no edition handling): only the
// connection the program works in, by program type (9 and 4 the target, 8
// the source), the program, and the closing of that connection (a stored
// procedure's unit of work committed, or rolled back after a failure).
// Any other run type: connect to the target, the program, the deletions of
// the editions that go, commit, roll back after a failure, disconnect;
// run type 1 deletes the old editions before the program, in the
// procedure's unit of work for a stored procedure, committed first for any
// other program.
#pragma once

#include <cstdint>

#include "ZQabsBVCommandList.h"

class ZQUDPCommandList : public ZQabsBVCommandList {
public:
    ZQUDPCommandList(const EditionList& editionsToDelete, int runType, int programType, const ZQSTRING& parentStepId,
                     std::int32_t parentEditionNumber);
    ~ZQUDPCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
