// The coordinator's requests of the partitioning kinds, filled from the load.
#include "sqlusGroupRequests.h"

#include <string.h>

#include <new>

#include "LdReqDesc.h"
#include "sqluCodePageSection.h"
#include "sqluDataControlInfo.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluNodeArray.h"
#include "sqluRecordFormat.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlusBufferFormat.h"
#include "sqlusCoordGroups.h"
#include "sqlusFlagsWord.h"
#include "sqlusCoordUserExit.h"
#include "sqlusGroupKinds.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusMiniBMSA.h"
#include "sqlusPartCache.h"
#include "sqlusPartCacheArray.h"
#include "sqlusPartInfo.h"
#include "sqlusPartitioningSA.h"
#include "sqlusSARouter.h"
#include "sqlusPrePartSA.h"

// Fills the requests of the three partitioning kinds from the coordinator's load request and
// catalog information. Each maker starts with sharesOf, which makes these shares on the first
// request: it applies the load's map file, copies the partitioning columns and sets up the record
// format and delimiters. The mini buffer-manipulator maker adds the output file list and output
// parameters. The requests take pointers to the shares, not copies, so the shares must stay until
// the requests are done with; sqlusFreeRequestShares then gives everything back and wipes the
// secret.
struct sqlusRequestShares {
    sqlusPartCacheEntry* columns = nullptr;  // contiguous, key columns first
    uint32_t columnCount = 0;
    sqluRecordFormat* format = nullptr;
    sqlusDelimiterSet* delimiters = nullptr;
    sqluMediaSection* outputFiles = nullptr;
    sqlusPartOutputParms* output = nullptr;
};

