// The load sub-agent's request and reply sections and its node's record in
// the loading list.
#include <string.h>

#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqlusLoadSA.h"

namespace {

// The descriptor link: the receiver creates the descriptor; one that
// cannot be set up is the load sub-agent's own code.
class sqlusLdReqDescLink final : public sqluCSectionLink {
public:
    sqlusLdReqDescLink(SQLO_MEM_POOL pool, LdReqDesc** slot) : sqluCSectionLink(pool, SQLU_LINK_MAY_CREATE), m_slot(slot) {}
    sqluCSection* child() override { return *m_slot; }
    int createChild() override { return sqluCreateChild(m_pool, m_slot) == 0 ? 0 : SQLUS_RC_LDREQ_SETUP; }

private:
    LdReqDesc** m_slot;
};

int32_t word(const uint8_t* at) {
    int32_t value = 0;
    memcpy(&value, at, sizeof value);
    return value;
}

}  // namespace

int sqlusLoadSAReq::init(SQLO_MEM_POOL pool) {
    senders = 0;
    memset(secret, 0, sizeof secret);
    memset(lobFileBase, 0, sizeof lobFileBase);
    lobFileNode = 0;
    descriptor = nullptr;
    return sqluCSection::init(pool);
}

void sqlusLoadSAReq::iResetMembers() {
    senders = 0;
    memset(secret, 0, sizeof secret);
    memset(lobFileBase, 0, sizeof lobFileBase);
    lobFileNode = 0;
}

int sqlusLoadSAReq::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &senders)) return rc;
    if (int rc = addEntry(list, sizeof secret, secret)) return rc;
    if (int rc = addEntry(list, sizeof lobFileBase, lobFileBase)) return rc;
    return addEntry(list, 4, &lobFileNode);
}

int sqlusLoadSAReq::iInitMembers(SQLO_MEM_POOL) { return newMember<sqlusLdReqDescLink>(&descriptor); }

int sqlusLoadSARep::iInitMembers(SQLO_MEM_POOL) {
    return newMember<sqluFixedLink>(static_cast<sqluCSection*>(&stats));
}

sqlusLoadSAPartition sqlusLoadSAReadPartition(const LdReqDesc* descriptor, int32_t node) {
    sqlusLoadSAPartition out;
    const sqluNodeArray* list = descriptor && descriptor->tableInfo ? descriptor->tableInfo->loadNodes : nullptr;
    const sqluNodeDetail* d = list && list->hasDetails() ? list->detail(node) : nullptr;
    if (!d) return out;
    // The entry's fields as the init reply and the catalog step fill them:
    // the status character; the acquisition's flag and value are the
    // partition load's input words; the catalog's value is the restart
    // count; the load state carries the restart values.
    out.status = d->status ? d->status : ' ';
    out.input[0] = d->initState;
    out.input[1] = d->initValue;
    out.restartCount = d->catalogValue;
    for (int i = 0; i < 3; ++i) out.restart[i] = word(d->loadState + 4 * i);
    out.restart[3] = d->loadState[12];
    return out;
}
