/*
 * Refreshes the default objects of a control database, or creates them where they are missing. The
 * default security group comes first, then the key program parameters, the program types, the
 * search definitions and two processes, and createZQPs ends the run. Each step starts only after
 * the one before returned 0, and the first other code goes back to the caller. Objects that are
 * stored already are refreshed or left as they are, and a duplicate on creating a program type or
 * process counts as success.
 */
#include "Process.h"
#include "ProgType.h"
#include "SecurityGroup.h"
#include "cataloguerefresh.h"
#include "cataloguetext.h"
#include "createrule.h"
#include "defaultobjects.h"
#include "defaulttexts.h"
#include "searchdefinitions.h"
#include "systemkeywords.h"

namespace {

using qmd::CatalogueText;
using qmd::msg;
using qmd::textOf;

// The name the default security group had before its name was a text of
// the catalogue.
constexpr const char* kOldGroupName = "Default SecurityGroup";

// Changes only the object in memory; both callers must follow it with update() to store the texts.
ZQRC setGroupTexts(SecurityGroup& group) {
    ZQRC rc = group.setName(textOf(msg(qmd::kDefaultGroupName)));
    if (rc == 0) rc = group.setShortDescription(textOf(msg(qmd::kDefaultGroupDescription)));
    return rc;
}

// The default group gets the current texts; a group still under the old
// name becomes the default group.
ZQRC refreshDefaultGroup() {
    SecurityGroup group;
    ZQRC rc = group.retrieveDefault();
    if (rc == 0) {
        const ZQSTRING name = group.getName();
        // Skips the write when both texts are current. A group under the old name is written even
        // if the catalogue's name is that same text.
        if (name != ZQSTRING(kOldGroupName) && name == textOf(msg(qmd::kDefaultGroupName)) &&
            group.getShortDescription() == textOf(msg(qmd::kDefaultGroupDescription)))
            return ZQRC();
        rc = setGroupTexts(group);
        if (rc == 0) rc = group.update();
        // A duplicate here leaves the stored group as it was and does not stop the run.
        return qmd::isDuplicate(rc) ? ZQRC() : rc;
    }
    if (!DIRBase::isNotFound(rc)) return rc;
    rc = group.retrieve(kOldGroupName);
    // With neither a default group nor one under the old name there is nothing to refresh, and
    // none is created here.
    if (DIRBase::isNotFound(rc)) return ZQRC();
    if (rc == 0) rc = group.setZQdefault(1);
    if (rc == 0) rc = setGroupTexts(group);
    if (rc == 0) rc = group.update();
    return rc;
}

// What a program type that is stored already gets.
enum class TypeRefresh { None, Delimiter, Text };

// number identifies the stored type, not text: 45325 is the text of types 5, 8 and 9.
struct DefaultProgType {
    CatalogueText text;
    std::int32_t number = 0;
    const char* delimiter = " ";
    TypeRefresh refresh = TypeRefresh::None;
};

// In the order they are written; there is no type 3.
const DefaultProgType kProgTypes[] = {
    {.text = msg(45043), .number = 2},
    {.text = msg(45045), .number = 1},
    {.text = msg(45044), .number = 0, .refresh = TypeRefresh::Delimiter},
    {.text = msg(45046), .number = 4, .delimiter = ","},
    {.text = msg(45325), .number = 5},
    {.text = msg(45325), .number = 8, .refresh = TypeRefresh::Text},
    {.text = msg(45325), .number = 9, .refresh = TypeRefresh::Text},
    {.text = msg(45326), .number = 6},
    {.text = msg(45347), .number = 7},
    {.text = msg(45499), .number = 10},
    {.text = msg(45514), .number = 11},
    {.text = qmd::fixed("JAVA Program"), .number = 12},
};

// Type 0 has its delimiter set to one blank and is updated at every call, while types 8 and 9 are
// written only when their text differs. The other types keep what is stored.
ZQRC refreshStoredType(const DefaultProgType& row, const ZQSTRING& text, ProgType& stored) {
    ZQRC rc;
    switch (row.refresh) {
        case TypeRefresh::None: return rc;
        case TypeRefresh::Delimiter: rc = stored.setDelimiter(row.delimiter); break;
        case TypeRefresh::Text:
            if (stored.getProgramType() == text) return rc;
            rc = stored.setProgramType(text);
            break;
    }
    return rc == 0 ? stored.update() : rc;
}

ZQRC keepProgType(const DefaultProgType& row) {
    const ZQSTRING text = textOf(row.text);
    ProgType type;
    ZQRC rc = type.setProgramType(text);
    if (rc == 0) rc = type.setProgNum(row.number);
    if (rc == 0) rc = type.setDelimiter(row.delimiter);
    if (rc != 0) return rc;
    ProgType stored;
    rc = stored.retrieveProgramNum(row.number);
    if (rc == 0) return refreshStoredType(row, text, stored);
    // Only "not found" may lead on to create; after another failure it is unknown whether the type
    // exists.
    if (!DIRBase::isNotFound(rc)) return rc;
    rc = type.create(1);
    return qmd::isDuplicate(rc) ? ZQRC() : rc;
}

ZQRC keepProgTypes() {
    for (const DefaultProgType& row : kProgTypes)
        if (ZQRC rc = keepProgType(row); rc != 0) return rc;
    return ZQRC();
}

// There is no lookup first: a duplicate from create means the process exists, and its stored
// values stay unchanged.
ZQRC createProcess(std::int32_t name, long processType) {
    Process process;
    ZQRC rc = process.setName(textOf(msg(name)));
    if (rc == 0) rc = process.setProcessType(processType);
    if (rc == 0) rc = process.create(1);
    return qmd::isDuplicate(rc) ? ZQRC() : rc;
}

}  // namespace

ZQRC createNewObjectsR3(const ZQSTRING& catalogueArg, const ZQSTRING& prefix) {
    ZQRC rc = refreshDefaultGroup();
    if (rc == 0) rc = createZQKeyProgParmsZQPs();
    if (rc == 0) rc = keepProgTypes();
    if (rc == 0) rc = qmd::writeSearchDefinitions();
    if (rc == 0) rc = createProcess(qmd::kFirstProcessName, 3);
    if (rc == 0) rc = createProcess(qmd::kSecondProcessName, 2);
    if (rc != 0) return rc;
    return createZQPs(catalogueArg, prefix);
}
