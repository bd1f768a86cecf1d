// The generated column data formatter: computes the expression-generated
// column values of one row by running the prepared generated-column
// section inside the engine. One per load formatter thread; the engine's
// input callback finds it through the thread's static data.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqlz.h"

struct sqlca;
struct sqle_agent_privatecb;
struct sqluFileTModOptions;
struct sqluCGenColDefs;
class sqluTableInfo;
class sqluCGenColSection;
class LdReqDesc;

struct sqluGenDataFormatter {
    SQLO_MEM_POOL pool = nullptr;
    int32_t initialised = 0;
    int32_t lobFiles = 0;
    int32_t identityRef = -1;
    sqlz_value* values = nullptr;
    sqluCGenColDefs* defs = nullptr;
    sqluTableInfo* catalogInfo = nullptr;
    struct sqlca* savedSqlca = nullptr;
    uint8_t* workArea = nullptr;
    uint8_t** bindOut = nullptr;

    int init(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, sqlz_value* values, sqluTableInfo* info,
             sqluCGenColDefs* defs, const sqluFileTModOptions* modifiers, LdReqDesc* request, int32_t sectionNumber,
             struct sqlca* ca);
    int term(sqle_agent_privatecb* agent);
    int run(sqle_agent_privatecb* agent);
};

// The calling thread's current data formatter (null: none).
void sqluGenDataFormatterSetCurrent(sqluGenDataFormatter* f);
sqluGenDataFormatter* sqluGenDataFormatterCurrent();
// The generated-column section loaded at this node for the manager.
int sqluGenDataFormatterLoadSection(sqluCGenColSection* section, sqle_agent_privatecb* agent, LdReqDesc* request,
                                    int32_t sectionNumber, int32_t kind, struct sqlca* ca);
