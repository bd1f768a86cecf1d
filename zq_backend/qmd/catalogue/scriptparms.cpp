// The parameter lists of the database script programs, the e-mail
// notification, the SAP data extract and the web-traffic polling program.
// The SAP and web lists set one text as both name and description.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

constexpr ParmRow kXJWScriptParms[] = {
    {.order = 1, .name = msg(45332), .description = msg(45332)},
    {.order = 2, .name = msg(45333), .description = msg(45333)},
};

constexpr ParmRow kNotificationParms[] = {
    {.order = 1, .name = msg(45341), .description = msg(45341)},
    {.order = 2, .name = msg(45342), .description = msg(45342)},
    {.order = 3, .name = msg(45343), .description = msg(45343)},
    {.order = 4, .name = msg(45412), .description = msg(45412)},
    {.order = 5, .name = msg(45344), .description = msg(45344), .data = "&NotifyUsers"},
};

constexpr ParmRow kSAPParms[] = {
    {.order = 1, .name = msg(45500), .description = kNameText, .data = "&TCONNECT"},
    {.order = 2, .name = msg(45503), .description = kNameText, .data = "0", .type = NUMERIC},
    {.order = 3, .name = msg(45507), .description = kNameText, .data = "0", .type = NUMERIC},
    {.order = 4, .name = msg(45504), .description = kNameText, .data = "&SAPCONNECT"},
    {.order = 5, .name = msg(45501), .description = kNameText, .data = "&TTBN"},
    {.order = 6, .name = msg(45502), .description = kNameText},
    {.order = 7, .name = msg(45505), .description = kNameText},
};

constexpr ParmRow kWEBParms[] = {
    {.order = 1,
     .name = fixed("YXN Class Name"),
     .description = kNameText,
     .data = "kvt_zq_web.yxnpoll"},
    {.order = 2, .name = msg(45515), .description = kNameText, .data = "&WEBCONNECT"},
    {.order = 3, .name = msg(45516), .description = kNameText, .data = "60", .type = NUMERIC},
    {.order = 4, .name = msg(45517), .description = kNameText, .data = "20", .type = NUMERIC},
    {.order = 5, .name = fixed("Site Id"), .description = kNameText, .data = "0", .type = NUMERIC},
    {.order = 6, .name = fixed("DataImportList"), .description = kNameText, .data = "&HIDDENDRS"},
    {.order = 7, .name = fixed("IRName"), .description = kNameText},
};

constexpr ParmListTable kLists[] = {
    {.builder = "populateXJWScriptParms", .build = populateXJWScriptParms, .rows = kXJWScriptParms},
    {.builder = "populateNotificationParms",
     .build = populateNotificationParms,
     .rows = kNotificationParms},
    {.builder = "populateSAPParms", .build = populateSAPParms, .rows = kSAPParms},
    {.builder = "populateWEBParms", .build = populateWEBParms, .rows = kWEBParms},
};

}  // namespace

std::span<const ParmListTable> scriptParmLists() { return kLists; }

}  // namespace qmd

ZQRC populateXJWScriptParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kXJWScriptParms, list);
}

ZQRC populateNotificationParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kNotificationParms, list);
}

ZQRC populateSAPParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kSAPParms, list);
}

ZQRC populateWEBParms(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kWEBParms, list);
}
