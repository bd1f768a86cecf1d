// Test support of the agent commands' tests: the agent pool's database
// (agentpooltesting.h) with a builder of what commands are built from
// (sources and targets, their tables and columns, steps with their column
// maps and programs, edition records), our test agent taken from the pool
// with a script of the test, commands run against it with a bounded wait,
// and what the logger stand-in received, by kind.
#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "ScratchAgentDatabases.h"
#include "ZQBusinessEdition.h"
#include "ZQabsCommand.h"
#include "agentpooltesting.h"
#include "loggermessage.h"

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
    int isEditionCol = 0;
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
    // The step's program: an instance of a program definition of the type.
    void program(const BusinessView& step, int programType);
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
    // Waits until the agent has received count requests of the code.
    ::testing::AssertionResult awaitReceived(int code, std::size_t count = 1);
    // Sends a kernel message with the command to the job queue.
    void sendKernel(int command);

    // --- the logger ---
    // What arrived since the last call is added to logged.
    void collect();
    std::vector<ZQLogMessage> ofKind(ServerLogKind kind);
    // The codes of the error reports (kind 14), in order.
    std::vector<int> errorCodes();

    ZQDBAgent* agent = nullptr;
    std::map<std::string, std::string> ids;
    std::vector<ZQLogMessage> logged;

private:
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

}  // namespace commandtest
