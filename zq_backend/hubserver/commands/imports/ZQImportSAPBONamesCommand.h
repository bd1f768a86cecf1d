// ZQImportSAPBONamesCommand (code 45, "importSAPBONames"): asks the agent
// for the business objects of an SAP source: SourceDBConnectString carries
// the source's SAP connect string; the reply's business-object name list
// stays in the command's message. The base of the detail import.
#pragma once

#include "ZQabsIRCommand.h"

class ZQImportSAPBONamesCommand : public ZQabsIRCommand {
public:
    ZQImportSAPBONamesCommand(int executionType, int isEssential);
    ~ZQImportSAPBONamesCommand() override;

    using ZQabsIRCommand::Build;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    // The base's header, the code and the connect string.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetSAPConnectString() const { return sapConnectString; }

protected:
    // The method name of Build in reports.
    virtual const char* buildMethod() const { return "ZQImportSAPBONamesCommand::Build"; }

    ZQSTRING sapConnectString;
};
