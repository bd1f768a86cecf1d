// The generated column data formatter: computes the expression-generated
// column values of one row by running the generated-column section inside
// the engine. One per load formatter thread, registered in the thread's
// static data as the current one. The engine compiles the section's
// expressions once per formatter (sqlriGenColOpen) and runs them over the
// row's values (sqlriSectInvoke); the outputs become the row's values of
// the generated columns. LOB inputs reach the section as their bytes, as
// piece lists in memory, or collected into one LOB handle (a LOB file's
// value, a value of several pieces): sqluGenDataLob.cpp.
#pragma once

#include <stdint.h>

#include "sqlomem.h"
#include "sqlz.h"

struct sqlca;
struct sqle_agent_privatecb;
struct sqllf_cso;
struct sqluFileTModOptions;
struct sqluCGenColDefs;
struct SQLR_GENCOL_SECTION;
class sqluTableInfo;
class sqluCGenColSection;
class LdReqDesc;

// A LOB reference's handle, while it is in use.
struct sqluGenLobHandle {
    uint32_t handle;
    int32_t inUse;
};

// The chunk a LOB file value is read in: half of a buffer of
// min(3 x length, 131,072) x 2 bytes, whose other half is the read area.
#define SQLU_GENLOB_MAX_CHUNK 131072u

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
    // With LOB references: the section reads `inputs`, a copy of the row's
    // values in which each LOB reference's value stands as bindIn gave it.
    sqle_agent_privatecb* agent = nullptr;  // the block the LOB handles belong to
    int32_t lobRefs = 0;
    int32_t columnCount = 0;
    sqlz_value* inputs = nullptr;            // per table column
    sqluGenLobHandle* lobHandles = nullptr;  // per reference
    uint8_t* csoArea = nullptr;              // per reference a one-piece list (SQLU_GENLOB_CSO_SIZE)
    int32_t lobChunks = 0;                   // the chunks the last LOB file value was read in

    int init(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, sqlz_value* values, sqluTableInfo* info,
             sqluCGenColDefs* defs, const sqluFileTModOptions* modifiers, LdReqDesc* request, int32_t sectionNumber,
             struct sqlca* ca);
    int term(sqle_agent_privatecb* agent);
    // One row: the section run over `values`, then bindOut.
    int run(sqle_agent_privatecb* agent, struct sqlca* ca);
    // The outputs into the row's values of the generated columns.
    int bindOut();
    // The LOB references' values into `inputs`.
    int bindIn(struct sqlca* ca);
    // A LOB file value read in chunks into reference `ref`'s handle.
    int bindInLobFile(int32_t ref, const sqllf_cso* value, sqlz_value* input, struct sqlca* ca);
    // Reference `ref`'s handle made anew for `value` (the old one freed).
    int newLobHandle(int32_t ref, const sqlz_value* value, struct sqlca* ca);
    // The LOB references' state at init and term.
    int initLobs(const sqluFileTModOptions* modifiers, struct sqlca* ca);
    int termLobs();
};

// A failure of the data formatter into `ca` ("SQLUGENC") and the diagnostic
// log: -2038 with `token`, or -3011.
int sqluGenDataRefuse(struct sqlca* ca, const char* token, const char* text, int line);
int sqluGenDataNoMemory(struct sqlca* ca, const char* text, int line);

// The bytes of one reference's piece list in csoArea.
#define SQLU_GENLOB_CSO_SIZE (8u + 40u + sizeof(void*))

// The calling thread's current data formatter (null: none).
void sqluGenDataFormatterSetCurrent(sqluGenDataFormatter* f);
sqluGenDataFormatter* sqluGenDataFormatterCurrent();
// The manager's section at this node: the engine compiles the section for
// each formatter when its data formatter starts, so this checks that the
// section names generated columns (-2038 "generated column section" when not).
int sqluGenDataFormatterLoadSection(sqluCGenColSection* section, sqle_agent_privatecb* agent, LdReqDesc* request,
                                    int32_t sectionNumber, int32_t kind, struct sqlca* ca);
