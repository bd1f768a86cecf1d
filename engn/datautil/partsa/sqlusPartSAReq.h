// The partitioning sub-agent's request and replies: what the coordinator
// sends it (the input kind, its data connections and port range, the table
// description with the map and the output partitions, the load parameters,
// the file type modifiers, the record format, the partitioning columns, the
// code pages and the delimiter set), and what it answers at the end (its
// statistics and the bucket-count section).
#pragma once

#include <stdint.h>

#include "sqluCSection.h"
#include "sqluSocket.h"
#include "sqluSectionLinks.h"
#include "sqlusBucketCounts.h"
#include "sqlusPartCache.h"
#include "sqlusReplyDescs.h"

class sqluTableInfo;
class sqluLoadParms;
class sqluModifierSection;
class sqluRecordFormat;
class sqluCodePageSection;

#define SQLUS_DELIMITER_SET_BYTES 64
#define SQLUS_DELIM_RECORD 0
#define SQLUS_DELIM_CR 1
#define SQLUS_DELIM_BLANK 2
#define SQLUS_DELIM_COLUMN 3
#define SQLUS_DELIM_STRING 4
#define SQLUS_DELIM_POINT 5
// A received partitioning column array is at most the table's columns.
#define SQLUS_PARTSA_MAX_COLUMNS 1012
#define SQLUS_RC_TOO_MANY_COLUMNS (-2032)

// The delimiter set: record delimiter, carriage return, blank, column
// delimiter, string delimiter, decimal point and further characters.
class sqlusDelimiterSet final : public sqluCSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, SQLUS_DELIMITER_SET_BYTES, chars); }
    uint8_t chars[SQLUS_DELIMITER_SET_BYTES] = {};
};

class sqlusPartSAReq final : public sqluCSection {
public:
    int init(SQLO_MEM_POOL pool) override;
    int iInitMembers(SQLO_MEM_POOL pool) override;
    int iTermMembers() override;
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;

    uint16_t inputKind = 0;
    int32_t connections = 0;
    int32_t lowPort = 0;
    int32_t highPort = 0;
    int32_t extra = 0;  // carried as received
    // The secret the load's data sockets bring (all zero: none): this
    // sub-agent's listening socket takes it and its outgoing ones send it.
    uint8_t secret[SQLU_SOCKET_SECRET_SIZE] = {};
    sqluTableInfo* table = nullptr;
    sqluLoadParms* parms = nullptr;
    sqluModifierSection* modifiers = nullptr;
    sqluRecordFormat* format = nullptr;
    sqlusPartCacheEntry* columns = nullptr;  // the partitioning columns, key columns first
    uint32_t columnCount = 0;
    sqluCodePageSection* codePages = nullptr;
    sqlusDelimiterSet* delimiters = nullptr;
};

// The final reply: the statistics (start and end time, records read,
// rejected and partitioned) and the bucket-count section.
class sqlusPartSARep final : public sqluCSection {
public:
    int iInitMembers(SQLO_MEM_POOL pool) override;
    int iTermMembers() override;
    sqlusCoordStatsDesc stats;
    sqlusBucketCounts buckets;
};
