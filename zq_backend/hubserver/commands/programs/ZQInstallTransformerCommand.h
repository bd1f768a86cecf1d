// ZQInstallTransformerCommand (code 44, "installTransformer"): has the
// agent install the warehouse's transformer procedures in the target that
// the list's earlier target connection opened, as the request's
// TransformerCreateType says. The server collects nothing for it.
#pragma once

#include <cstdint>

#include "ZQabsIRCommand.h"

class ZQInstallTransformerCommand : public ZQabsIRCommand {
public:
    ZQInstallTransformerCommand(int createType, int executionType, int isEssential);
    ~ZQInstallTransformerCommand() override;

    int GetCommandType() const override;
    // The base's header, code 44 and the create type.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    std::int32_t GetCreateType() const { return createType; }

protected:
    std::int32_t createType;
};
