// ZQConditionalCascadeCommandList: the run of a step's triggered program,
// whose outcome the tree job reads to choose the steps it starts next. A
// stored procedure (program type 4) runs between a connect to its database
// and a disconnect; any other program alone. The program runs even after a
// failed connect (mode 2), and its failure is the list's. The disconnect
// runs whatever happened and does not change the outcome, so that neither
// a failed connect nor a failed program leaves the agent's connection
// open.
#pragma once

#include <cstdint>

#include "ZQabsBVCommandList.h"

class ZQConditionalCascadeCommandList : public ZQabsBVCommandList {
public:
    ZQConditionalCascadeCommandList(int programType, const ZQSTRING& parentStepId, std::int32_t parentEditionNumber);
    ~ZQConditionalCascadeCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