namespace {

const char* const kModule = "sqlusMPPCoordinator";

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// Gives 0 when there is no load request or no load parameters, so callers can compare the result
// without checking for null.
char fileTypeOf(const LdReqDesc* d) { return d && d->loadParms ? d->loadParms->fileType : 0; }

// The partition cache's input kind and the partitioning sub-agent's input
// flags of the load's file type.
uint32_t cacheFlagsOf(char fileType) {
    if (fileType == '1') return SQLUS_PCACHE_DELIMITED;
    if (fileType == '4') return SQLUS_PCACHE_POSITIONAL;
    if (fileType == '5' || fileType == '6') return SQLUS_PCACHE_CURSOR;
    return 0;
}
// A type other than '1', '5' and '6' counts as positional here, even the 0 of a load without
// parameters, whereas cacheFlagsOf gives 0 for a type it does not list.
uint16_t inputKindOf(char fileType) {
    if (fileType == '1') return SQLUS_INPUT_DELIMITED;
    if (fileType == '5' || fileType == '6') return SQLUS_INPUT_CURSOR;
    return SQLUS_INPUT_POSITIONAL;
}

// The field-wise copy of a cache entry (sections are not copyable).
int copyEntry(const sqlusPartCacheEntry& from, sqlusPartCacheEntry* to) {
    to->sqlType = from.sqlType;
    to->columnNumber = from.columnNumber;
    to->typeClass = from.typeClass;
    to->binary = from.binary;
    to->flags = from.flags;
    to->length = from.length;
    to->fieldWidth = from.fieldWidth;
    to->scale = from.scale;
    to->position = from.position;
    to->nullIndicatorPosition = from.nullIndicatorPosition;
    to->workingFlags = from.workingFlags;
    to->defaultLength = 0;
    if (!from.defaultBytes || from.defaultLength <= 0) return 0;
    // The default value is copied by its bytes and not by its pointer, because buildColumns gives
    // the source array back right after the copying.
    if (int rc = to->allocDefault(from.defaultLength)) return rc;
    memcpy(to->defaultBytes, from.defaultBytes, size_t(from.defaultLength));
    to->defaultLength = from.defaultLength;
    return 0;
}

// Ends just the first columnCount entries, the ones that were constructed, before the block they
// lie in is freed. Clearing the pointer and the count makes a second call do nothing, so both a
// failed buildColumns and the final release can use it.
void freeColumns(sqlusRequestShares* s) {
    for (uint32_t i = 0; s->columns && i < s->columnCount; ++i) (void)s->columns[i].term();
    if (s->columns) (void)sqlofmblkEx(s->columns);
    s->columns = nullptr;
    s->columnCount = 0;
}

// The partitioning columns as one array the request's array link sends.
int buildColumns(sqlusMPPCoordinator* c, sqlusRequestShares* s) {
    LdReqDesc* d = c->request;
    sqluTableInfo* info = c->catalog;
    const sqluCodePageSection* cp = d->codePages;
    // Without a code page section the class is 0, which leaves textConversion at 0.
    const int32_t cpClass = cp ? cp->member(SQLU_CP_FILE_CLASS) : 0;
    const int32_t textConversion = cpClass == 6 || cpClass == 7 || cpClass == 8;
    sqlusPartCacheEntry** made = nullptr;
    if (int rc = sqluInitializePartCacheArray(c->agent, c->pool, &made, info, cacheFlagsOf(fileTypeOf(d)),
                                              textConversion, d->loadParms, &d->requestSqlca))
        return report("Failed to build the partitioning columns", rc, __LINE__);
    // A count of 0 or less becomes 0: nothing is allocated, and the shares keep a null column
    // pointer with a count of 0, which is not an error.
    const uint32_t n = uint32_t(info->numPartColumnsTotal > 0 ? info->numPartColumnsTotal : 0);
    int rc = 0;
    void* block = nullptr;
    if (n > 0 && (sqlogmblk(c->pool, sizeof(sqlusPartCacheEntry) * n, SQLO_MEM_CLEAR, &block) != 0 || !block))
        rc = SQLUS_RC_NO_MEMORY;
    if (rc == 0 && n > 0) {
        s->columns = static_cast<sqlusPartCacheEntry*>(block);
        for (uint32_t i = 0; i < n && rc == 0; ++i) {
            new (&s->columns[i]) sqlusPartCacheEntry();
            // Counted before init and the copy run, so that freeColumns also ends the entry that
            // failed. If entry 2 fails, columnCount is already 3 and entries 0 to 2 are ended.
            s->columnCount = i + 1;
            rc = s->columns[i].init(c->pool);
            if (rc == 0) rc = copyEntry(*made[i], &s->columns[i]);
        }
    }
    // Runs on success and on failure alike, before rc is looked at, because the pointer array
    // serves only as the source of the copies.
    sqluFreePartCacheArray(made, int32_t(n));
    if (rc != 0) {
        freeColumns(s);
        return report("Failed to copy the partitioning columns", rc, __LINE__);
    }
    return 0;
}

// The record format and delimiter set of the load's file: the delimiters
// the load's modifiers chose, else the defaults.
void setDelimiters(const LdReqDesc* d, sqluRecordFormat* format, sqlusDelimiterSet* set) {
    const sqluDataControlInfo* dc = d->sort;
    const sqluFileTModOptions* mods = d->modifiers ? &d->modifiers->options : nullptr;
    // A 0 here means that the load chose no such character, and the value already in the set
    // stays.
    if (dc && dc->columnDelimiter) set->chars[SQLUS_DELIM_COLUMN] = uint8_t(dc->columnDelimiter);
    if (dc && dc->charDelimiter) set->chars[SQLUS_DELIM_STRING] = uint8_t(dc->charDelimiter);
    if (dc && dc->decimalPoint) set->chars[SQLUS_DELIM_POINT] = uint8_t(dc->decimalPoint);
    // Gathered after the overrides above, so the record format gets the load's own column and
    // string delimiters. The decimal point is not among the five; it travels only in the delimiter
    // set, which the partitioning request carries.
    const uint8_t chars[5] = {set->chars[SQLUS_DELIM_RECORD], set->chars[SQLUS_DELIM_CR],
                              set->chars[SQLUS_DELIM_BLANK], set->chars[SQLUS_DELIM_COLUMN],
                              set->chars[SQLUS_DELIM_STRING]};
    format->setFromLoad(false, fileTypeOf(d) == '1', mods && mods->noDoubleDel, chars);
}

// The partition files' name (the load's first input, each node adds its
// "%03d") and the output parameters of the mini buffer-manipulators.
int buildOutput(sqlusMPPCoordinator* c, sqlusRequestShares* s) {
    const LdReqDesc* d = c->request;
    sqluMediaSection* input = d->loadParms ? d->loadParms->media[0] : nullptr;
    const char* const* names = nullptr;
    // The partition files take their name from the load's first input, so an empty list,
    // unreadable texts or a null first name ends the request here.
    if (!input || input->count <= 0 || input->texts(&names) != 0 || !names || !names[0])
        return report("No input name for the partition files", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    if (int rc = sqluCreateChild(c->pool, &s->outputFiles)) return rc;
    if (int rc = s->outputFiles->initList('C', 1)) return rc;
    char* to = reinterpret_cast<char*>(s->outputFiles->entry(0) + SQLU_MEDIA_NAME_OFFSET);
    // strncpy adds no terminator to a name that fills the limit, so the byte after it must already
    // be 0 in the new entry.
    strncpy(to, names[0], SQLU_MEDIA_TEXT - 1);
    if (int rc = sqluCreateChild(c->pool, &s->output)) return rc;
    uint16_t range[2] = {};
    // sqlusNewPartRequest derives its port range from the same two option values by the same call;
    // a change to one has to be made in the other.
    sqlusMiniTaskPortRange(c->options.portRange[0], c->options.portRange[1], range);
    s->output->lowPort = range[0];
    s->output->highPort = range[1];
    const sqluNodeArray* partitioning = c->catalog->partitioningNodes;
    // One socket is counted for each partitioning node: with 3 such nodes the request's
    // connections field becomes 3 as well. A count of 0 is refused, since no node would send to
    // the files.
    s->output->socketCount = partitioning ? partitioning->count() : 0;
    if (s->output->socketCount <= 0)
        return report("No partitioning nodes send to the partition files", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    const sqluMppLoadInput* mpp = d->loadParms->mppInput;
    s->output->omitHeader = mpp && mpp->option80 == SQLU_MPP_OMIT_HEADER ? 1 : 0;
    memcpy(s->output->secret, c->dataSecret, sizeof s->output->secret);
    return 0;
}

// A map file the load names replaces the catalog's map for every group.
int readMapFile(sqlusMPPCoordinator* c) {
    const sqluMppLoadInput* mpp = c->request->loadParms->mppInput;
    // A text length of 0 or 1 counts as no file named, and the catalog's map stays as it is.
    const char* name = mpp && mpp->textLengths[SQLU_MPP_TEXT_MAP_IN] > 1 ? mpp->texts[SQLU_MPP_TEXT_MAP_IN] : nullptr;
    sqluTableInfo* info = c->catalog;
    if (!name) return 0;
    // The file's numbers are written over the catalog's map in place, so the buffer has to hold
    // all SQLUS_PINFO_MAP_ENTRIES two-byte entries before the read starts.
    if (!info->partitionMap || info->partitionMapBytes < int32_t(SQLUS_PINFO_MAP_ENTRIES * sizeof(int16_t)))
        return report("No catalog map to replace", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    return sqlusReadMapFileNumbers(name, info->partitionMap, &c->request->requestSqlca);
}

// The shares, made on the first request that needs them: the columns, the
// map the load names read over the catalog's, the formats.
int sharesOf(sqlusMPPCoordinator* c, sqlusRequestShares** out) {
    *out = c->shares;
    if (c->shares) return 0;
    // The steps below and the request makers use these three pointers without checking them again,
    // so this test has to come before any of that work.
    if (!c->request || !c->catalog || !c->request->loadParms)
        return report("Incomplete load request for the partitioning groups", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    void* block = nullptr;
    if (sqlogmblk(c->pool, sizeof(sqlusRequestShares), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return report("Failed to allocate request shares", SQLUS_RC_NO_MEMORY, __LINE__);
    c->shares = new (block) sqlusRequestShares;
    sqlusRequestShares* s = c->shares;
    // Comes before any request is filled: the partitioning and mini buffer-manipulator requests
    // carry the catalog information, and the latter also derives its partitioning information from
    // it, so both work from the replaced map.
    if (int rc = readMapFile(c)) return rc;
    if (int rc = buildColumns(c, s)) return rc;
    int rc = sqluCreateChild(c->pool, &s->format);
    if (rc == 0) rc = sqluCreateChild(c->pool, &s->delimiters);
    if (rc != 0) return report("Failed to allocate the record format", rc, __LINE__);
    setDelimiters(c->request, s->format, s->delimiters);
    *out = s;
    return 0;
}

// Hands the new section back twice, as the base pointer for the caller and as a T to be filled.
// The cast holds because sqlusNewSection has just made the section as a T.
template <class T>
int newRequest(sqlusMPPCoordinator* c, T** out, sqluCSection** section) {
    if (int rc = sqlusNewSection<T>(c->pool, section)) return rc;
    *out = static_cast<T*>(*section);
    return 0;
}

}  // namespace

int sqlusNewPrePartRequest(sqlusMPPCoordinator* c, sqlusGroupRecord* g, sqluCSection** section) {
    *section = nullptr;
    sqlusRequestShares* s = nullptr;
    if (int rc = sharesOf(c, &s)) return rc;
    PrePartRequestDesc* r = nullptr;
    if (int rc = newRequest(c, &r, section)) return rc;
    LdReqDesc* d = c->request;
    sqluLoadParms* p = d->loadParms;
    // The group's place among the pre-partitioning groups: the record at position
    // SQLUS_GROUP_PREPART + 2 gets index 2. The group must therefore point into the coordinator's
    // own array.
    r->index = int32_t(g - c->groups) - SQLUS_GROUP_PREPART;
    // A source count of 0 or less is sent as 1. The partitioning request computes its connections
    // with the same expression, so the two numbers agree.
    r->count = c->options.sources > 0 ? c->options.sources : 1;
    r->fileType = p->fileType;
    strncpy(r->tempPath, p->tempPath, sizeof r->tempPath - 1);
    memcpy(r->secret, c->dataSecret, sizeof r->secret);
    // Borrowed: the request sends them, the load keeps them.
    r->fileTMod = d->modifiers;
    // Without a partitioning phase (a table on one node, one stream) the
    // records go straight to the loading node, whose port its load
    // sub-agent's start reply gave.
    r->partNodeList = (c->options.flagsWord & SQLUS_PHASE_PARTITION) ? c->catalog->partitioningNodes
                                                                      : c->catalog->loadNodes;
    r->dataSource = p->media[0];
    // Fed by the user's command: its pipes, followed through its status.
    if (sqluMediaSection* pipes = sqlusCoordUserExitMedia(c)) {
        // The pipes and the status reference are set together. Without a user exit the reference
        // keeps its init value and the source stays the load's first media list.
        r->dataSource = pipes;
        r->userExitRef = c->userExitRef;
    }
    r->preParser2 = s->format;
    r->mppLoadIn = p->mppInput;
    return 0;
}

// The group record is not used, so the request does not depend on which group asks. The input
// kind, the counts, the ports and the secret are stored in the request itself; the table, columns,
// format and the rest are borrowed from the load and the shares, and must stay in place until it
// has been sent.
int sqlusNewPartRequest(sqlusMPPCoordinator* c, sqlusGroupRecord*, sqluCSection** section) {
    *section = nullptr;
    sqlusRequestShares* s = nullptr;
    if (int rc = sharesOf(c, &s)) return rc;
    sqlusPartSAReq* r = nullptr;
    if (int rc = newRequest(c, &r, section)) return rc;
    LdReqDesc* d = c->request;
    r->inputKind = inputKindOf(fileTypeOf(d));
    r->connections = c->options.sources > 0 ? c->options.sources : 1;
    uint16_t range[2] = {};
    sqlusMiniTaskPortRange(c->options.portRange[0], c->options.portRange[1], range);
    r->lowPort = range[0];
    r->highPort = range[1];
    memcpy(r->secret, c->dataSecret, sizeof r->secret);
    r->table = c->catalog;
    r->parms = d->loadParms;
    r->modifiers = d->modifiers;
    r->format = s->format;
    r->columns = s->columns;
    r->columnCount = s->columnCount;
    r->codePages = d->codePages;
    r->delimiters = s->delimiters;
    return 0;
}

int sqlusNewMiniBMRequest(sqlusMPPCoordinator* c, sqlusGroupRecord*, sqluCSection** section) {
    *section = nullptr;
    sqlusRequestShares* s = nullptr;
    if (int rc = sharesOf(c, &s)) return rc;
    // Made by the first request of this kind and used again by later ones; the other two kinds
    // have no use for the file list or the output parameters.
    if (!s->output)
        if (int rc = buildOutput(c, s)) return rc;
    sqlusMiniBMReq* r = nullptr;
    if (int rc = newRequest(c, &r, section)) return rc;
    r->connections = s->output->socketCount;
    r->files = s->outputFiles;
    r->table = c->catalog;
    r->output = s->output;
    sqlusPartInfo& info = r->partInfo.info;
    // Needs the copied columns and the map as the load's own map file left it, both of which
    // sharesOf has settled by now.
    if (int rc = info.sqlusReadPartMapFile(s->columns, c->catalog, fileTypeOf(c->request), nullptr,
                                           &c->request->requestSqlca))
        return report("Failed to fill the partitioning information", rc, __LINE__);
    return 0;
}

void sqlusFreeRequestShares(sqlusMPPCoordinator* c) {
    sqlusRequestShares* s = c->shares;
    if (s) {
        // The columns go first and by their own path, because they are one block of many entries,
        // each needing its term, while the members below are single sections.
        freeColumns(s);
        // Wiped while the section still exists. explicit_bzero is needed because a compiler may
        // drop a plain memset of memory that is about to be freed.
        if (s->output) explicit_bzero(s->output->secret, sizeof s->output->secret);
        // A member that was not made is null and skipped, as the two output members are in a load
        // without partition files.
        for (sqluCSection* section : {static_cast<sqluCSection*>(s->format), static_cast<sqluCSection*>(s->delimiters),
                                      static_cast<sqluCSection*>(s->outputFiles), static_cast<sqluCSection*>(s->output)})
            if (section) (void)sqlusFreeSection(section);
        s->~sqlusRequestShares();
        (void)sqlofmblkEx(s);
        c->shares = nullptr;
    }
    // Outside the test above, so the coordinator's own copy of the secret is wiped even when no
    // request made the shares.
    explicit_bzero(c->dataSecret, sizeof c->dataSecret);
}
