#include "commandtesting.h"

#include <fstream>
#include <iterator>
#include <sstream>
#include <string_view>

#include "AggreFunc.h"
#include "Attribute.h"
#include "BVAlias.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "ComponentEnum.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "TrigFunc.h"
#include "ZQCommitWorkCommand.h"
#include "ZQConnectToTargetCommand.h"
#include "ZQDisconnectFromTargetCommand.h"
#include "ZQKernelMessage.h"
#include "ZQRollbackWorkCommand.h"
#include "boundedwait.h"
#include "commandcodes.h"
#include "kerneltrace.h"
#include "trace.h"
#include "tracelevels.h"

namespace commandtest {

bool holds(const std::string& text, const ZQSTRING& secret) {
    std::string utf16;
    for (char16_t unit : secret) {
        utf16.push_back(static_cast<char>(unit & 0xFF));
        utf16.push_back(static_cast<char>(unit >> 8));
    }
    return text.find(secret.toAscii()) != std::string::npos || text.find(utf16) != std::string::npos;
}

TraceLevelFive::TraceLevelFive(const std::filesystem::path& folder)
    : here_(std::filesystem::current_path()), folder_(folder) {
    std::filesystem::create_directories(folder_);
    std::filesystem::current_path(folder_);
    setKernelTraceSettings(5, "hostA", "HUBSERVER");
    setDebugBasert(5);
    for (ComponentEnum c : {COMP_QMD, COMP_RTK, COMP_AGENT, COMP_ZQODBC, COMP_LOG}) setTraceLevel(c, 5);
    trace_ = std::make_unique<CapturedTrace>();
}

TraceLevelFive::~TraceLevelFive() { stop(); }

void TraceLevelFive::stop() {
    if (!trace_) return;
    std::ostringstream lines;
    for (const std::string& line : trace_->lines()) lines << line << '\n';
    trace_.reset();
    traced_ = lines.str();
    resetTraceLevels();
    setDebugBasert(0);
    setKernelTraceSettings(0, "hostA", "HUBSERVER");
    std::filesystem::current_path(here_);
    std::ifstream in(folder_ / "HUBLOGGERC.LOG", std::ios::binary);
    dumped_.assign(std::istreambuf_iterator<char>(in), {});
}

ScriptedCommand::ScriptedCommand(int code, bool cancellable, int executionType, int isEssential)
    : ZQabsCommand(executionType, isEssential), code_(code) {
    agentCancellable = cancellable ? 1 : 0;
}

ZQRC ScriptedCommand::FormatMessage(ZQDBAgent& agent, ZQMessageQ& queue) {
    ZQRC rc = ZQabsCommand::FormatMessage(agent, queue);
    if (rc == 0) agentMessage.SetSubCommand(code_);
    return rc;
}

void ScriptedCommand::ExecuteComplete(const ZQRC& result) {
    ++completions;
    completed = result;
}

AddressAgent::AddressAgent(unsigned port, const char* sender)
    : ZQDBAgent(ZQAddress(static_cast<int>(port), u"127.0.0.1", u"127.0.0.1"), ZQSTRING(), ZQSTRING()) {
    agentSender = sender;
}

void CommandDatabase::SetUp() {
    AgentPoolDatabase::SetUp();
    ASSERT_TRUE(DIRBase::registerKind<BusinessView>(DIRBase::BusinessViewType));
}

void CommandDatabase::TearDown() {
    if (agent) {
        EXPECT_EQ(pool.ReleaseAgent(server->queue, agent), 0);
    }
    agent = nullptr;
    AgentPoolDatabase::TearDown();
    // The process-wide server state goes while this thread's lock records
    // live: a kernel left for the end of the process would close its queue
    // after them.
    servertest::resetServerState();
}

std::unique_ptr<InformationResource> CommandDatabase::resource(const ResourceSpec& spec) {
    InformationResource ir;
    EXPECT_EQ(ir.setName(spec.name), 0);
    EXPECT_EQ(ir.setDbType(spec.kind), 0);
    EXPECT_EQ(ir.setSubdbType(spec.subType), 0);
    if (spec.realSubType != IR_SDBTYPE_NONE) {
        EXPECT_EQ(ir.setRealDBType(spec.realSubType), 0);
    }
    EXPECT_EQ(ir.setDbName(spec.dbName), 0);
    EXPECT_EQ(ir.setHostName(spec.hostName), 0);
    EXPECT_EQ(ir.setPostAccCmd(spec.postAccessCommand), 0);
    EXPECT_EQ(ir.setUserId(spec.userId), 0);
    EXPECT_EQ(ir.setPassword(spec.password), 0);
    EXPECT_EQ(ir.setCodePage(spec.codePage), 0);
    EXPECT_EQ(ir.create(1), 0) << spec.name;
    return reread(spec.name);
}

std::unique_ptr<InformationResource> CommandDatabase::reread(const char* name) {
    auto read = std::make_unique<InformationResource>();
    EXPECT_EQ(read->retrieve(ZQSTRING(name)), 0) << name;
    return read;
}

std::unique_ptr<DataResource> CommandDatabase::table(InformationResource& ir, const std::string& qualified,
                                                     const std::vector<ColumnSpec>& specs) {
    auto dr = std::make_unique<DataResource>();
    EXPECT_EQ(dr->setName(ZQSTRING(qualified)), 0);
    EXPECT_EQ(ir.createDataResource(dr.get()), 0) << qualified;
    std::vector<std::unique_ptr<Attribute>> made;
    ZQLIST<Attribute*> list;
    for (const ColumnSpec& s : specs) {
        auto a = std::make_unique<Attribute>();
        EXPECT_EQ(a->setName(s.name), 0);
        EXPECT_EQ(a->setNativeDataType(s.type), 0);
        EXPECT_EQ(a->setPrecDigits(s.precision), 0);
        EXPECT_EQ(a->setScale(s.scale), 0);
        const bool numeric = std::string_view(s.type) == "DECIMAL" || std::string_view(s.type) == "NUMERIC";
        EXPECT_EQ(a->setIsText(s.precision > 0 && !numeric ? 1 : 0), 0);
        EXPECT_EQ(a->setIsNull(1), 0);
        EXPECT_EQ(a->setIsEditionCol(s.isEditionCol), 0);
        EXPECT_EQ(a->setOffset(s.offset), 0);
        EXPECT_EQ(a->setSeqNo(static_cast<int>(made.size()) + 1), 0);
        list.append(a.get());
        made.push_back(std::move(a));
    }
    if (!specs.empty()) {
        EXPECT_EQ(dr->createAttributes(&list), 0) << qualified;
    }
    for (const auto& a : made) ids[qualified + "." + a->getName().toAscii()] = idOf(*a);
    return dr;
}

std::unique_ptr<BusinessView> CommandDatabase::step(const char* name) {
    if (!process_) process_ = process("P1");
    return ServerDatabase::step(name, 5, process_.get());
}

void CommandDatabase::reads(const BusinessView& s, const DataResource& t) { relate("BV_TO_Input_DR", idOf(s), idOf(t)); }

void CommandDatabase::writes(const BusinessView& s, const DataResource& t) {
    relate("BV_TO_Output_DR", idOf(s), idOf(t));
}

void CommandDatabase::map(const BusinessView& s, Map::MAPTYPEN kind, int seqNo, const char* expression,
                          const std::string& input, const std::string& output) {
    Map m;
    EXPECT_EQ(m.setName("m" + std::to_string(++maps_)), 0);
    EXPECT_EQ(m.setTypeOfMap(kind), 0);
    EXPECT_EQ(m.setSeqNo(seqNo), 0);
    EXPECT_EQ(m.setExpression(expression), 0);
    EXPECT_EQ(m.create(s.getName(), 1), 0);
    const std::string id = idOf(m);
    relate("BV_TO_Map", id, idOf(s));
    if (!input.empty()) relate("Attr_TO_MapIn_Rel", id, input);
    if (!output.empty()) relate("Attr_TO_MapOut_Rel", id, output);
}

void CommandDatabase::program(const BusinessView& s, int programType, const ProgramSpec& spec) {
    ProgType type;
    const std::string of = " " + std::to_string(programType) + " of " + s.getName().toAscii();
    EXPECT_EQ(type.setName(("type" + of).c_str()), 0);
    EXPECT_EQ(type.setProgNum(programType), 0);
    EXPECT_EQ(type.setDelimiter(spec.delimiter), 0);
    EXPECT_EQ(type.create(1), 0);
    ProgFunc definition;
    EXPECT_EQ(definition.setName(("program" + of).c_str()), 0);
    EXPECT_EQ(definition.setProgramName(spec.programName), 0);
    EXPECT_EQ(definition.setFuncName(spec.functionName), 0);
    EXPECT_EQ(definition.setUserid(spec.userId), 0);
    EXPECT_EQ(definition.create(1), 0);
    relate("UDP_TO_ProgType", idOf(definition), idOf(type));
    std::vector<std::unique_ptr<ProgParm>> parms;
    ZQLIST<ProgParm*> list;
    for (const ParmSpec& p : spec.parms) {
        auto parm = std::make_unique<ProgParm>();
        EXPECT_EQ(parm->setName(("p" + std::to_string(parms.size() + 1)).c_str()), 0);
        EXPECT_EQ(parm->setOrderNo(static_cast<std::int32_t>(parms.size() + 1)), 0);
        EXPECT_EQ(parm->setParmDataType(p.type), 0);
        EXPECT_EQ(parm->setParmData(ZQSTRING(p.value)), 0);
        list.append(parm.get());
        parms.push_back(std::move(parm));
    }
    if (!parms.empty()) {
        EXPECT_EQ(definition.setProgParmList(&list), 0);
    }
    AggreFunc stepProgram;
    TrigFunc triggered;
    UDPInstance& instance = spec.triggered ? static_cast<UDPInstance&>(triggered) : stepProgram;
    EXPECT_EQ(instance.setName(("runs " + s.getName().toAscii()).c_str()), 0);
    DIRId owner = s.getDIRId();
    EXPECT_EQ(instance.create(&definition, owner, 1), 0);
    relate(spec.triggered ? "BV_TO_TrigFunc" : "BV_TO_AggregFunc", idOf(s), idOf(instance));
}

void CommandDatabase::alias(BusinessView& s, const ZQSTRING& name) {
    BVAlias a;
    ASSERT_EQ(a.setName(name), 0);
    ASSERT_EQ(s.createBVAlias(&a), 0);
}

std::unique_ptr<BusinessView> CommandDatabase::reload(const char* name) {
    auto read = std::make_unique<BusinessView>();
    EXPECT_EQ(read->retrieve(ZQSTRING(name)), 0) << name;
    return read;
}

ZQBusinessEdition CommandDatabase::editionOf(const char* stepName, int number) {
    ZQBusinessEdition e;
    e.setBusinessView(ZQSTRING(stepName));
    e.setEditionNumber(number);
    e.setProcessName(u"P1");
    e.setScheduleTS(TimeStamp(1709644029));
    return e;
}

void CommandDatabase::relate(const char* relation, const std::string& source, const std::string& target) {
    exec("INSERT INTO " + ServerDatabase::table("relationship") + " (relation_name, source_rztid, target_rztid) VALUES ('" +
         relation + "', '" + source + "', '" + target + "')");
}

std::string CommandDatabase::idOf(const DIRBase& object) { return object.getDIRId().getValue(); }

void CommandDatabase::startAgent(const std::string& script) {
    server->script(script);
    const auto site = localSite();
    ZQRC rc;
    agent = getAgent(*site, rc);
    ASSERT_NE(agent, nullptr) << rc.GetCode();
    collect();
    logged.clear();
}

ZQRC CommandDatabase::run(ZQabsCommand& command, int listFailed, int fetchFailed) {
    ZQDBAgent& to = *agent;
    return zqtest::within("the end of the " + command.GetTypeName().toAscii() + " command", [&] {
        return command.Execute(to, server->queue, listFailed, fetchFailed);
    });
}

std::size_t CommandDatabase::received(int code) {
    std::size_t n = 0;
    for (const auto& line : server->journal("received"))
        if (line.at("code") == std::to_string(code)) ++n;
    return n;
}

std::vector<std::string> CommandDatabase::receivedCodes() {
    std::vector<std::string> codes;
    for (const auto& line : server->journal("received")) codes.push_back(line.at("code"));
    return codes;
}

::testing::AssertionResult CommandDatabase::awaitReceived(int code, std::size_t count) {
    return zqtest::waitUntil([&] { return received(code) >= count; },
                             "the agent's receipt of request " + std::to_string(code));
}

void CommandDatabase::sendKernel(int command) {
    ZQKernelMessage m;
    ASSERT_EQ(m.SetRouting(ZQCharUnicode, 0, 0, u"127.0.0.1", server->queue.GetPort(), 0), 0);
    m.SetCommand(command);
    ASSERT_EQ(m.Send(), 0);
}

ZQRC CommandDatabase::runList(const std::vector<ZQabsCommand*>& commands, BusinessView* s, ZQBusinessEdition* e) {
    for (ZQabsCommand* c : commands)
        if (ZQRC rc = c->Build(s, e); rc != 0) return rc;
    return runBuilt(commands);
}

ZQRC CommandDatabase::runResourceList(const std::vector<ZQabsIRCommand*>& commands, InformationResource* resource) {
    for (ZQabsIRCommand* c : commands)
        if (ZQRC rc = c->Build(resource); rc != 0) return rc;
    return runBuilt({commands.begin(), commands.end()});
}

ZQRC CommandDatabase::runBuilt(const std::vector<ZQabsCommand*>& commands) {
    ZQRC first;
    int failed = 0;
    for (ZQabsCommand* c : commands) {
        const ZQRC rc = run(*c, failed);
        if (rc != 0 && c->GetFailureFlag() != 0 && failed == 0) {
            failed = 1;
            first = rc;
        }
    }
    return first;
}

std::vector<std::map<std::string, std::string>> CommandDatabase::requests(int code) {
    std::vector<std::map<std::string, std::string>> found;
    for (const auto& line : server->journal("received"))
        if (line.at("code") == std::to_string(code)) found.push_back(line);
    return found;
}

void CommandDatabase::collect() {
    for (ZQLogMessage& m : logger->drain()) logged.push_back(m);
}

std::vector<ZQLogMessage> CommandDatabase::ofKind(ServerLogKind kind) {
    collect();
    std::vector<ZQLogMessage> found;
    for (const ZQLogMessage& m : logged)
        if (m.LogMessageType == kind) found.push_back(m);
    return found;
}

std::string CommandDatabase::packedRecords() {
    collect();
    std::string records;
    for (const ZQLogMessage& m : logged) {
        const auto bytes = m.Packed();
        records.append(bytes.begin(), bytes.end());
    }
    return records;
}

std::vector<int> CommandDatabase::errorCodes() {
    std::vector<int> codes;
    for (const ZQLogMessage& m : ofKind(kLogError)) codes.push_back(m.GetRC().GetCode());
    return codes;
}

void EditionStepDatabase::SetUp() {
    CommandDatabase::SetUp();
    ASSERT_EQ(scratch.run({"CREATE TABLE " + scratch.source("ITEMS") + " (ID INTEGER, NAME VARCHAR(40))",
                           "INSERT INTO " + scratch.source("ITEMS") +
                               " (ID, NAME) SELECT i, 'item ' || i FROM (WITH RECURSIVE n(i) AS "
                               "(SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1000) SELECT i FROM n) numbers",
                           "CREATE TABLE " + scratch.target("ITEMS") + " (ID INTEGER, NAME VARCHAR(40), EDNO INTEGER)",
                           "INSERT INTO " + scratch.target("ITEMS") + " VALUES (1, 'old', 7), (2, 'kept', 6)"}),
              "");
    sourceIR = resource({.name = "SOURCE", .dbName = scratch.dataSource(), .userId = scratch.userId(),
                         .password = scratch.password()});
    targetIR = resource({.name = "TARGET", .dbName = scratch.dataSource(), .userId = scratch.userId(),
                         .password = scratch.password()});
    const std::string from = scratch.source("ITEMS"), to = scratch.target("ITEMS");
    auto input = table(*sourceIR, from, {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40}});
    auto output = table(*targetIR, to,
                        {{.name = "ID"}, {.name = "NAME", .type = "VARCHAR", .precision = 40},
                         {.name = "EDNO", .isEditionCol = 1}});
    ASSERT_EQ(output->setMaxEditions(3), 0);
    ASSERT_EQ(output->update(0), 0);
    auto stored = step("LOAD");
    reads(*stored, *input);
    writes(*stored, *output);
    map(*stored, Map::AttributeMap, 1, "", ids[from + ".ID"], ids[to + ".ID"]);
    map(*stored, Map::AttributeMap, 2, "", ids[from + ".NAME"], ids[to + ".NAME"]);
    load = reload("LOAD");
    ASSERT_EQ(load->setCommitRowCount(100), 0);
    load->setFromPartOfSelect(ZQSTRING(" FROM " + from));
    ZQRC rc;
    const ZQSTRING select = load->genAutoSelectStmt(rc);
    ASSERT_EQ(rc, 0) << rc.GetComment().toAscii();
    load->setSelectStmt(select);
    ASSERT_EQ(load->update(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    load = reload("LOAD");
    edition(7, "LOAD", 2, "P1");
    loadEdition = editionOf("LOAD", 7);
}

long long EditionStepDatabase::targetRows(const std::string& where) {
    return scratch.number("SELECT COUNT(*) FROM " + scratch.target("ITEMS") + " WHERE " + where);
}

void TargetStepDatabase::SetUp() {
    CommandDatabase::SetUp();
    targetIR = resource({.name = "TGT", .dbName = scratch.dataSource(), .subType = IR_SDBTYPE_KYLAR,
                         .userId = scratch.userId(), .password = scratch.password()});
    targetTable = table(*targetIR, "T", {{.name = "A"}, {.name = "B", .type = "CHAR", .precision = 10}});
    ASSERT_EQ(targetTable->setAutoGenCreateStmt(1), 0);
    ASSERT_EQ(targetTable->setCreatePrimaryKeyFlag(1), 0);
    ASSERT_EQ(targetTable->setCreateIndexFlag(1), 0);
    ASSERT_EQ(targetTable->setPKeyIndexName(u"IXT"), 0);
    ASSERT_EQ(targetTable->update(0), 0);
    PrimaryKey key;
    ASSERT_EQ(key.setName("K"), 0);
    ASSERT_EQ(key.setIRName(targetTable->getIRName()), 0);
    ASSERT_EQ(key.setDRSchemaName(targetTable->getSchemaName()), 0);
    ASSERT_EQ(key.setDRTableName(targetTable->getTableName()), 0);
    ASSERT_EQ(key.create(1), 0);
    relate("DR_TO_PrimaryKey_Rel", idOf(*targetTable), idOf(key));
    KeyMap first;
    ASSERT_EQ(first.setOrderNo(1), 0);
    ZQLIST<KeyMap*> maps;
    maps.append(&first);
    ZQLIST<DIRId> keyColumns;
    keyColumns.append(DIRId(ZQSTRING(ids["T.A"])));
    ASSERT_EQ(first.createKeyMaps(&key, &maps, &keyColumns, nullptr), 0);
    auto stored = step("TSTEP");
    writes(*stored, *targetTable);
    ASSERT_EQ(db.connection().commit(), 0);
    tstep = reload("TSTEP");
    edition(3, "TSTEP", 2, "P1");
    tstepEdition = editionOf("TSTEP", 3);
}

ZQRC TargetStepDatabase::onTarget(const std::vector<ZQabsCommand*>& work) {
    ZQConnectToTargetCommand connect(0, 1);
    ZQCommitWorkCommand commit(0, 1);
    ZQRollbackWorkCommand rollback(1, 1);
    ZQDisconnectFromTargetCommand disconnect(2, 0);
    std::vector<ZQabsCommand*> list{&connect};
    list.insert(list.end(), work.begin(), work.end());
    list.insert(list.end(), {&commit, &rollback, &disconnect});
    return runList(list, tstep.get(), &tstepEdition);
}

}  // namespace commandtest
