// Test support of the edition jobs' tests: the step LOAD of
// EditionStepDatabase (1,000 rows from a scratch source to a scratch target,
// our test agent as AGENTMODULE) in test status, atomic, on an agent site of
// its own, with its statistics row, and the jobs started as the kernel
// starts them (ZQKernel::StartJob: validation on the test's thread, the run
// on a thread of its own), each with a request whose reply comes back to a
// queue of the test. The logger is the stand-in of the fixture.
#pragma once

#include <sys/types.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "KernelClient.h"
#include "ServerHarness.h"
#include "ZQBusinessEdition.h"
#include "ZQKernelMessage.h"
#include "commandtesting.h"

namespace jobtest {

class EditionJobDatabase : public commandtest::EditionStepDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // Sets the step's type, its target's maximum of editions, and its commit
    // row count; committed.
    void shapeStep(int bvType, int maxEditions, long commitRowCount = 100);
    // A new edition row of LOAD in the status; its number. Scheduled the
    // given seconds from now, else later than every earlier one.
    int newEdition(int status, std::optional<long> scheduledIn = {});
    // The edition's status now; -1 without a row.
    long long statusOf(int edition);
    void setStatus(int edition, int status);
    long long rowsOf(int edition) { return targetRows("EDNO = " + std::to_string(edition)); }

    // The request of the command for the step and edition, answered to the
    // test's queue; fill sets further fields.
    ZQKernelMessage request(int command, int edition, const char* stepName = "LOAD",
                            const std::function<void(ZQKernelMessage&)>& fill = {});
    // Makes the request's job and starts it as the kernel does: the
    // validation's result (the job then runs on its own thread when it is 0).
    ZQRC start(const ZQKernelMessage& message);
    // The next answer within the bound; none when none came.
    std::optional<ZQKernelMessage> answer(unsigned millis = 60000);
    // Starts the job and waits for its answer and its end: the answer's code,
    // the validation's when it was refused, -1 when no answer came.
    int run(int command, int edition, const char* stepName = "LOAD");
    // Whether every job has ended (destroyed) within the bound.
    static bool jobsEnded();
    // The codes of the warnings (kind 17) and errors (kind 14) since the last collect.
    std::vector<int> warningCodes();

    std::unique_ptr<AgentSite> loadSite;
    std::unique_ptr<KernelClient> requester;
};

// The same with hubserver and hublogger as real processes on the test's
// control database (ServerHarness), started once the test has shaped its
// steps (on SQLite the test's metadata writes come first); our test agent
// is started by the hub.
class EndToEndDatabase : public EditionJobDatabase {
protected:
    // scheduleMode: the kernel's INITSCHEDULEMODE at its start.
    void startServer(const char* scheduleMode = "MANUAL");
    // Shuts the server down and stops the logger; nothing when not started.
    void stopServer();
    void TearDown() override;
    // Sends the command for the step's edition, asking for an answer, after
    // committing the test's writes; the send's result.
    ZQRC send(int command, int edition, const char* stepName = "LOAD");
    // Sends the command for the step's edition; the answer's code (-1 for none).
    int ask(int command, int edition, std::optional<ZQKernelMessage>* answer = nullptr, const char* stepName = "LOAD");
    // A number read on a transaction of its own.
    long long fresh(const std::string& sql);
    // The MsgType of the log table's rows of the edition, in order.
    std::vector<std::string> logged(int edition);
    // The numbers the hub reported and the log table's rows, for a failure's message.
    std::string dump();
    // The process ids of our test agents (not the daemon) that run with
    // this test's journal.
    std::vector<pid_t> agentPids() const;
    // A step that fills <name>_T (ID, NAME, EDNO) from the table `from` of
    // the target, on LOAD's site; its output table's id in outputs[name].
    std::unique_ptr<BusinessView> chained(const char* name, const std::string& from, const std::string& fromId,
                                          bool keepsEditions);

    std::unique_ptr<ServerHarness> hub;  // ("server" is the agent's side)
    unsigned queuePorts = ServerHarness::kQueuePorts;  // of the hub's range; set before startServer
    pid_t serverPid = 0;
    std::map<std::string, std::string> outputs;
    std::vector<std::unique_ptr<DataResource>> tables;
};

// The diamond in production: D (LOAD) fills ITEMS from the source, B and C
// fill B_T and C_T from ITEMS, A fills A_T from B_T and reads C_T as well.
// B, C and D keep no editions (their data is consumed by the steps above and
// purged); A keeps two. The server is not started yet.
class DiamondDatabase : public EndToEndDatabase {
protected:
    void SetUp() override;
    // The rows of the target's table that match.
    long long rowsIn(const char* table, const std::string& where = "1 = 1");
};

// The step WIDE in production on LOAD's site, not yet populated: it moves
// the source table WIDE of every column type the sample warehouse uses
// (ID INTEGER, QTY SMALLINT, AMOUNT DECIMAL(11,2), NOTE VARCHAR(60), DAY DATE,
// AT TIME; NULLs in every column but ID, texts with quotes, commas and an
// accented letter) into WIDE_T (the same and EDNO), keeping two editions.
class WideStepDatabase : public EndToEndDatabase {
protected:
    static constexpr const char* kWideColumns = "ID, QTY, AMOUNT, NOTE, DAY, AT";

    // Makes the step with rows source rows (1 to rows), committing every
    // commitEvery rows (0: once), and its statistics row.
    void wideStep(long rows, long commitEvery);
    // One POPULATE_BV of WIDE, edition 0: the new edition's number (-1 for none).
    int populate();
    // The rows of one side that the other lacks (NULLs equal, as in a set).
    long long missing(const std::string& from, const std::string& fromWhere, const std::string& other,
                      const std::string& otherWhere);
    // The bytes of the source's values in their text form, two a character.
    long long sourceBytes();
    // A column of WIDE's statistics row.
    long long statistics(const char* column);

private:
    std::string sourceRows(long rows) const;
};

}  // namespace jobtest
