// The partitioning sub-agent's request and reply sections.
#include "sqlusPartSAReq.h"

#include <string.h>

#include "sqluCodePageSection.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluRecordFormat.h"
#include "sqluTableInfo.h"

// Sets the delimiters that hold unless others are received; the positions after the decimal point
// stay zero.
void sqlusDelimiterSet::iResetMembers() {
    memset(chars, 0, sizeof chars);
    chars[SQLUS_DELIM_RECORD] = '\n';
    chars[SQLUS_DELIM_CR] = '\r';
    chars[SQLUS_DELIM_BLANK] = ' ';
    chars[SQLUS_DELIM_COLUMN] = ',';
    chars[SQLUS_DELIM_STRING] = '"';
    chars[SQLUS_DELIM_POINT] = '.';
}

// The section pointers are cleared here and not in iResetMembers, so a reset of the plain fields
// leaves the linked sections in place.
int sqlusPartSAReq::init(SQLO_MEM_POOL pool) {
    table = nullptr;
    parms = nullptr;
    modifiers = nullptr;
    format = nullptr;
    columns = nullptr;
    columnCount = 0;
    codePages = nullptr;
    delimiters = nullptr;
    iResetMembers();
    return sqluCSection::init(pool);
}

void sqlusPartSAReq::iResetMembers() {
    inputKind = 0;
    connections = 0;
    // The default range covers 64 ports, 6000 to 6063 inclusive.
    lowPort = 6000;
    highPort = 6063;
    extra = 0;
    memset(secret, 0, sizeof secret);
}

// Links the child sections one after another and stops at the first failure. The column array is
// bounded by SQLUS_PARTSA_MAX_COLUMNS, and its count later becomes the sub-agent's keyCount.
int sqlusPartSAReq::iInitMembers(SQLO_MEM_POOL pool) {
    sqluCSectionLink* link = nullptr;
    if (int rc = sqluAddChildLink(this, pool, &table, &link)) return rc;
    if (int rc = sqluAddChildLink(this, pool, &parms, &link)) return rc;
    if (int rc = sqluAddChildLink(this, pool, &modifiers, &link)) return rc;
    if (int rc = sqluAddChildLink(this, pool, &format, &link)) return rc;
    if (int rc = newMember<sqluArrayLink<sqlusPartCacheEntry>>(&columns, &columnCount,
                                                               uint32_t(SQLUS_PARTSA_MAX_COLUMNS),
                                                               SQLUS_RC_TOO_MANY_COLUMNS))
        return rc;
    if (int rc = sqluAddChildLink(this, pool, &codePages, &link)) return rc;
    return sqluAddChildLink(this, pool, &delimiters, &link);
}

int sqlusPartSAReq::iTermMembers() { return 0; }

// Each size must match its field's width: 2 bytes for inputKind, 4 for each of the integers. A
// field whose type changes needs its entry changed too.
int sqlusPartSAReq::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 2, &inputKind)) return rc;
    if (int rc = addEntry(list, 4, &connections)) return rc;
    if (int rc = addEntry(list, 4, &lowPort)) return rc;
    if (int rc = addEntry(list, 4, &highPort)) return rc;
    if (int rc = addEntry(list, 4, &extra)) return rc;
    return addEntry(list, sizeof secret, secret);
}

// Both sections are embedded members, so they are linked as fixed ones instead of being allocated.
int sqlusPartSARep::iInitMembers(SQLO_MEM_POOL) {
    if (int rc = newMember<sqluFixedLink>(static_cast<sqluCSection*>(&stats))) return rc;
    return newMember<sqluFixedLink>(static_cast<sqluCSection*>(&buckets));
}

int sqlusPartSARep::iTermMembers() {
    int rc = stats.term();
    // buckets.term() runs even when the statistics failed to end; its code is returned only if
    // theirs was 0.
    if (int b = buckets.term(); rc == 0) rc = b;
    return rc;
}
