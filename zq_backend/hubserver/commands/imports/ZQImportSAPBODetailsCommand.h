// ZQImportSAPBODetailsCommand (code 46, "importSAPBODetails"): asks the
// agent for the details of chosen business objects of an SAP source: as the
// name import, with the business objects asked for in the request's
// business-object name list. The message's list is emptied before the copy,
// so a repeated send carries each object once.
#pragma once

#include "RWTValSlist.h"
#include "ZQBOName.h"
#include "ZQImportSAPBONamesCommand.h"

class ZQImportSAPBODetailsCommand : public ZQImportSAPBONamesCommand {
public:
    ZQImportSAPBODetailsCommand(const RWTValSlist<ZQBOName>& names, int executionType, int isEssential);
    ~ZQImportSAPBODetailsCommand() override;

    int GetCommandType() const override;
    // The name import's fields, then the business objects.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const RWTValSlist<ZQBOName>& GetBONames() const { return boNames; }

protected:
    const char* buildMethod() const override { return "ZQImportSAPBODetailsCommand::Build"; }

    RWTValSlist<ZQBOName> boNames;
};
