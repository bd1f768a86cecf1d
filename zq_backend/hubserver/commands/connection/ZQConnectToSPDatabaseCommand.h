// ZQConnectToSPDatabaseCommand (code 4, "connectToTarget"): opens the
// agent's connection to the target database of a stored-procedure step, its
// sub-type sent as stored, with the schema prefix of the control tables:
// the row "prefix" of component QMD, where the control tables' prefix is
// kept (7101 when it is missing). 7043 when the step's target cannot be
// read. After a successful reply the target object takes the database
// version and server name that the agent reported; nothing is written to
// the control database. The integer its constructor takes first is kept and
// not read.
#pragma once

#include "ZQConnectCommand.h"

class ZQConnectToSPDatabaseCommand : public ZQConnectCommand {
public:
    ZQConnectToSPDatabaseCommand(int value, int executionType, int isEssential);
    ~ZQConnectToSPDatabaseCommand() override;

    using ZQConnectCommand::Build;
    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    void ExecuteComplete(const ZQRC& result) override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetSchemaPrefix() const { return schemaPrefix; }

protected:
    std::int32_t value;
    ZQSTRING schemaPrefix;
};
