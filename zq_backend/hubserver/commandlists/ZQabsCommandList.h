// ZQabsCommandList: the ordered agent commands that one job sends to one
// agent in one run. A concrete list creates its commands in its
// constructor (append), a middle class fixes the agent site and builds
// every command (ZQabsIRCommandList from a source or target,
// ZQabsBVCommandList from a step and edition), and Execute runs them all,
// in order, against the job's agent on the job's queue.
//
// The run rules: every command is visited; each decides by its own
// execution mode whether it runs (ZQabsCommand::isExecutionNecessary). The
// first failure of an essential command fails the list and is its result;
// a later failure never replaces it. A cancelled command (7500) followed
// by an essential command fails the list with a fresh 7500. A command's
// warning is reported as 7700 under the list's short name and sets the
// warning flag of the list's result at the end. An essential
// fetch-and-insert that fails while some fetch-and-insert of the list has a
// commit row count lets the mode-3 commands run (rows may already be
// committed). The list's start and end records frame the run when the list
// holds commands; LogStatistics is called at the end of every run.
//
// A list serves one run on one thread: listFailed is never reset.
#pragma once

#include <memory>
#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"
#include "ZQabsCommand.h"

class AgentSite;
class ZQDBAgent;
class ZQMessageQ;

class ZQabsCommandList {
public:
    ZQabsCommandList() = default;
    virtual ~ZQabsCommandList();
    ZQabsCommandList(const ZQabsCommandList&) = delete;
    ZQabsCommandList& operator=(const ZQabsCommandList&) = delete;

    // Runs the commands against the agent on the job's queue; the list's result.
    virtual ZQRC Execute(ZQMessageQ* queue, ZQDBAgent* agent);
    virtual int GetCommandListType() const = 0;
    virtual ZQSTRING GetShortName() const = 0;
    // Called once at the end of every Execute; the base records nothing.
    virtual void LogStatistics(unsigned long elapsedSeconds, ZQRC& result);

    // The command whose reply carries the data the caller reads back (a
    // population's insert, an import); null for the lists without one.
    virtual const ZQabsCommand* GetDataCommand() const { return nullptr; }

    // The site that Build found (not owned); null before Build.
    AgentSite* GetAgentSite() const { return agentSite; }
    int GetListFailed() const { return listFailed; }
    // The commands in run order.
    std::size_t size() const { return commands.size(); }
    ZQabsCommand& command(std::size_t index) const { return *commands.at(index); }

protected:
    // Appends the command at the end; the list owns it. Returns it, for the
    // lists that keep a data command.
    template <class Command>
    Command* append(std::unique_ptr<Command> command) {
        Command* kept = command.get();
        commands.push_back(std::move(command));
        return kept;
    }

    int listFailed = 0;
    AgentSite* agentSite = nullptr;
    std::vector<std::unique_ptr<ZQabsCommand>> commands;

private:
    // What the records of the run name, found by one scan of the commands.
    struct RunContext {
        ZQSTRING stepName, processName, sourceName, targetName;
        int editionNumber = 0;
        int stepGroupType = 0;
        int sourceSubType = 0;
        int targetSubType = 0;
        bool commitCountSet = false;
    };
    RunContext scan() const;
};
