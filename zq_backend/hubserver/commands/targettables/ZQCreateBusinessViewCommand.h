// ZQCreateBusinessViewCommand (code 7, "createBusinessView"): has the agent
// create the target table of a step on the connection an earlier command
// of its list opened to the target: SQLStmt1 carries the table's CREATE
// TABLE statement, SQLStmt2 its unique-index statement (empty when the
// table's definition gives none). Both come from the metadata library as
// they are; the server neither runs nor parses them. 7008 when either
// cannot be produced (the text got so far is kept, and the list's build
// stops).
#pragma once

#include "ZQabsCommand.h"

class ZQCreateBusinessViewCommand : public ZQabsCommand {
public:
    ZQCreateBusinessViewCommand(int executionType, int isEssential);
    ~ZQCreateBusinessViewCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetCreateStatement() const { return createStatement; }
    const ZQSTRING& GetIndexStatement() const { return indexStatement; }

protected:
    ZQSTRING createStatement;
    ZQSTRING indexStatement;
};
