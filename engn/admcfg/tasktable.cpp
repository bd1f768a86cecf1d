// The task table: for each task value, the configuration library's codes
// that it runs, how it reads its request text and the reply it builds.
// Most tasks follow one of a few shapes (a list read, an object read from
// the request, a protocol's settings, a change of an entry, a list of
// connection tests); the others have a function of their own.
#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "admcfg.h"
#include "cfgica.h"
#include "servertask.h"

namespace admcfg {

namespace {

struct Task;
using Runner = int (*)(TaskContext&, const Task&);

// One row. `code` is the code run for the task (0: the task value itself),
// `before` a code run first without an argument (0: none), `replyTask` the
// list task whose text form answers, `reply` whether an object read from
// the request is answered with its text after the call.
struct Task {
    Runner run = nullptr;
    int32_t code = 0;
    int32_t before = 0;
    int32_t replyTask = 0;
    bool reply = false;
    int32_t task = 0;  // set by the table
};

int codeOf(const Task& row) { return row.code ? row.code : row.task; }

// Releases a list of a list task's class when it goes.
struct ListSlot {
    int32_t task;
    cfgListHeader* list = nullptr;
    ~ListSlot() { cfgReleaseObjectList(task, list); }
};

int runBefore(TaskContext& context, const Task& row) { return row.before ? context.call(row.before, nullptr) : 0; }

// No argument: resets and reads of the session's own.
int noArgument(TaskContext& context, const Task& row) {
    if (int rc = runBefore(context, row)) return rc;
    return context.call(codeOf(row), nullptr);
}

// A list handed out by the code, answered in the text form of `replyTask`.
int listRead(TaskContext& context, const Task& row) {
    if (int rc = runBefore(context, row)) return rc;
    ListSlot slot{row.replyTask};
    if (int rc = context.call(codeOf(row), &slot.list)) return rc;
    return context.appendList(row.replyTask, &slot.list) ? 0 : ADMCFG_RC_BAD_REQUEST;
}

// An object read from the whole request, passed to the code.
template <class T>
int objectTask(TaskContext& context, const Task& row) {
    auto object = std::make_unique<T>();
    if (!object || !object->toObject(context.request())) return ADMCFG_RC_BAD_REQUEST;
    if (int rc = runBefore(context, row)) return rc;
    if (int rc = context.call(codeOf(row), object.get())) return rc;
    if (row.reply && !context.appendText(*object)) return ADMCFG_RC_BAD_REQUEST;
    return 0;
}

// A new empty object filled by the code and answered in its text form.
template <class T>
int freshObject(TaskContext& context, const Task& row) {
    auto object = std::make_unique<T>();
    if (!object) return ADMCFG_RC_NO_MEMORY;
    if (int rc = context.call(codeOf(row), object.get())) return rc;
    return context.appendText(*object) ? 0 : ADMCFG_RC_BAD_REQUEST;
}

// A change record: the old entry's text, then the new entry's.
template <class T, class Record>
int changeTask(TaskContext& context, const Task& row) {
    auto old = std::make_unique<T>();
    auto record = std::make_unique<Record>();
    if (!old || !record) return ADMCFG_RC_NO_MEMORY;
    const char* rest = old->toObject(context.request());
    if (!rest || !record->replacement.toObject(rest)) return ADMCFG_RC_BAD_REQUEST;
    record->current = old.get();
    if (int rc = runBefore(context, row)) return rc;
    return context.call(codeOf(row), record.get());
}

// A list of connection tests: tested, then answered whatever the result.
int testList(TaskContext& context, const Task& row) {
    const char* rest = nullptr;
    ListSlot slot{row.task, cfgToObjectList(row.task, context.request(), &rest)};
    if (!slot.list && *context.request()) return ADMCFG_RC_BAD_REQUEST;
    const int rc = context.call(codeOf(row), &slot.list);
    if (!context.appendList(row.task, &slot.list) && rc == 0) return ADMCFG_RC_BAD_REQUEST;
    return rc;
}

// The services-file entry is added, or is there already (2006): success.
int addServicesEntry(TaskContext& context, const Task& row) {
    const int rc = objectTask<cfgbTCPIP>(context, row);
    return rc == CFG_RC_SERVICE_EXISTS ? 0 : rc;
}

// A name of `width` bytes from the first field: a longer one is refused,
// for a cut name could name another entry.
template <size_t Width>
bool firstField(TaskContext& context, char (&name)[Width]) {
    const std::string field = context.field();
    if (field.size() >= Width) return false;
    std::memcpy(name, field.c_str(), field.size() + 1);
    return true;
}

int uncatalogDatabase(TaskContext& context, const Task&) {
    char alias[9] = {};
    if (!firstField(context, alias)) return ADMCFG_RC_BAD_REQUEST;
    return context.call(10, alias);
}

int deleteRegistryVariable(TaskContext& context, const Task& row) {
    char name[260] = {};
    if (!firstField(context, name)) return ADMCFG_RC_BAD_REQUEST;
    return context.call(row.task, name);
}

int currentInstance(TaskContext& context, const Task&) {
    if (int rc = context.call(78, nullptr)) return rc;
    cfgSysInst instance;
    if (int rc = context.call(32, &instance)) return rc;
    return context.appendText(instance) ? 0 : ADMCFG_RC_BAD_REQUEST;
}

int localDatabaseDirectory(TaskContext& context, const Task&) {
    cfgLocalDbDirRecord record{};
    const std::string path = context.request();
    if (path.size() >= sizeof record.path) return ADMCFG_RC_BAD_REQUEST;
    std::memcpy(record.path, path.c_str(), path.size());
    const int rc = context.call(50, &record);
    ListSlot slot{50, record.list};
    if (rc != 0) return rc;
    return context.appendList(50, &record) ? 0 : ADMCFG_RC_BAD_REQUEST;
}

// Copies a registry variable's name and value into the request record.
bool putVariable(const cfgReg& variable, cfgRegVarRequest& request, int32_t level) {
    if (std::strlen(variable.name) >= sizeof request.name || std::strlen(variable.value) >= sizeof request.value)
        return false;
    std::strcpy(request.name, variable.name);
    std::strcpy(request.value, variable.value);
    request.scope = level;
    return true;
}

int setRegistryVariable(TaskContext& context, const Task&) {
    const int32_t level = context.number();
    cfgReg variable;
    if (!variable.toObject(context.rest())) return ADMCFG_RC_BAD_REQUEST;
    cfgRegVarRequest request{};
    if (!putVariable(variable, request, level)) return ADMCFG_RC_BAD_REQUEST;
    return context.call(69, &request);
}

int changeRegistryVariable(TaskContext& context, const Task&) {
    cfgReg old, replacement;
    const char* rest = old.toObject(context.request());
    rest = rest ? replacement.toObject(rest) : nullptr;
    if (!rest) return ADMCFG_RC_BAD_REQUEST;
    context.moveTo(rest);
    cfgRegVarRename request{};
    request.oldName = old.name;
    if (!putVariable(replacement, request.variable, context.number())) return ADMCFG_RC_BAD_REQUEST;
    return context.call(70, &request);
}

// 108 names the data source by its text form, 109 by its name alone.
int cliSettings(TaskContext& context, const Task& row) {
    if (int rc = runBefore(context, row)) return rc;
    cfgGetCliReq request{};
    if (row.task == 108 ? !request.dsn.toObject(context.request()) : request.dsn.setName(context.request()) != 0)
        return ADMCFG_RC_BAD_REQUEST;
    const int rc = context.call(row.task, &request);
    std::unique_ptr<cfgCliDsn> found(request.result);
    if (rc != 0) return rc;
    if (found && !context.appendText(*found)) return ADMCFG_RC_BAD_REQUEST;
    return 0;
}

int odbcSource(TaskContext& context, const Task& row) {
    cfgGetODBC request{};
    if (!request.name.toObject(context.request())) return ADMCFG_RC_BAD_REQUEST;
    const int rc = context.call(row.task, &request);
    std::unique_ptr<cfgODBC> found(request.entry);
    if (rc != 0) return rc;
    if (found && !context.appendText(*found)) return ADMCFG_RC_BAD_REQUEST;
    return 0;
}

int protocolFlags(TaskContext& context, const Task&) {
    uint8_t flags[5] = {};
    if (int rc = context.call(134, flags)) return rc;
    for (uint8_t flag : flags) context.reply() += flag ? '1' : '0';
    return 0;
}

template <class Request>
int parameterInfo(TaskContext& context, const Task& row) {
    if (int rc = runBefore(context, row)) return rc;
    auto request = std::make_unique<Request>();
    if (!request || !request->parameter.toObject(context.request())) return ADMCFG_RC_BAD_REQUEST;
    if (int rc = context.call(row.task, request.get())) return rc;
    return context.appendText(request->info) ? 0 : ADMCFG_RC_BAD_REQUEST;
}

// The database fields: the partition number first for the connected
// tasks, then the alias, the user and the password.
void readConnection(TaskContext& context, cfgDBConnectInfo& connection, bool numbered) {
    if (numbered) connection.nodeNumber = static_cast<int16_t>(context.number());
    connection.setDbName(context.field().c_str());
    connection.setUserID(context.field().c_str());
    std::string password = context.field();
    connection.setUserPW(password.c_str());
    explicit_bzero(password.data(), password.size());
}

// The database reads: `row.before` rereads the session's configuration
// with the record, then the code hands the list out.
int databaseRead(TaskContext& context, const Task& row) {
    cfgDbcListRequest request;
    readConnection(context, request.connection, row.before == 232);
    if (int rc = context.call(row.before, &request)) return rc;
    ListSlot slot{row.replyTask};
    const int rc = context.call(codeOf(row), &request);
    slot.list = request.result;
    if (rc != 0) return rc;
    return context.appendList(row.replyTask, &request) ? 0 : ADMCFG_RC_BAD_REQUEST;
}

int databaseParameter(TaskContext& context, const Task& row) {
    cfgDbcListRequest read;
    readConnection(context, read.connection, row.before == 232);
    cfgDbcParmChange change;
    if (!change.parameter.toObject(context.rest())) return ADMCFG_RC_BAD_REQUEST;
    change.connection = read.connection;
    if (int rc = context.call(row.before, &read)) return rc;
    return context.call(row.task, &change);
}

int profileName(TaskContext& context, const Task&) { return runProfileName(context); }
int exportProfile(TaskContext& context, const Task& row) { return runExport(row.task, context); }
int importFile(TaskContext& context, const Task&) { return runImportFile(context); }
int importNamed(TaskContext& context, const Task&) { return runImportNamed(context); }
int serverImport(TaskContext& context, const Task&) { return runServerImport(context); }

constexpr int kTasks = 233;

constexpr void put(std::array<Task, kTasks>& table, std::initializer_list<int> tasks, Task row) {
    for (int task : tasks) {
        row.task = task;
        table[task] = row;
    }
}

// Directories, registry, CLI settings and ODBC data sources.
constexpr void entries(std::array<Task, kTasks>& t) {
    put(t, {4}, {.run = profileName});
    put(t, {8}, {.run = objectTask<cfgDB>});
    put(t, {9, 141, 80, 142}, {.run = objectTask<cfgNode>});
    put(t, {10}, {.run = uncatalogDatabase});
    put(t, {11, 33}, {.run = objectTask<cfgNodeName>});
    put(t, {32}, {.run = currentInstance});
    put(t, {41}, {.run = listRead, .replyTask = 41});
    put(t, {45}, {.run = changeTask<cfgDCS, cfgChgDCS>});
    put(t, {47, 150}, {.run = exportProfile});
    put(t, {48}, {.run = importFile});
    put(t, {50}, {.run = localDatabaseDirectory});
    put(t, {55, 94}, {.run = testList, .code = 94});
    put(t, {56}, {.run = importNamed});
    put(t, {63, 81}, {.run = changeTask<cfgNode, cfgChgNode>});
    put(t, {69}, {.run = setRegistryVariable});
    put(t, {70}, {.run = changeRegistryVariable});
    put(t, {72}, {.run = changeTask<cfgDB, cfgChgDB>, .before = 73});
    put(t, {73}, {.run = listRead, .code = 2, .replyTask = 2});
    put(t, {74}, {.run = listRead, .code = 62, .replyTask = 62});
    put(t, {78}, {.run = listRead, .code = 3, .replyTask = 3});
    put(t, {82}, {.run = listRead, .code = 25, .replyTask = 25});
    put(t, {83, 84, 85, 87, 92, 97, 98, 117, 118, 144, 145, 211}, {.run = noArgument});
    put(t, {86}, {.run = listRead, .code = 90, .replyTask = 90});
    put(t, {88, 149}, {.run = objectTask<cfgDCS>});
    put(t, {89}, {.run = objectTask<cfgDcsName>});
    put(t, {91}, {.run = listRead, .code = 14, .replyTask = 14});
    put(t, {93}, {.run = objectTask<cfgDBMCFG>});
    put(t, {95}, {.run = listRead, .code = 217, .replyTask = 217});
    put(t, {96}, {.run = listRead, .code = 218, .replyTask = 218});
    put(t, {101, 102}, {.run = objectTask<cfgCliDsn>});
    put(t, {103, 104, 121, 122}, {.run = objectTask<cfgDsnName>});
    put(t, {105, 106}, {.run = changeTask<cfgCliDsn, cfgChgCli>});
    put(t, {108}, {.run = cliSettings, .before = 95});
    put(t, {109}, {.run = cliSettings, .before = 96});
    // Code 75, which would run first, has no operation: it is left out.
    put(t, {111}, {.run = listRead, .replyTask = 111});
    put(t, {113}, {.run = listRead, .code = 115, .replyTask = 115});
    put(t, {114}, {.run = listRead, .code = 116, .replyTask = 116});
    put(t, {119, 120}, {.run = objectTask<cfgODBC>});
    put(t, {123, 124}, {.run = odbcSource});
    put(t, {125, 126}, {.run = changeTask<cfgODBC, cfgChgODBC>});
    put(t, {127, 128, 129}, {.run = deleteRegistryVariable});
    put(t, {130, 131, 132, 133}, {.run = testList});
    put(t, {143}, {.run = serverImport});
    put(t, {197}, {.run = listRead, .code = 67, .replyTask = 67});
    put(t, {198}, {.run = listRead, .code = 68, .replyTask = 68});
}

// Protocols and configuration parameters.
constexpr void settings(std::array<Task, kTasks>& t) {
    put(t, {38}, {.run = objectTask<cfgbAPPC>, .reply = true});
    put(t, {39, 215}, {.run = objectTask<cfgbAPPC>});
    put(t, {134}, {.run = protocolFlags});
    put(t, {136, 140}, {.run = objectTask<cfgbTCPIP>, .reply = true});
    put(t, {137}, {.run = freshObject<cfgbTCPIP>, .code = 135});
    put(t, {138}, {.run = addServicesEntry});
    put(t, {139, 212}, {.run = objectTask<cfgbTCPIP>});
    put(t, {151}, {.run = parameterInfo<cfgDbmInfoRequest>, .before = 91});
    put(t, {152, 153}, {.run = listRead, .before = 91});
    put(t, {158}, {.run = freshObject<cfgbNETBIOS>, .code = 157});
    put(t, {160}, {.run = freshObject<cfgbIPXSPX>, .code = 159});
    put(t, {162}, {.run = freshObject<cfgbNPIPE>, .code = 161});
    put(t, {164}, {.run = freshObject<cfgbAPPC>, .code = 163});
    put(t, {165}, {.run = objectTask<cfgbNETBIOS>, .reply = true});
    put(t, {166, 213}, {.run = objectTask<cfgbNETBIOS>});
    put(t, {181}, {.run = freshObject<cfgbTCPIP>});
    put(t, {182}, {.run = freshObject<cfgbNETBIOS>});
    put(t, {183}, {.run = freshObject<cfgbIPXSPX>});
    put(t, {184}, {.run = freshObject<cfgbAPPC>});
    put(t, {214}, {.run = objectTask<cfgbIPXSPX>});
    put(t, {203, 205}, {.run = databaseRead, .before = 209});
    put(t, {209}, {.run = databaseRead, .code = 206, .before = 209, .replyTask = 209});
    put(t, {226, 230}, {.run = databaseRead, .before = 232, .replyTask = 206});
    put(t, {232}, {.run = databaseRead, .code = 227, .before = 232, .replyTask = 206});
    put(t, {204}, {.run = databaseParameter, .before = 209});
    put(t, {228}, {.run = databaseParameter, .before = 232});
    // Code 209, which would run first without a database, is left out.
    put(t, {207}, {.run = parameterInfo<cfgDbcInfoRequest>});
}

constexpr std::array<Task, kTasks> makeTable() {
    std::array<Task, kTasks> table{};
    entries(table);
    settings(table);
    for (int task : {152, 153}) table[task].replyTask = task;
    for (int task : {203, 205}) table[task].replyTask = task;
    return table;
}

constexpr std::array<Task, kTasks> kTable = makeTable();

}  // namespace

int runTask(int32_t task, TaskContext& context) {
    if (task < 4 || task >= kTasks || !kTable[task].run) return ADMCFG_RC_INVALID_TASK;
    return kTable[task].run(context, kTable[task]);
}

}  // namespace admcfg
