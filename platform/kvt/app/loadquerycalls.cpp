// LOAD QUERY of a page-store table on the thread's current CLI connection:
// the node's load query route-in asked in a series of UTILITY frames on one
// connection, since the node keeps the query's place in the load's message
// file on the connection's agent: the first call opens the file and brings
// the phase lines and the first messages, each later call the next ones,
// and the call that brings none brings the counters and ends the series.
// Every count and slot of an answer is bounded here before it reaches the
// caller.
#include <algorithm>
#include <cstring>
#include <string>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqlu.h"
#include "utilitychannel.h"
#include "utilityrequests.h"
#include "utilityrouting.h"
#include "utilitytables.h"
#include "utilitytrace.h"

namespace kvt::app {

namespace {

// The request's triplets (the route-in's parameters).
constexpr uint16_t kTriplets = 41, kName = 3, kFlags = 4, kWanted = 5, kFirstSlot = 6, kSlots = 20, kKind = 26,
                   kMode = 27, kFirstCounter = 28, kCounters = 13;
constexpr uint16_t kOpenMessageFile = 0x01;
constexpr size_t kNameWidth = 1024;
// A load's message file is finite; a node that never stops sending is not
// followed for ever.
constexpr int kMostCalls = 1 << 20;

Outcome checkArguments(const char* name, int32_t kind, int32_t mode, sqluloadqry_out* out) {
    if (!name || !*name || strnlen(name, kNameWidth) == kNameWidth) return badParameter("name");
    if (kind == SQLU_LOADQUERY_TABLE) {
        TableName table;
        if (Outcome bad = parseTable(name, table); bad.failed()) return bad;
    } else if (kind == SQLU_LOADQUERY_PATH) {
        // A path is the node's, named as the node finds it.
        if (name[0] != '/') return badParameter("name");
    } else {
        return badParameter("kind");
    }
    if (mode != SQLU_LOADQUERY_ALL_MESSAGES && mode != SQLU_LOADQUERY_NO_MESSAGES && mode != SQLU_LOADQUERY_NEW_MESSAGES)
        return badParameter("messageMode");
    if (out && out->sizeOfStruct != sizeof *out) return badParameter("sizeOfStruct");
    return Outcome();
}

void prepare(RequestBlock& request, const char* name, int32_t kind, int32_t mode, uint16_t flags, bool first) {
    request.text(kName, name, kNameWidth);
    request.value16(kFlags, uint16_t(first ? flags | kOpenMessageFile : flags));
    const uint16_t wanted = kSlots;
    request.inout(kWanted, &wanted, sizeof wanted);
    for (uint16_t i = 0; i < kSlots; ++i) request.output(uint16_t(kFirstSlot + i), sizeof(sqlca), SQLE_KVTRA_SQLCA);
    request.value32(kKind, uint32_t(kind));
    request.value32(kMode, uint32_t(mode));
    for (uint16_t i = 0; i < kCounters; ++i) request.output(uint16_t(kFirstCounter + i), sizeof(uint32_t));
}

// The slots the node says it filled, never more than the request has.
uint16_t filledSlots(const RequestBlock& request) {
    uint16_t filled = 0;
    if (request.lengthOf(kWanted) >= sizeof filled) std::memcpy(&filled, request.outputOf(kWanted), sizeof filled);
    return std::min(filled, kSlots);
}

void deliverMessages(const RequestBlock& request, uint16_t filled, SQLU_LOADQUERY_MESSAGE message, void* context) {
    for (uint16_t i = 0; message && i < filled; ++i) {
        const uint16_t at = uint16_t(kFirstSlot + i);
        if (request.lengthOf(at) < sizeof(sqlca)) continue;
        sqlca sent{}, clean{};
        std::memcpy(&sent, request.outputOf(at), sizeof sent);
        copySqlcaOut(sent, &clean);
        message(context, &clean);
    }
}

void readCounters(const RequestBlock& request, sqluloadqry_out* out) {
    if (!out) return;
    uint32_t* fields[kCounters] = {&out->rowsRead,     &out->rowsSkipped,  &out->rowsCommitted, &out->rowsLoaded,
                                   &out->rowsRejected, &out->rowsDeleted,  &out->currentIndex,  &out->totalIndexes,
                                   &out->rowsPartitioned, &out->restarted, &out->phase,         &out->warnings,
                                   &out->tableState};
    for (uint16_t i = 0; i < kCounters; ++i) {
        const uint16_t at = uint16_t(kFirstCounter + i);
        uint32_t value = 0;
        if (request.lengthOf(at) >= sizeof value) std::memcpy(&value, request.outputOf(at), sizeof value);
        *fields[i] = value;
    }
}

Outcome query(const char* name, int32_t kind, int32_t mode, SQLU_LOADQUERY_MESSAGE message, void* context,
              sqluloadqry_out* out) {
    if (Outcome bad = checkArguments(name, kind, mode, out); bad.failed()) return bad;
    SQLHDBC dbc = nullptr;
    std::optional<UtilityTarget> target;
    if (Outcome found = connectionTarget(dbc, target); found.failed()) return found;
    if (target->store() != StoreKind::Page) return storeRefusal("sqluqload_api", target->store());
    UtilityConnection connection;
    if (Outcome opened = connection.open(target->current, target->alias, nullptr, nullptr); opened.failed())
        return opened;
    return loadQuerySeries(connection, {name, kind, mode, 0}, message, context, out);
}

}  // namespace

Outcome loadQuerySeries(UtilityConnection& connection, const LoadQuery& asked, SQLU_LOADQUERY_MESSAGE message,
                        void* context, sqluloadqry_out* out) {
    Outcome last;
    for (int call = 0; call < kMostCalls; ++call) {
        RequestBlock request(SQLE_REQUEST_LOAD_QUERY, kTriplets);
        prepare(request, asked.name, asked.kind, asked.mode, asked.flags, call == 0);
        last = connection.run(request);
        if (last.code < 0) return last;
        const uint16_t filled = filledSlots(request);
        deliverMessages(request, filled, message, context);
        if (filled == 0) {
            readCounters(request, out);
            return last;
        }
    }
    return Outcome(SQLE_RC_COMM_ERROR, {asked.name});
}

}  // namespace kvt::app

using namespace kvt::app;

extern "C" KVT_EXPORT int sqluqload_api(const char* name, int32_t kind, int32_t messageMode,
                                        SQLU_LOADQUERY_MESSAGE message, void* context, struct sqluloadqry_out* output,
                                        struct sqlca* ca) {
    UtilityTrace trace(kTraceLoadQuery, name, nullptr);
    if (output && output->sizeOfStruct == sizeof *output)
        std::memset(reinterpret_cast<unsigned char*>(output) + 4, 0, sizeof *output - 4);
    return trace.result(report(ca, [&] { return query(name, kind, messageMode, message, context, output); }), ca);
}
