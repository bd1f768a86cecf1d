// generateSyscatTableSpaceDdl: the CREATE TABLESPACE of a table space of
// the product's own servers, from its catalog row, its buffer pool's name
// (SYSCAT.BUFFERPOOLS by id, module PROMOTS section 5) and its containers
// (the container query on the current connection, released on every
// path). A table space the server made by itself is skipped (-1).
#include <memory>

#include "catalogquery.h"
#include "ddltrace.h"
#include "kvtnumbers.h"
#include "objectddl.h"
#include "promots.sqm.h"
#include "sqlb.h"
#include "sqle.h"

namespace satpromote::ddl {

namespace {

constexpr ModuleRecords kModule{kvtsql_PROMOTS::kModuleRecord, kvtsql_PROMOTS::kRuntimeRecord};

// The buffer pool's name by its id: 0, or the failing step's result with its code.
int readBufferPoolName(int32_t id, std::string& name, StepCode& code, sqlca& out) {
    sqlca ca = cleanSqlca();
    CatalogQuery q(kModule, 5, ca);
    WholeNumber poolId;
    poolId.value = id;
    const sqla_host_var in[] = {{&poolId.value, nullptr, SQLA_TYPE_INTEGER, sizeof poolId.value}};
    VaryingText<31> pool;
    const sqla_host_var fetched[] = {pool.var()};
    bool row = false;
    int rc = kOk;
    if ((rc = q.prepare("SELECT BPNAME FROM SYSCAT.BUFFERPOOLS WHERE BUFFERPOOLID = ?"))) code.set("PTS034");
    else if ((rc = q.open(in))) code.set("PTS019");
    else if ((rc = q.fetch(fetched, row)) || !row) rc = (code.set("PTS020"), rc ? rc : kNothing);
    else if (pool.wasCut()) rc = (code.set("PTS020"), kBadInput);
    else if ((rc = q.close())) code.set("PTS021");
    if (rc != kOk) out = ca;
    name = pool.view();
    return rc;
}

// The containers of a table space, copied out of the query's block, which
// is released here.
int readContainers(int32_t tableSpaceId, std::vector<Container>& containers, StepCode& code, sqlca& ca) {
    uint32_t count = 0;
    void* block = nullptr;
    const int rc = sqlbtcq(&ca, static_cast<uint32_t>(tableSpaceId), &count, &block);
    if (rc != 0) {
        if (block) sqlefmem_api(&ca, block);
        code.set("PTS023");
        return rc;
    }
    const auto* bytes = static_cast<const unsigned char*>(block);
    for (uint32_t i = 0; block && i < count; ++i) {
        const unsigned char* r = bytes + static_cast<size_t>(i) * SQLB_CONTAINER_RECORD_SIZE;
        auto field = [r](size_t offset) {
            int32_t v = 0;
            memcpy(&v, r + offset, sizeof v);
            return v;
        };
        const char* name = reinterpret_cast<const char*>(r + 16);
        containers.push_back({std::string(name, strnlen(name, 256)), field(276), field(280)});
    }
    if (block) {
        sqlca scratch = cleanSqlca();
        sqlefmem_api(&scratch, block);
    }
    return kOk;
}

}  // namespace

std::string syscatCreateTableSpace(const TableSpaceInfo& info, std::string_view bufferPool,
                                   const std::vector<Container>& containers) {
    std::string clause;
    const bool system = info.tableSpaceType == 'S';
    for (size_t i = 0; i < containers.size(); ++i) {
        const Container& c = containers[i];
        if (system) {
            clause += (i == 0 ? "SYSTEM USING(" : ",") + quotedLiteral(c.name);
            continue;
        }
        clause += i == 0 ? "DATABASE USING(" : ",";
        clause += c.type == 2 ? "FILE " : c.type == 1 ? "DEVICE " : "";
        clause += quotedLiteral(c.name) + " " + std::to_string(c.totalPages);
    }
    clause += ")";
    std::string s = "CREATE";
    if (info.dataType == 'L') s += " LONG";
    else if (info.dataType == 'T') s += " TEMPORARY";
    s += " TABLESPACE " + delimitedName(info.name) + " IN NODEGROUP " + delimitedName(info.nodeGroup) +
         " MANAGED BY " + clause + " EXTENTSIZE " + std::to_string(info.extentSize) + " PREFETCHSIZE " +
         std::to_string(info.prefetchSize) + " BUFFERPOOL " + delimitedName(bufferPool) + " OVERHEAD " +
         info.overhead + " TRANSFERRATE " + info.transferRate + ";";
    return s;
}

int generateSyscatTableSpaceDdl(const char* /*creator*/, const char* /*table*/, const char* tableSpace,
                                PromoteScript& script, StepCode& code, sqlca& ca) {
    PromoteTrace trace(kFnGenerateSyscatTableSpaceDdl);
    auto info = std::make_unique<TableSpaceInfo>();
    *info = {};
    if (int rc = readTableSpaceInfo("SQL", tableSpace, nullptr, *info, code, ca); rc) return trace.result(rc);
    if (info->implicit == 'Y') return trace.result(kWarning);
    std::string pool;
    if (int rc = readBufferPoolName(info->bufferPoolId, pool, code, ca); rc) {
        trace.data(1, code.view());
        return trace.result(rc);
    }
    std::vector<Container> containers;
    if (int rc = readContainers(info->tableSpaceId, containers, code, ca); rc) {
        trace.data(1, code.view());
        return trace.result(rc);
    }
    const int rc = writeScriptLine(syscatCreateTableSpace(*info, pool, containers).c_str(), script);
    if (rc != kOk) code.set("PTS045");
    trace.data(1, code.view());
    return trace.result(rc);
}

}  // namespace satpromote::ddl
