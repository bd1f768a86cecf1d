// ZQConnectToSourceCommand (code 3, "connectToSource"): opens the agent's
// connection to the source of a step, or of a resource list's source.
//
// From a step: the step's source, its sub-type 120 replaced by its real
// sub-type. A step whose program (of type 8) works in its target database
// and that has no source connects to its target instead, whose sub-type
// is sent as stored. Otherwise a source that cannot be read is 7018.
//
// From a resource: its ODBC connect string, or for a flat-file source on
// the network (database type 70) the connect string of the table named by
// dataResourceId, whose local copy of a file fetched by FTP the number
// tempFileNumber names. A resource that is not given is 7316.
//
// After a successful reply the source's recorded database version, server
// name and default delimiter are refreshed from what the agent reported
// (ZQConnectCommand::storeReported).
#pragma once

#include "ZQConnectCommand.h"

class ZQConnectToSourceCommand : public ZQConnectCommand {
public:
    ZQConnectToSourceCommand(int executionType, int isEssential);
    ZQConnectToSourceCommand(int executionType, int isEssential, const ZQSTRING& dataResourceId,
                             unsigned long tempFileNumber);
    ~ZQConnectToSourceCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    ZQRC Build(InformationResource* resource) override;
    int GetCommandType() const override;
    void ExecuteComplete(const ZQRC& result) override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetDataResourceId() const { return dataResourceId; }
    unsigned long GetTempFileNumber() const { return tempFileNumber; }

protected:
    ZQSTRING dataResourceId;
    unsigned long tempFileNumber = 0;
};
