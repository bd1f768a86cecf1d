// ZQImportCaptureSchemasCommandList: asks the agent for the capture schemas
// of a replication source: connect to the source, the import (the data
// command), always the disconnect.
#pragma once

#include "ZQabsIRCommandList.h"

class ZQImportCaptureSchemasCommand;

class ZQImportCaptureSchemasCommandList : public ZQabsIRCommandList {
public:
    ZQImportCaptureSchemasCommandList();
    ~ZQImportCaptureSchemasCommandList() override;

    int GetCommandListType() const override;
    ZQSTRING GetShortName() const override;
    const ZQabsCommand* GetDataCommand() const override;

    // The schema names the reply held; empty before a run or without a reply.
    RWTValSlist<ZQSTRING> GetCaptureSchemaList() const;

protected:
    ZQImportCaptureSchemasCommand* dataCommand = nullptr;
};
