// ZQImportYXNDataCommand (code 47, "importYXNData"): asks the agent for
// the definitions of a web-traffic analysis source: SourceDBConnectString
// carries the source's logon parameters (which hold its password and are
// shown masked wherever the message is); the reply's data-import list stays
// in the command's message.
#pragma once

#include "ZQabsIRCommand.h"

class ZQImportYXNDataCommand : public ZQabsIRCommand {
public:
    ZQImportYXNDataCommand(int executionType, int isEssential);
    ~ZQImportYXNDataCommand() override;

    using ZQabsIRCommand::Build;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    // The base's header, code 47 and the logon parameters.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetLogonParameters() const { return logonParameters; }

protected:
    ZQSTRING logonParameters;
};
