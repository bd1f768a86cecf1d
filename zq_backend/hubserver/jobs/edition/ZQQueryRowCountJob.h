// ZQQueryRowCountJob: how many rows and bytes the running population of one
// edition has moved so far (kernel command 14 QUERY_ROW_COUNT). It asks the
// agent of the populate (else the replace) edition job of that step and
// edition for its status (agent command 23, queryStatus) from its own queue,
// and puts the agent's counts into the reply. It takes no agent of its own
// and leaves the running job alone.
//
// Validate: no such job is 7315 (server domain); one that holds no agent is
// 7315 in the metadata domain. The agent's address is copied while the job
// table's mutex is held, from the copy that the running job keeps for this,
// so the query never reads a job or an agent that has gone meanwhile.
//
// Run: the query is routed from the job's queue to the agent (7197), the
// agent polled under "AGENT" (7157), the query sent (7198), the next message
// taken without a time-out (7199: also when the polled agent stops
// answering); one that is not the queryStatus reply is 7200, without
// counts. An error that the agent answers is 7357, and its counts still go
// into the reply. The polling is halted on every path after it began
// (7158, which becomes the result).
#pragma once

#include "ZQAddress.h"
#include "ZQAgentMessage.h"
#include "ZQabsJob.h"

class ZQQueryRowCountJob : public ZQabsJob {
public:
    ZQQueryRowCountJob(const ZQAddress& address, const ZQSTRING& stepName, int editionNumber, ZQRequest* request);
    ~ZQQueryRowCountJob() override;

    ZQRC Validate() override;
    int GetJobKind() const override;
    ZQSTRING GetShortName() const override;
    ZQQueryRowCountJob& AssignmentOperator(const ZQabsJob& other) override;

    const ZQAddress& getAgentAddress() const { return agentAddress; }

protected:
    ZQRC Run() override;

private:
    // Sends the query and takes the reply into the request; polling runs.
    ZQRC askAgent(ZQAgentMessage& query);

    ZQAddress agentAddress;
};
