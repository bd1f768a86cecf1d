// ZQConnectToFFSourceCommand (code 3, "connectToSource"): opens the agent's
// connection to a flat file on the network, the first source table of the
// step, through the file's ODBC connect string for the edition. The
// sub-type is sent as stored. 7027 when the step's first source table
// cannot be read (or it has none), 7018 when the table's source cannot,
// 7037 when the file's connect string cannot be made. The request and the
// reply are the source connect's, which refreshes the source's recorded
// database version, server name and default delimiter.
#pragma once

#include "ZQConnectToSourceCommand.h"

class ZQConnectToFFSourceCommand : public ZQConnectToSourceCommand {
public:
    ZQConnectToFFSourceCommand(int executionType, int isEssential);
    ~ZQConnectToFFSourceCommand() override;

    using ZQConnectToSourceCommand::Build;
    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
};
