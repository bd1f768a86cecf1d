// Test support of the agent commands' tests: the agent pool's database
// (agentpooltesting.h) with a builder of what commands are built from
// (sources and targets, their tables and columns, steps with their column
// maps and programs, edition records), our test agent taken from the pool
// with a script of the test, commands run against it with a bounded wait,
// and what the logger stand-in received, by kind.
#pragma once

#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "ProgParm.h"
#include "ScratchAgentDatabases.h"
#include "ZQBusinessEdition.h"
#include "ZQabsCommand.h"
#include "ZQabsIRCommand.h"
#include "agentpooltesting.h"
#include "loggermessage.h"
#include "loggerstandin.h"

namespace commandtest {

// A command of the test: it sends the code it is given, its cancel reaches
// the agent when cancellable, and it counts its ExecuteComplete calls.
class ScriptedCommand : public ZQabsCommand {
public:
    explicit ScriptedCommand(int code, bool cancellable = false, int executionType = 0, int isEssential = 1);
    int GetCommandType() const override { return code_; }
    // The base's header and the code.
    ZQRC FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) override;
    void ExecuteComplete(const ZQRC& result) override;

    int completions = 0;
    ZQRC completed;

private:
    int code_;
};

// An agent that is only an address (nothing runs there), for the requests
// that need no answer and for sends that must fail.
class AddressAgent : public ZQDBAgent {
public:
    AddressAgent(unsigned port, const char* sender = "127.0.0.1");
    ZQRC Initialize(ZQMessageQ&, const ZQSTRING&) override { return ZQRC(); }
    ZQRC Terminate(ZQMessageQ&) override { return ZQRC(); }
};

struct ColumnSpec {
    const char* name;
    const char* type = "INTEGER";  // native type; CHAR and VARCHAR take the precision
    int precision = 0;
    int scale = 0;
    int isEditionCol = 0;
    int offset = 0;  // in a fixed-format file
};

struct ResourceSpec {
    const char* name;
    ZQSTRING dbName;
    dbaseType kind = IR_DBTYPE_GENERIC;
    sdbType subType = IR_SDBTYPE_GENERIC;
    sdbType realSubType = IR_SDBTYPE_NONE;
    ZQSTRING userId = {};
    ZQSTRING password = {};
    int codePage = 1208;
    const char* hostName = "localhost";
    ZQSTRING postAccessCommand = {};
};

struct ParmSpec {
    std::string value;
    parmType type = CHARACTER;
};

// What a step's program is made of besides its type.
struct ProgramSpec {
    std::vector<ParmSpec> parms = {};
    const char* programName = "";
    const char* functionName = "";
    const char* delimiter = " ";
    const char* userId = "";
    bool triggered = false;  // the step's triggered program instead of its own
};

// A text holds the secret as UTF-8 or as UTF-16 (low byte first).
bool holds(const std::string& text, const ZQSTRING& secret);

// While it lives: every trace at level 5 (the kernel's, the runtime's and
// every component's) captured, and the current folder a folder of its own,
// where the messages' dumps (HUBLOGGERC.LOG) go. Messages to be dumped need
// their own dump level too (SetDebugFlags(5)).
class TraceLevelFive {
public:
    explicit TraceLevelFive(const std::filesystem::path& folder);
    ~TraceLevelFive();
    TraceLevelFive(const TraceLevelFive&) = delete;
    TraceLevelFive& operator=(const TraceLevelFive&) = delete;

    // Ends the capture and the levels: the trace lines, and the dump file.
    void stop();
    const std::string& traced() const { return traced_; }
    const std::string& dumped() const { return dumped_; }

private:
    std::filesystem::path here_, folder_;
    std::unique_ptr<CapturedTrace> trace_;
    std::string traced_, dumped_;
};

class CommandDatabase : public agenttest::AgentPoolDatabase {
protected:
    void SetUp() override;
    void TearDown() override;

