// ZQabsIRCommandList: the lists that work on one warehouse source or
// target (imports, samples, views, DDL, transformers, table alteration).
// Build takes the resource's first agent site as the list's site and builds
// every command from the resource, stopping at the first failure: 7024
// when the resource's sites cannot be read, 7355 when it has none, 7353
// (the failing command's own result kept) when a command cannot be built.
// The commands of such a list are resource commands (ZQabsIRCommand); any
// other command has no resource form and is left as it was made.
#pragma once

#include "ZQabsCommandList.h"

class InformationResource;

class ZQabsIRCommandList : public ZQabsCommandList {
public:
    ZQabsIRCommandList();
    ~ZQabsIRCommandList() override;

    virtual ZQRC Build(InformationResource* resource);
};
