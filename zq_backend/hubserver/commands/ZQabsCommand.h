// ZQabsCommand: one request that a job sends to its agent, with the
// handling of the agent's reply. A command list (the ordered commands of a
// job) creates its commands, builds each from the step and edition (or from
// a source or target, ZQabsIRCommand) and then runs each in turn on the
// job's thread with Execute, against the job's agent and on the job's queue.
//
// A subclass adds only what is particular to it: its agent command code
// (GetCommandType, which travels in the SubCommand of the request and of
// the reply), what it collects before the list runs (Build), the fields it
// puts into the request (FormatMessage, after the base's header) and what it
// takes from the reply (ExecuteComplete).
//
// The execution mode decides whether the command runs at all: 0 while no
// command of its list has failed, 1 only after one has (a rollback), 2
// always (disconnects, clean-ups), 3 only after a fetch-and-insert with a
// commit row count has failed; any other mode never. The failure flag tells
// the list whether a failure of this command fails the list; the command
// only carries it.
//
// A run (ExecuteOnce): the command start record, the request (routing
// header: reply wanted, origin port the job queue's, destination the
// agent's address), the wait on the job's queue for the reply to this very
// command, the reply's result, the command end record with the rows and
// bytes the reply reports. The wait has no time-out: it ends with the reply,
// with a failure of the queue (the queue's poll of the agent reports a dead
// agent as 9124), or never. On the way:
//   - a kernel CANCEL_BE on the queue cancels the command (Cancel); any
//     other message is dropped as a stray (7185);
//   - the reply is the agent message with the command's own code, not a
//     request, that came from the agent's own address (the address its
//     start notice came from): a peer that knows the job's port cannot
//     fake a reply, not even one from the agent's port on another host;
//   - strays of one wait are reported once a second at most, each report
//     with the number of strays it covers, so that no peer can fill the
//     log; the last report comes when the wait ends;
//   - the request stays in the command's message until the reply replaces
//     it (a stray never overwrites it).
//
// The reply's result becomes the command's: a code in 701-799 or
// 15000-15599 is reported under its own number with the reply's tokens and
// stays; any other non-zero code is reported as 7356 (the agent's code its
// secondary code); a success of a cancelled command is 7500.
//
// Cancel marks the command, reports 7500 as a warning and, for the commands
// whose cancel must reach the agent (the connect commands, delete edition,
// select-and-insert, fetch-and-insert), sends the agent a cancel message
// (code 1, no reply wanted); the agent then answers the cancelled command
// itself.
//
// Everything runs on the job's thread; only the queue is shared, and it has
// its own lock. Passwords that a subclass puts into the request travel as
// the protocol has them and are masked wherever a message is shown; the
// command wipes them when it goes.
#pragma once

#include <chrono>
#include <cstdint>

#include "ZQAgentMessage.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "failure.h"

class BusinessView;
class ZQBusinessEdition;
class ZQDBAgent;
class ZQMessageQ;

class ZQabsCommand {
public:
    // The execution modes.
    enum ExecutionMode : std::int32_t {
        kWhileNoneFailed = 0,
        kAfterFailure = 1,
        kAlways = 2,
        kAfterCommitFetchFailure = 3,
    };
    // How far apart two reports of strays of one wait are, at least.
    static constexpr std::chrono::milliseconds kStrayReportInterval{1000};

    ZQabsCommand(int executionType, int isEssential);
    virtual ~ZQabsCommand();
    ZQabsCommand(const ZQabsCommand&) = delete;
    ZQabsCommand& operator=(const ZQabsCommand&) = delete;

    // Takes the step's name and group type and the edition's number and
    // process name; either may be missing, leaving its members as they are.
    // Success.
    virtual ZQRC Build(BusinessView* step, ZQBusinessEdition* edition);
    // Runs the command once when isExecutionNecessary allows it (success
    // when it does not: no record, no ExecuteComplete), then ExecuteComplete
    // with the result, which it returns.
    virtual ZQRC Execute(ZQDBAgent& agent, ZQMessageQ& queue, int listFailed, int fetchFailed);
    // The agent command code (commandcodes.h).
    virtual int GetCommandType() const = 0;
    // What the subclass takes from the reply; the base takes nothing.
    virtual void ExecuteComplete(const ZQRC& result);
    virtual bool isExecutionNecessary(int listFailed, int fetchFailed) const;
    // One exchange with the records around it: see the head of this file.
    virtual ZQRC ExecuteOnce(ZQDBAgent& agent, ZQMessageQ& queue);
    // Sends the request and waits for its reply.
    virtual ZQRC SendToAgent(ZQDBAgent& agent, ZQMessageQ& queue);
    // The routing and command header of the request; 7159 when it cannot
    // be filled. Subclasses call it first and add their fields on success.
    virtual ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue);
    // The cancel; its own result (7193, 7194) reaches no caller's result.
    virtual ZQRC Cancel();

    // The name of an agent command code; "Invalid" for a code without one.
    static ZQSTRING ConvertCommandTypeToString(int code);
    // The name of this command's code: its type name in every record.
    ZQSTRING GetTypeName() const { return ConvertCommandTypeToString(GetCommandType()); }

    int GetExecutionType() const { return executionType; }
    int GetFailureFlag() const { return isEssential; }
    bool isCancelled() const { return cancelled != 0; }
    bool isAgentCancellable() const { return agentCancellable != 0; }
    const ZQSTRING& GetStepName() const { return stepName; }
    std::uint32_t GetEditionNumber() const { return editionNumber; }
    const ZQSTRING& GetProcessName() const { return processName; }
    int GetStepGroupType() const { return stepGroupType; }
    // The request, and after the run the reply with its counts and lists.
    ZQAgentMessage& GetAgentMessage() { return agentMessage; }
    const ZQAgentMessage& GetAgentMessage() const { return agentMessage; }

protected:
    // Overwrites a text that held a secret, then empties it.
    static void wipe(ZQSTRING& secret);
    // A report of this command: method, step, edition, the type name as
    // token 1 and the further tokens after it.
    void report(void (*reporter)(ZQRC&, const ZQSTRING&, int, const ZQSTRING&, int, const FailureTokens&),
                ZQRC& rc, const char* method, int messageNumber, const ZQSTRING& token2 = {},
                const ZQSTRING& token3 = {}) const;

    std::int32_t executionType;
    std::int32_t isEssential;
    std::int32_t cancelled = 0;
    std::int32_t agentCancellable = 0;
    ZQSTRING stepName;
    std::uint32_t editionNumber = 0;
    ZQAgentMessage agentMessage;
    ZQSTRING processName;
    std::int32_t stepGroupType = 0;

private:
    // The reply's result as the command's (701-799, 15000-15599, 7356, 7500).
    ZQRC takeReplyResult();
    // The awaited reply, a stray, or the end of the wait: one message.
    enum class Taken { Reply, Stray, Failed };
    Taken takeAgentMessage(ZQDBAgent& agent, ZQMessageQ& queue, ZQRC& rc);
    Taken takeKernelMessage(ZQMessageQ& queue, ZQRC& rc);
    // A stray counted, and reported when the last report is a second old.
    void stray(const ZQSTRING& what);
    // The strays not yet reported, in one report.
    void reportStrays();

    int straysUnreported_ = 0;
    ZQSTRING lastStray_;
    bool strayReported_ = false;
    std::chrono::steady_clock::time_point lastStrayReport_{};
};
