// The parameter lists of the two midrange load programs.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

// The file format options of the midrange copy command; the trailing blank
// belongs to the value.
constexpr const char* kFileFormat = "FLDDLM('','') RCDDLM(*ALL) ";

constexpr ParmRow kHUVEKLOADRParms[] = {
    {.order = 1, .name = msg(45361), .description = msg(45362), .data = "&STBNS"},
    {.order = 2, .name = msg(45363), .description = msg(45364), .data = "&TTBN"},
    {.order = 3, .name = msg(45365), .description = msg(45366), .data = kFileFormat},
};

constexpr ParmRow kHUVEKLOADIParms[] = {
    {.order = 1, .name = msg(45361), .description = msg(45362), .data = "&STBNS"},
    {.order = 2, .name = msg(45363), .description = msg(45364), .data = "&TTBN"},
    {.order = 3, .name = msg(45369), .description = msg(45370), .data = "QRZT/TKL&cur_edtn"},
    {.order = 4, .name = msg(45365), .description = msg(45366), .data = kFileFormat},
};

constexpr ParmListTable kLists[] = {
    {.builder = "populateHUVEKLOADRParms",
     .build = populateHUVEKLOADRParms,
     .rows = kHUVEKLOADRParms},
    {.builder = "populateHUVEKLOADIParms",
     .build = populateHUVEKLOADIParms,
     .rows = kHUVEKLOADIParms},
};

}  // namespace

std::span<const ParmListTable> midrangeLoadParmLists() { return kLists; }

}  // namespace qmd

ZQRC populateHUVEKLOADRParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kHUVEKLOADRParms, list);
}

ZQRC populateHUVEKLOADIParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kHUVEKLOADIParms, list);
}
