// The parameter lists of the metadata programs: publishing to the Wyncombe
// catalogue, whose parameters have fixed names, and the three synchronisation
// programs.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

constexpr ParmRow kPublishParms[] = {
    {.order = 1, .name = fixed("JAVA_CLASS"), .description = fixed("JAVA_CLASS")},
    {.order = 2, .name = fixed("WYK_DATABASE"), .description = msg(45251)},
    {.order = 3, .name = fixed("WYK_SCHEMA"), .description = fixed("WYK_SCHEMA")},
    {.order = 4, .name = fixed("WYK_USER"), .description = msg(45249)},
    {.order = 5, .name = fixed("WYK_PWD"), .description = msg(45250), .type = PASSWORD},
    {.order = 6, .name = fixed("ZQ_DATABASE"), .description = fixed("ZQ_DATABASE")},
    {.order = 7, .name = fixed("ZQ_SCHEMA"), .description = fixed("ZQ_SCHEMA")},
    {.order = 8, .name = fixed("ZQ_USER"), .description = fixed("ZQ_USER")},
    {.order = 9, .name = fixed("ZQ_PWD"), .description = msg(45248), .type = PASSWORD},
    {.order = 10, .name = fixed("PUBOBJ_COLL"), .description = fixed("PUBOBJ_COLL")},
    {.order = 11, .name = fixed("UPDATE_OPTION"), .description = fixed("UPDATE_OPTION")},
    {.order = 12, .name = fixed("DEFAULT_PRIVILEGE"), .description = fixed("DEFAULT_PRIVILEGE")},
    {.order = 13, .name = fixed("MAX_LEVELS"), .description = fixed("MAX_LEVELS")},
    {.order = 14, .name = fixed("MAX_TYPE"), .description = fixed("MAX_TYPE")},
};

constexpr ParmRow kSynch1Parms[] = {
    {.order = 1, .name = msg(45247), .description = msg(45247)},
    {.order = 2, .name = msg(45248), .description = msg(45248), .type = PASSWORD},
    {.order = 3, .name = fixed("OLAP_OUTLINES"), .description = fixed("OLAP_OUTLINES")},
    {.order = 4, .name = msg(45249), .description = msg(45249)},
    {.order = 5, .name = msg(45250), .description = msg(45250), .type = PASSWORD},
    {.order = 6, .name = msg(45251), .description = msg(45251)},
    {.order = 7, .name = fixed("WYK_SCHEMA"), .description = fixed("WYK_SCHEMA")},
    {.order = 8, .name = msg(45252), .description = msg(45253)},
    {.order = 9, .name = msg(45254), .description = msg(45255)},
    {.order = 10, .name = msg(45436), .description = msg(45436)},
    {.order = 11, .name = msg(45437), .description = msg(45437)},
};

// Orders 1 to 6 of the static and the dynamic synchronisation: the log-ons
// of the warehouse and of the Wyncombe catalogue.
constexpr ParmRow kSynchLogons[] = {
    {.order = 1, .name = msg(45256), .description = msg(45256)},
    {.order = 2, .name = msg(45257), .description = msg(45257), .type = PASSWORD},
    {.order = 3, .name = msg(45258), .description = msg(45258)},
    {.order = 4, .name = msg(45249), .description = msg(45249)},
    {.order = 5, .name = msg(45250), .description = msg(45250), .type = PASSWORD},
    {.order = 6, .name = msg(45251), .description = msg(45251)},
};

constexpr ParmRow kSynch3Parms[] = {
    {.order = 7, .name = msg(45252), .description = msg(45253)},
    {.order = 8, .name = msg(45254), .description = msg(45255)},
    {.order = 9, .name = msg(45439), .description = msg(45439)},
    {.order = 10, .name = msg(45440), .description = msg(45440)},
};

constexpr ParmRow kSynch2Parms[] = {
    {.order = 7, .name = msg(45440), .description = msg(45440)},
};

constexpr ParmListTable kLists[] = {
    {.builder = "populatePublishParms", .build = populatePublishParms, .rows = kPublishParms},
    {.builder = "populateSynch1Parms", .build = populateSynch1Parms, .rows = kSynch1Parms},
    {.builder = "populateSynch3Parms",
     .build = populateSynch3Parms,
     .head = kSynchLogons,
     .rows = kSynch3Parms},
    {.builder = "populateSynch2Parms",
     .build = populateSynch2Parms,
     .head = kSynchLogons,
     .rows = kSynch2Parms},
};

}  // namespace

std::span<const ParmListTable> metadataParmLists() { return kLists; }

}  // namespace qmd

ZQRC populatePublishParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kPublishParms, list);
}

ZQRC populateSynch1Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kSynch1Parms, list);
}

ZQRC populateSynch3Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kSynchLogons, qmd::kSynch3Parms, list);
}

ZQRC populateSynch2Parms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kSynchLogons, qmd::kSynch2Parms, list);
}
