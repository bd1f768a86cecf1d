// The generated column data formatter: computes the expression-generated
// column values of one row by running the generated-column section inside
// the engine. One per load formatter thread, registered in the thread's
// static data as the current one. The engine compiles the section's
// expressions once per formatter (sqlriGenColOpen) and runs them over the
// row's values (sqlriSectInvoke); the outputs become the row's values of
// the generated columns.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqlz.h"

struct sqlca;
struct sqle_agent_privatecb;
struct sqluFileTModOptions;
struct sqluCGenColDefs;
struct SQLR_GENCOL_SECTION;
class sqluTableInfo;
class sqluCGenColSection;
class LdReqDesc;

struct sqluGenDataFormatter {
    SQLO_MEM_POOL pool = nullptr;
    int32_t initialised = 0;
    int32_t lobFiles = 0;
    int32_t identityRef = -1;      // the table column of a reference to the identity column, -1 none
    sqlz_value* values = nullptr;  // the row's values, one per table column (set per row by the manager)
    sqluCGenColDefs* defs = nullptr;
    sqluTableInfo* catalogInfo = nullptr;
    SQLR_GENCOL_SECTION* section = nullptr;
    int32_t* outputColumns = nullptr;  // per generated column its table column
    sqlz_value* outputs = nullptr;     // per generated column the section's output
    int32_t outputCount = 0;

    int init(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, sqlz_value* values, sqluTableInfo* info,
             sqluCGenColDefs* defs, const sqluFileTModOptions* modifiers, LdReqDesc* request, int32_t sectionNumber,
             struct sqlca* ca);
    int term(sqle_agent_privatecb* agent);
    // One row: the section run over `values`, then bindOut.
    int run(sqle_agent_privatecb* agent, struct sqlca* ca);
    // The outputs into the row's values of the generated columns.
    int bindOut();
};

// The calling thread's current data formatter (null: none).
void sqluGenDataFormatterSetCurrent(sqluGenDataFormatter* f);
sqluGenDataFormatter* sqluGenDataFormatterCurrent();
// The manager's section at this node: the engine compiles the section for
// each formatter when its data formatter starts, so this checks that the
// section names generated columns (-2038 "generated column section" when not).
int sqluGenDataFormatterLoadSection(sqluCGenColSection* section, sqle_agent_privatecb* agent, LdReqDesc* request,
                                    int32_t sectionNumber, int32_t kind, struct sqlca* ca);