    // --- the metadata ---
    // A stored source or target, read back by name.
    std::unique_ptr<InformationResource> resource(const ResourceSpec& spec);
    // A table "schema.table" of the resource with its columns; their ids in
    // ids["schema.table.column"].
    std::unique_ptr<DataResource> table(InformationResource& ir, const std::string& qualified,
                                        const std::vector<ColumnSpec>& columns);
    // A stored step of group type 5 in process "P1".
    std::unique_ptr<BusinessView> step(const char* name);
    void reads(const BusinessView& step, const DataResource& table);
    void writes(const BusinessView& step, const DataResource& table);
    // A column map of the step from the input column to the output column
    // (ids; empty for none).
    void map(const BusinessView& step, Map::MAPTYPEN kind, int seqNo, const char* expression,
             const std::string& input, const std::string& output);
    // The step's program (or its triggered program): an instance of a
    // program definition of the type, with the parameters (in order) and
    // names the ProgramSpec gives.
    void program(const BusinessView& step, int programType, const ProgramSpec& spec = {});
    // A stored alias of the name on the step.
    void alias(BusinessView& step, const ZQSTRING& name);
    // The step as the server reads it: by name, with its relations.
    std::unique_ptr<BusinessView> reload(const char* name);
    // An edition record of the step (no row), scheduled at a fixed time.
    static ZQBusinessEdition editionOf(const char* stepName, int number);
    void relate(const char* relation, const std::string& source, const std::string& target);
    static std::string idOf(const DIRBase& object);
    // The resource as its row now holds it.
    std::unique_ptr<InformationResource> reread(const char* name);

    // --- the agent ---
    // The agent from the pool for the local site, with the script.
    void startAgent(const std::string& script = "");
    // Runs the command against the agent on the job queue, bounded.
    ZQRC run(ZQabsCommand& command, int listFailed = 0, int fetchFailed = 0);
    // The agent's journal lines of received requests of the code.
    std::size_t received(int code);
    // The codes of every request the agent received, in order.
    std::vector<std::string> receivedCodes();
    // Waits until the agent has received count requests of the code.
    ::testing::AssertionResult awaitReceived(int code, std::size_t count = 1);
    // Sends a kernel message with the command to the job queue.
    void sendKernel(int command);
    // Builds the commands from the step and edition, then runs them in
    // order as a command list does (a failure of a command whose failure
    // flag is set fails the list, which the later commands' modes see);
    // the list's first failure, of its build or of a run.
    ZQRC runList(const std::vector<ZQabsCommand*>& commands, BusinessView* step, ZQBusinessEdition* edition);
    // The same for a resource's list: each command built from the resource.
    ZQRC runResourceList(const std::vector<ZQabsIRCommand*>& commands, InformationResource* resource);
    // The commands' requests the agent journaled for the code, in order:
    // their fields by key.
    std::vector<std::map<std::string, std::string>> requests(int code);

    // --- the logger ---
    // What arrived since the last call is added to logged.
    void collect();
    std::vector<ZQLogMessage> ofKind(ServerLogKind kind);
    // The codes of the error reports (kind 14), in order.
    std::vector<int> errorCodes();
    // The packed logger records received so far, one after another.
    std::string packedRecords();

    ZQDBAgent* agent = nullptr;
    std::map<std::string, std::string> ids;
    std::vector<ZQLogMessage> logged;

private:
    // Runs built commands in order as a command list does.
    ZQRC runBuilt(const std::vector<ZQabsCommand*>& commands);

    int maps_ = 0;
    std::unique_ptr<Process> process_;
};

// With a step that moves an edition between scratch databases of the back
// end under test: LOAD reads ITEMS (ID, NAME) of the source schema, 1,000
// rows, and writes ITEMS (ID, NAME, EDNO, the edition column) of the target
// schema, which holds a row of edition 7 and one of edition 6; its maps take
// ID and NAME, its commit row count is 100, its SELECT is the generated one.
// Edition 7 of LOAD has a row.
class EditionStepDatabase : public CommandDatabase {
protected:
    void SetUp() override;

    long long targetRows(const std::string& where);

    ScratchAgentDatabases scratch;
    std::unique_ptr<InformationResource> sourceIR, targetIR;
    std::unique_ptr<BusinessView> load;
    ZQBusinessEdition loadEdition;
};

// With a step whose target table the commands create, alter, give views
// and grants and drop on a scratch target database of the back end under
// test: TSTEP writes the table T of the target TGT (sub-type 3, whose
// CREATE TABLE carries the primary key and a unique index), with no schema,
// plain column types (A INTEGER, B CHAR(10)) and one key K on A, indexed as
// IXT. The table is not created: the create command does that. Edition 3
// of TSTEP has a row.
class TargetStepDatabase : public CommandDatabase {
protected:
    void SetUp() override;

    // The commands between a connect to the step's target and a commit (a
    // rollback after a failure, the disconnect always), run as one list
    // from TSTEP's edition 3; the list's first failure.
    ZQRC onTarget(const std::vector<ZQabsCommand*>& work);

    ScratchAgentDatabases scratch;
    std::unique_ptr<InformationResource> targetIR;
    std::unique_ptr<DataResource> targetTable;
    std::unique_ptr<BusinessView> tstep;
    ZQBusinessEdition tstepEdition;
};

}  // namespace commandtest
