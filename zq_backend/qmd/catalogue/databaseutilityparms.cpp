// The parameter lists of the database utility programs: loads, export,
// statistics and reorganisation. Name and description of each parameter are
// the text of one message, read twice.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

constexpr ParmRow kZQPLOADR[] = {
    {.order = 1, .name = msg(45038), .description = msg(45038), .data = "&STBNS"},
    {.order = 2, .name = msg(45028), .description = msg(45028), .data = "&TDB"},
    {.order = 3, .name = msg(45029), .description = msg(45029), .data = "&TUID"},
    {.order = 4, .name = msg(45030), .description = msg(45030), .data = "&TPWD"},
    {.order = 5, .name = msg(45031), .description = msg(45031), .data = "&TTBN"},
    {.order = 6, .name = msg(45238), .description = msg(45238)},
};

constexpr ParmRow kZQPLOADI[] = {
    {.order = 1, .name = msg(45038), .description = msg(45038), .data = "&STBNS"},
    {.order = 2, .name = msg(45028), .description = msg(45028), .data = "&TDB"},
    {.order = 3, .name = msg(45029), .description = msg(45029), .data = "&TUID"},
    {.order = 4, .name = msg(45030), .description = msg(45030), .data = "&TPWD"},
    {.order = 5, .name = msg(45031), .description = msg(45031), .data = "&TTBN"},
    {.order = 6, .name = msg(45239), .description = msg(45239)},
    {.order = 7, .name = msg(45238), .description = msg(45238)},
};

constexpr ParmRow kZQPLDPR[] = {
    {.order = 1, .name = msg(45038), .description = msg(45038), .data = "&STBNS"},
    {.order = 2, .name = msg(45028), .description = msg(45028), .data = "&TDB"},
    {.order = 3, .name = msg(45029), .description = msg(45029), .data = "&TUID"},
    {.order = 4, .name = msg(45030), .description = msg(45030), .data = "&TPWD"},
    {.order = 5, .name = msg(45031), .description = msg(45031), .data = "&UDPMPUTS"},
    {.order = 6, .name = msg(45240), .description = msg(45240)},
    {.order = 7, .name = msg(45241), .description = msg(45241)},
    {.order = 8, .name = msg(45242), .description = msg(45242)},
    {.order = 9, .name = msg(45243), .description = msg(45243)},
    {.order = 10, .name = msg(45244), .description = msg(45244)},
    {.order = 11, .name = msg(45245), .description = msg(45245)},
};

constexpr ParmRow kZQPEXPT1[] = {
    {.order = 1, .name = msg(45034), .description = msg(45034), .data = "&SDB"},
    {.order = 2, .name = msg(45035), .description = msg(45035), .data = "&SUID"},
    {.order = 3, .name = msg(45036), .description = msg(45036), .data = "&SPWD"},
    {.order = 4, .name = msg(45104), .description = msg(45104), .data = "&UDPMPUTS"},
    {.order = 5, .name = msg(45042), .description = msg(45042)},
    {.order = 6, .name = msg(45238), .description = msg(45238)},
};

// Statistics and reorganisation take the same parameters.
constexpr ParmRow kTableMaintenance[] = {
    {.order = 1, .name = msg(45028), .description = msg(45028), .data = "&TDB"},
    {.order = 2, .name = msg(45029), .description = msg(45029), .data = "&TUID"},
    {.order = 3, .name = msg(45030), .description = msg(45030), .data = "&TPWD"},
    {.order = 4, .name = msg(45031), .description = msg(45031), .data = "&UDPMPUTS"},
};

constexpr ParmListTable kLists[] = {
    {.builder = "populateZQPLOADR", .build = populateZQPLOADR, .rows = kZQPLOADR},
    {.builder = "populateZQPLOADI", .build = populateZQPLOADI, .rows = kZQPLOADI},
    {.builder = "populateZQPLDPR", .build = populateZQPLDPR, .rows = kZQPLDPR},
    {.builder = "populateZQPEXPT1", .build = populateZQPEXPT1, .rows = kZQPEXPT1},
    {.builder = "populateZQPSTATS", .build = populateZQPSTATS, .rows = kTableMaintenance},
    {.builder = "populateZQPREORG", .build = populateZQPREORG, .rows = kTableMaintenance},
};

}  // namespace

std::span<const ParmListTable> databaseUtilityParmLists() { return kLists; }

}  // namespace qmd

ZQRC populateZQPLOADR(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQPLOADR, list);
}

ZQRC populateZQPLOADI(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQPLOADI, list);
}

ZQRC populateZQPLDPR(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQPLDPR, list);
}

ZQRC populateZQPEXPT1(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQPEXPT1, list);
}

ZQRC populateZQPSTATS(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kTableMaintenance, list);
}

ZQRC populateZQPREORG(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kTableMaintenance, list);
}
