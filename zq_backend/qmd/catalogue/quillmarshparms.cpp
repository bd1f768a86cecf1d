// The parameter lists of the Quillmarsh database's programs: the load and
// the SQL export share their first three rows (the third a password).
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

constexpr ParmRow kConnection[] = {
    {.order = 1, .name = msg(45614), .description = kNameText},
    {.order = 2, .name = msg(45615), .description = kNameText},
    {.order = 3, .name = msg(45616), .description = kNameText, .type = PASSWORD},
};

constexpr ParmRow kTMULoad[] = {
    {.order = 4, .name = msg(45621), .description = kNameText},
    {.order = 5, .name = msg(45622), .description = kNameText},
    {.order = 6, .name = msg(45623), .description = kNameText},
};

constexpr ParmRow kQXSQLExport[] = {
    {.order = 4, .name = msg(45617), .description = kNameText},
    {.order = 5, .name = msg(45618), .description = kNameText, .data = "&STMT"},
    {.order = 6, .name = msg(45619), .description = kNameText},
    {.order = 7, .name = msg(45620), .description = kNameText},
};

constexpr ParmListTable kLists[] = {
    {.builder = "populateTMULoadParms", .build = populateTMULoadParms, .head = kConnection,
     .rows = kTMULoad},
    {.builder = "populateQXSQLExportParms", .build = populateQXSQLExportParms,
     .head = kConnection, .rows = kQXSQLExport},
};

}  // namespace

std::span<const ParmListTable> quillmarshParmLists() { return kLists; }

}  // namespace qmd

ZQRC populateTMULoadParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kConnection, qmd::kTMULoad, list);
}

ZQRC populateQXSQLExportParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kConnection, qmd::kQXSQLExport, list);
}
