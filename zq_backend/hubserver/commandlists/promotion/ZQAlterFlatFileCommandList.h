// ZQAlterFlatFileCommandList: alters a step whose source is a flat file on
// the network: the flat-file population's opening, the target table
// altered, the step's INSERT and SELECT prepared (a check that the altered
// step still runs), committed and rolled back after a failure, both
// disconnected; the source's post-access command last, only when nothing
// failed. Its trace names it ZQPromoteFlatFileCommandList.
#pragma once

#include "ZQabsBVCommandList.h"

class ZQAlterFlatFileCommandList : public ZQabsBVCommandList {
public:
    ZQAlterFlatFileCommandList();
    ~ZQAlterFlatFileCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
};
