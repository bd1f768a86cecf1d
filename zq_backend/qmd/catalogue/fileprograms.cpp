#include "fileprograms.h"

#include <span>

#include "DIRBase.h"
#include "ProgFunc.h"
#include "ProgType.h"
#include "parmadditions.h"
#include "parmcorrections.h"
#include "parmlistbuilder.h"
#include "parmlistbuilders.h"
#include "programdefinition.h"
#include "sqlerrors.h"
#include "storeddefinition.h"

namespace {

using namespace qmd;

// How a stored definition of the program is met.
enum class Stored {
    ByDuplicate,    // the creation is refused; the definition of the display name is refreshed
    ByProgramName,  // looked up before the creation and rewritten
    LeftAlone,      // the creation is refused and that is all
};

struct FileProgram {
    BuiltinProgram program;
    Stored stored = Stored::LeftAlone;
    bool comparesDescription = false;  // a differing description also asks for a rewrite
    const char* earlierName = nullptr;  // the program name of an earlier release
    // The parameters that an earlier release lacked.
    std::span<const ParmRow> (*additions)() = nullptr;
    std::span<const ParmCorrection> definitionFixes = {};
    std::span<const ParmCorrection> instanceFixes = {};
    bool keepsFileGroup = false;  // moves into the given group unless in a group of type 7
};

constexpr ParmCorrection kCopyFixes[] = {toType(4, PASSWORD), toData(5, "&STBNS"),
                                         toData(6, "&TTBN")};
constexpr ParmCorrection kCopyInstanceFixes[] = {toType(4, PASSWORD)};
constexpr ParmCorrection kJobFixes[] = {toType(3, PASSWORD)};
constexpr ParmCorrection kExportFixes[] = {toData(4, ",")};

// The copy's last parameter, its count of retries, came with a later release.
std::span<const ParmRow> copyRetries() { return fileParmLists().front().rows.last(1); }

constexpr FileProgram kPrograms[] = {
    {.program = {.name = msg(45131), .description = msg(45132), .programName = "zqprcpy",
                 .form = "frmZQPRCPY", .beanClass = "CopyFileUsingFTP", .build = populateZQPRCPY},
     .stored = Stored::ByDuplicate, .comparesDescription = true, .earlierName = "zqprcpy.exe",
     .additions = copyRetries, .definitionFixes = kCopyFixes, .instanceFixes = kCopyInstanceFixes},
    {.program = {.name = msg(45188), .description = msg(45189), .programName = "zqpftp",
                 .form = "frmZQPFTP", .beanClass = "RunFTPCommandFileProgram",
                 .build = populateZQFTP},
     .stored = Stored::ByDuplicate, .earlierName = "zqpftp.exe"},
    {.program = {.name = msg(45190), .description = msg(45191), .programName = "zqpkwb",
                 .form = "frmZQPKWB", .beanClass = "SubmitKWBJCLJobstream",
                 .build = populateZQPKWB},
     .stored = Stored::ByProgramName, .definitionFixes = kJobFixes, .instanceFixes = kJobFixes},
    {.program = {.name = msg(45200), .description = msg(45201), .programName = "zqpexpt2",
                 .form = "frmZQPEXPT2", .beanClass = "DataExportWithODBCToFile",
                 .build = populateZQPEXPT2},
     .stored = Stored::ByDuplicate, .earlierName = "zqpexpt2.exe", .definitionFixes = kExportFixes,
     .keepsFileGroup = true},
    {.program = {.name = msg(45630), .description = msg(45631), .programName = "File_Wait",
                 .beanClass = "WaitForFile", .build = populateFILEWAIT}},
};

bool outdated(ProgFunc& stored, const FileProgram& row, const BuiltinDefinition& values) {
    return stored.getJQZDefined() == 0 || stored.getBeanClassName() != values.beanClass ||
           (row.comparesDescription && stored.getShortDescription() != values.description);
}

// Bean class, flag and description when outdated; the setters' codes are
// not examined. Then the program name without its earlier ".exe".
ZQRC correctDefinition(ProgFunc& stored, const FileProgram& row, const BuiltinDefinition& values) {
    if (outdated(stored, row, values)) {
        (void)stored.setBeanClassName(values.beanClass);
        (void)stored.setJQZDefined(1);
        (void)stored.setShortDescription(values.description);
        if (ZQRC rc = stored.update(); rc != 0) return rc;
    }
    if (!row.earlierName || stored.getProgramName() != ZQSTRING(row.earlierName)) return ZQRC();
    ZQRC rc = stored.setProgramName(values.programName);
    return rc == 0 ? stored.update() : rc;
}

// The definition that refused the creation with its display name.
ZQRC refreshDuplicate(const FileProgram& row, const BuiltinDefinition& values, UDPGrouping* group) {
    ProgFunc stored;
    ZQRC rc = stored.retrieve(values.name);
    if (rc == 0) rc = correctDefinition(stored, row, values);
    if (rc == 0 && row.additions) rc = addMissingParmsEverywhere(stored, row.additions());
    if (rc == 0 && row.keepsFileGroup) rc = joinGroup(stored, group, FILE_GROUP);
    return rc == 0 ? repairParameters(stored, row.definitionFixes, row.instanceFixes) : rc;
}

// The definition of the program name, rewritten; found says whether it is there.
ZQRC rewriteByProgramName(const FileProgram& row, const BuiltinDefinition& values, bool& found) {
    ProgFunc stored;
    ZQRC rc = stored.retrieveByProgramName(values.programName);
    if (!(found = rc == 0)) return DIRBase::isNotFound(rc) ? ZQRC() : rc;
    rc = rewriteDefinition(stored, values);
    return rc == 0 ? repairParameters(stored, row.definitionFixes, row.instanceFixes) : rc;
}

ZQRC writeProgram(const FileProgram& row, AgentSite* site, UDPGrouping* group, ProgType& type) {
    BuiltinDefinition values;
    if (ZQRC rc = values.load(row.program); rc != 0) return rc;
    if (row.stored == Stored::ByProgramName) {
        bool found = false;
        if (ZQRC rc = rewriteByProgramName(row, values, found); rc != 0 || found) return rc;
    }
    const ZQRC rc = values.create(site, group, &type);
    if (row.stored == Stored::ByDuplicate && rc.GetSecondaryCode() == kSqlDuplicateKey)
        return refreshDuplicate(row, values, group);
    return successWhenStored(rc);
}

}  // namespace

ZQRC createFileGroupZQPS(AgentSite* site, UDPGrouping* group) {
    ProgType type;
    if (ZQRC rc = type.retrieveProgramNum(kGroupProgramType); rc != 0) return rc;
    for (const FileProgram& row : kPrograms)
        if (ZQRC rc = writeProgram(row, site, group, type); rc != 0) return rc;
    return ZQRC();
}
