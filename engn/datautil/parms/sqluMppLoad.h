// The partitioned load's input options (a two-part section: its texts and
// node lists travel in pass 2) and its output (the values and the agent
// list that the load reports back into the caller's triplets).
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqle.h"
#include "sqluCSection.h"

#define SQLU_MPP_OPTIONS_GIVEN 0x1  // option bit 0: the request carries partitioned-load options
#define SQLU_MPP_TEXTS 6
#define SQLU_MPP_NOHOST "nohost"
// The remote host of the user's file transfer command ("nohost" when the
// command is given without one), the command, and the directory it is
// given (indexes of `texts`).
#define SQLU_MPP_TEXT_HOST 0
#define SQLU_MPP_TEXT_COMMAND 1
#define SQLU_MPP_TEXT_DIRECTORY 2
// The texts a partitioning run reads (indexes of `texts`): a map file read
// over the catalog's map, the balanced output map an analysing run writes,
// and the distribution file of the bucket counts.
#define SQLU_MPP_TEXT_MAP_IN 3
#define SQLU_MPP_TEXT_MAP_OUT 4
#define SQLU_MPP_TEXT_DIST 5
// Option 80 of this value: the partition files go without their header.
#define SQLU_MPP_OMIT_HEADER 1

// A list of 16-bit node numbers.
struct sqluNodeList {
    uint16_t* nodes;
    uint16_t count;
};

class sqluMppLoadInput final : public sqluCTwoPartSection {
public:
    // The members the request gives (with option bit 0 set), then the
    // defaults: 0, -2032 (a node list of more than 1000 nodes, `ca` set)
    // or -3011.
    int setFromRequest(uint32_t base, const sqle_kvtra* request, bool constraintIsOne, bool media4Exists,
                       struct sqlca* ca);
    // Every value the request did not give takes its default.
    void setDefaults(bool constraintIsOne, bool media4Exists);
    // Every member 0: 0.
    int clearMembers();

    void iResetMembers() override { (void)clearMembers(); }
    int iTermMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;
    int iAfterPart2(uint32_t flags) override;

    char* texts[SQLU_MPP_TEXTS] = {};            // base + 62, 63, 64, 75, 76, 79
    uint32_t textLengths[SQLU_MPP_TEXTS] = {};   // with the NUL; 0 when absent
    sqluNodeList outputNodes{};                  // base + 65
    sqluNodeList partitioningNodes{};            // base + 66
    uint16_t mode = 0;                           // base + 68: low 4 bits the mode, the rest flags
    uint16_t maxAgents = 0;                      // base + 69 (a 0 does not count)
    uint16_t failureHandling = 0;                // base + 70
    uint16_t option71 = 0;                       // base + 71
    uint16_t range[2] = {};                      // base + 72 and + 73, only both
    uint16_t option74 = 0, option77 = 0, reclenWord = 0, option80 = 0;
    int16_t runStatPartition = 0;                // base + 67 (RUN_STAT_DBPARTNUM)
    uint16_t optionBits = 0;                     // base + 61
    // Which value members the request gave: the rest take their defaults.
    uint32_t given = 0;
    // Whether the request gave the failure-handling word itself.
    bool failureHandlingGiven() const;
};

// The output of a partitioned load: three 8-byte values, the capacity of
// the caller's agent arrays and the number of agents listed.
class sqluMppLoadOutput final : public sqluCSection {
public:
    void setFromRequest(uint32_t base, const sqle_kvtra* request);
    // Values A, B, C into base + 106..108; the active agents of the agent's
    // catalog work area into the caller's arrays (base + 118, 119, 120, 23)
    // while below the capacity; the count of all into base + 109.
    void writeBack(uint32_t base, const sqle_kvtra* request, uint16_t mode);
    // Every member 0: 0.
    int clearMembers();

    void iResetMembers() override { (void)clearMembers(); }
    int iTermMembers() override;
    int iAddPart1(sqluSectionEntryList* list) override;

    uint8_t valueA[8] = {}, valueB[8] = {}, valueC[8] = {};
    void* buffer = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};
