// The parameter lists of the file programs: FTP copy, FTP command file, host
// job stream, ODBC export to a file and file wait.
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"

namespace qmd {
namespace {

// The row of order 7 must stay last: copyRetries in fileprograms.cpp takes the last row of this
// list as the parameter to add to stored definitions. The corrections there also set the type of 4
// and the data of 5 and 6 to the values given here, so a renumbering or a new default has to be
// made in both places.
constexpr ParmRow kZQPRCPY[] = {
    {.order = 1, .name = msg(45226), .description = msg(45226)},
    {.order = 2, .name = msg(45227), .description = msg(45227)},
    {.order = 3, .name = msg(45228), .description = msg(45228)},
    {.order = 4, .name = msg(45229), .description = msg(45229), .type = PASSWORD},
    {.order = 5, .name = msg(45230), .description = msg(45230), .data = "&STBNS"},
    {.order = 6, .name = msg(45231), .description = msg(45231), .data = "&TTBN"},
    {.order = 7, .name = msg(45345), .description = msg(45345), .data = "1"},
};

constexpr ParmRow kZQFTP[] = {
    {.order = 1, .name = msg(45226), .description = msg(45226)},
    {.order = 2, .name = msg(45232), .description = msg(45232)},
};

// The password type of parameter 3 is repeated in kJobFixes of fileprograms.cpp, which corrects
// stored definitions and instances.
constexpr ParmRow kZQPKWB[] = {
    {.order = 1, .name = msg(45233), .description = msg(45233)},
    {.order = 2, .name = msg(45234), .description = msg(45234)},
    {.order = 3, .name = msg(45235), .description = msg(45235), .type = PASSWORD},
    {.order = 4, .name = msg(45236), .description = msg(45236)},
    {.order = 5, .name = msg(45237), .description = msg(45237)},
};

// The "," of parameter 4 is also what kExportFixes sets in a stored definition; keep the two
// equal.
constexpr ParmRow kZQPEXPT2[] = {
    {.order = 1, .name = msg(45050), .description = msg(45050), .data = "&SCONNECT"},
    {.order = 2, .name = msg(45104), .description = msg(45104), .data = "&UDPMPUTS"},
    {.order = 3, .name = msg(45042), .description = msg(45042), .data = "&STMT"},
    {.order = 4, .name = msg(45246), .description = msg(45246), .data = ","},
};

constexpr ParmRow kFILEWAIT[] = {
    {.order = 1, .name = msg(45625), .description = msg(45632), .data = "&TTBN"},
    {.order = 2, .name = msg(45626), .description = msg(45633), .data = "5"},
    {.order = 3, .name = msg(45627), .description = msg(45634), .data = "480"},
    {.order = 4, .name = msg(45628), .description = msg(45635), .data = "N"},
    {.order = 5, .name = msg(45629), .description = msg(45636)},
};

// The FTP copy must stay first, because copyRetries reads the front entry. Each entry names the
// same rows that its populate function passes to buildParmList, so the table and the function have
// to be changed together.
constexpr ParmListTable kLists[] = {
    {.builder = "populateZQPRCPY", .build = populateZQPRCPY, .rows = kZQPRCPY},
    {.builder = "populateZQFTP", .build = populateZQFTP, .rows = kZQFTP},
    {.builder = "populateZQPKWB", .build = populateZQPKWB, .rows = kZQPKWB},
    {.builder = "populateZQPEXPT2", .build = populateZQPEXPT2, .rows = kZQPEXPT2},
    {.builder = "populateFILEWAIT", .build = populateFILEWAIT, .rows = kFILEWAIT},
};

}  // namespace

std::span<const ParmListTable> fileParmLists() { return kLists; }

}  // namespace qmd

// The populate functions are global and share one signature, so that a program row can hold one as
// its build member.
ZQRC populateZQPRCPY(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQPRCPY, list);
}

ZQRC populateZQFTP(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQFTP, list);
}

ZQRC populateZQPKWB(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQPKWB, list);
}

ZQRC populateZQPEXPT2(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kZQPEXPT2, list);
}

ZQRC populateFILEWAIT(ZQLIST<ProgParm*>* list) {
    return qmd::buildParmList(qmd::kFILEWAIT, list);
}
