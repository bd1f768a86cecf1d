// ZQRunJRSubscriptionCommand (code 43, "runJRSubscription"): has the agent
// start the replication apply program once: SQLStmt1 carries
// its command line (data for the agent, never handed to a shell), SQLStmt2
// the text of its password file, which holds the passwords of the source,
// target and control servers in clear. That text goes into the request
// only: it is masked whole in every dump and trace of the message, never
// traced or reported, and wiped when the command goes.
//
// The server composes neither text: Build asks the step for both and keeps
// them as they come (an empty text is sent as it is). Nothing is read back
// from the reply but its return code.
#pragma once

#include "ZQabsCommand.h"

class ZQRunJRSubscriptionCommand : public ZQabsCommand {
public:
    ZQRunJRSubscriptionCommand(int executionType, int isEssential);
    ~ZQRunJRSubscriptionCommand() override;

    ZQRC Build(BusinessView* step, ZQBusinessEdition* edition) override;
    int GetCommandType() const override;
    // The base's header, then the two texts and code 43.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;

    const ZQSTRING& GetFirstText() const { return firstText; }
    const ZQSTRING& GetSecondText() const { return secondText; }

protected:
    ZQSTRING firstText;
    ZQSTRING secondText;
};
