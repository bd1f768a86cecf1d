// The rules of coordrequestcheck.h.
#include "coordrequestcheck.h"

#include <cstring>

#include "LdReqDesc.h"
#include "sectiontestclasses.h"
#include "sqlomem.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluTableInfo.h"
#include "sqlusCatalogSA.h"
#include "sqlusInitSA.h"

namespace {

// The ways a receive may end: success, the codes for a damaged or refused stream, and running out
// of memory or reaching the pool's limit. Any other code breaks a rule.
bool allowed(int rc) {
    return rc == 0 || rc == SQLU_SECTION_RC_NO_NODE || rc == -3011 || rc == -2032 || rc == SQLO_NO_MEMORY ||
           rc == SQLO_POOL_LIMIT;
}

// The request received from the bytes and ended; its load request is its
// link's, made on receipt.
template <class Request>
void receive(const std::uint8_t* data, std::size_t size, SQLO_MEM_POOL pool, CoordRequestCheck* check) {
    Request request;
    int rc = request.init(pool);
    if (rc == 0) {
        rc = request.unpack(data, size);
        // The cursor is compared only after a successful unpack; it may stand at the end of the
        // bytes but not past it.
        if (rc == 0 && request.readCursor() > size) check->failure = "read past the bytes";
    }
    if (!allowed(rc)) check->failure = "receive answered " + std::to_string(rc);
    check->accepted = rc == 0 && request.loadRequest != nullptr;
    // The request is ended after a refusal too, since a partly received tree may already hold
    // memory from the pool.
    if (request.term() != 0) check->failure = "the tree did not end";
}

// The kind byte goes in front, because the check reads it back to choose the request. If the send
// fails, the seed is that byte alone.
std::vector<std::uint8_t> sent(sqluCSection* s, std::uint8_t kind) {
    sectiontest::MemoryChannel ch;
    std::vector<std::uint8_t> out{kind};
    if (s->transfer(&ch, SQLU_TRANSFER_SEND_DATA) != 0) return out;
    const auto flat = ch.flat();
    out.insert(out.end(), flat.begin(), flat.end());
    return out;
}

}  // namespace

CoordRequestCheck checkCoordRequestInput(const std::uint8_t* data, std::size_t size) {
    CoordRequestCheck check;
    if (size < 1) return check;
    // Only the lowest bit counts, so 2 picks the same request as 0.
    check.kind = data[0] & 1;
    SQLO_MEM_POOL pool = nullptr;
    // The limit of 1 << 24 bytes, 16 MiB, keeps a large length in the input from taking the
    // machine's memory; the receive then answers with a pool or memory code, which is allowed.
    if (sqlogmpol2(nullptr, 78, 1 << 24, 0, 0, 0, &pool) != 0) return check.failure = "no pool", check;
    uint64_t limit = 0, before = 0, after = 0;
    (void)sqloGetPoolInfo(pool, &limit, &before);
    if (check.kind == 0)
        receive<sqlusInitReqDesc>(data + 1, size - 1, pool, &check);
    else
        receive<sqlusCatalogReqDesc>(data + 1, size - 1, pool, &check);
    (void)sqloGetPoolInfo(pool, &limit, &after);
    // The request has been ended and destroyed inside receive by now, so any difference in use is
    // memory that its tree did not give back.
    if (after != before) check.failure = "the ended tree left " + std::to_string(after - before) + " bytes";
    (void)sqlofpol(pool);
    return check;
}

std::vector<std::vector<std::uint8_t>> coordRequestSeeds() {
    std::vector<std::vector<std::uint8_t>> seeds;
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 78, 1 << 24, 0, 0, 0, &pool) != 0) return seeds;
    {
        LdReqDesc load;
        sqluMediaSection input;
        char table[] = "SALES", schema[] = "APP";
        // reset answers 1 for success while the other calls answer 0. The chain stops at the first
        // step that fails, and the seeds then stay empty.
        if (load.reset(pool, 0) == 1 && load.createTableInfo() == 0 && load.createLoadParms() == 0 &&
            load.tableInfo->newLoadNodes() == 0 && input.init(pool) == 0 && input.initList('S', 1) == 0) {
            load.table = table;
            load.schema = schema;
            load.tableLength = 5;
            load.schemaLength = 3;
            for (int n : {0, 3, 7}) (void)load.tableInfo->loadNodes->append(n);
            std::strcpy(reinterpret_cast<char*>(input.entry(0)) + 4, "data.del");
            load.loadParms->media[0] = &input;
            sqlusInitReqDesc init;
            if (init.init(pool) == 0) {
                init.loadRequest = &load;
                init.resources = SQLUS_RESOURCE_LOADING;
                init.homeNode = 3;
                seeds.push_back(sent(&init, 0));
                // Both requests borrow the same load request from this scope, so it is unlinked
                // before term() and stays usable for the next one.
                init.loadRequest = nullptr;
                (void)init.term();
            }
            sqlusCatalogReqDesc catalog;
            if (catalog.init(pool) == 0) {
                catalog.loadRequest = &load;
                catalog.checkFlag = 1;
                catalog.homeNode = 3;
                seeds.push_back(sent(&catalog, 1));
                catalog.loadRequest = nullptr;
                (void)catalog.term();
            }
            // The media entry is a local object and the names are local arrays, so they are taken
            // out before the load request is ended.
            load.loadParms->media[0] = nullptr;
            load.table = load.schema = nullptr;
        }
        (void)input.term();
        (void)load.term();
    }
    (void)sqlofpol(pool);
    return seeds;
}
