/*
 * Brings the built-in programs and their groups up to date in separate steps that share no state
 * beyond the database. The refresh steps look a group up and hand it, together with the agent
 * site, to the creator of its programs, so the site has to be found before them. A failed look-up
 * is answered differently from step to step: one group is created, two are handed over empty, the
 * release-8 groups end the step, and the renames skip the row. Two constant tables drive the
 * renames.
 */
#include "programrefresh.h"

#include "ProgFunc.h"
#include "UDPGrouping.h"
#include "databaseutilityprograms.h"
#include "enumTable.h"
#include "fileprograms.h"
#include "metadataprograms.h"
#include "quillmarshprograms.h"
#include "replicationprograms.h"
#include "sqlprograms.h"

namespace {

ZQSTRING text(long message) { return enumTable::NLSLoadResString(message); }

// A built-in program found by its bean class or its program name, and the
// catalogue texts it gets (0: the field stays).
struct ProgramRename {
    // Says which look-up renameBuiltInPrograms uses for value: the bean class or the program name.
    enum class Key { BeanClass, ProgramName } key;
    const char* value;
    long name;
    long shortDescription;
};

// A 0 leaves that field as the database has it: "CopyFileUsingFTP" keeps its name and gets
// description 45132, "zqpkwb" gets name 45190 and keeps its description, and "KVTWGXUtility" gets
// both.
constexpr ProgramRename kProgramRenames[] = {
    {.key = ProgramRename::Key::BeanClass, .value = "KVTWGXUtility", .name = 45492, .shortDescription = 45493},
    {.key = ProgramRename::Key::BeanClass, .value = "CopyFileUsingFTP", .name = 0, .shortDescription = 45132},
    {.key = ProgramRename::Key::ProgramName, .value = "zqpkwb", .name = 45190, .shortDescription = 0},
    {.key = ProgramRename::Key::BeanClass, .value = "KVTWGXRunstats", .name = 45417, .shortDescription = 0},
    {.key = ProgramRename::Key::BeanClass, .value = "KVTWGXReorg", .name = 45419, .shortDescription = 0},
    {.key = ProgramRename::Key::BeanClass, .value = "KVTWGXLoad", .name = 45421, .shortDescription = 0},
};

struct GroupRename {
    gType type;
    long name;
};

constexpr GroupRename kGroupRenames[] = {
    {.type = KVTJWV_UDPGROUP, .name = 45327},
    {.type = KVTKWB_UDPGROUP, .name = 45328},
};

// The group of type 18 that a database without one gets.
ZQRC createQuillmarshGroup(UDPGrouping& group) {
    (void)group.setName("Quillmarsh");
    (void)group.setJQZDefined(true);
    (void)group.setIcon("338");
    (void)group.setGroupType(QUILLMARSH_GROUP);
    (void)group.setOrdering(14);
    // The result is that of create alone; the answers of the setters above are dropped.
    return group.create(true);
}

// The companion group of a group the product defines, by its name.
ZQRC companionGroup(const ZQSTRING& groupName, UDPGrouping& companion) {
    const ZQSTRING name = groupName + "(2)";
    // Success means that the companion exists and is loaded, so it is returned at once, as is any
    // failure other than "not found". Only "not found" goes on to create it: for a group "Reports"
    // that is "Reports(2)". Either way the caller's object then holds the companion.
    ZQRC rc = companion.retrieve(name);
    if (!DIRBase::isNotFound(rc)) return rc;
    rc = companion.setName(name);
    if (rc == 0) rc = companion.setGroupType(USERDEFINED_GROUP);
    if (rc == 0) rc = companion.create(true);
    return rc;
}

// The user programs of one group the product defines moved to its companion.
ZQRC moveUserPrograms(UDPGrouping& group) {
    ProgFunc program;
    DIRId groupId = group.getDIRId();
    for (ZQRC listed = program.listFirstByGrp(groupId); listed == 0; listed = program.listNext()) {
        // Non-zero marks a program that the product defined; it stays in its group.
        if (program.getJQZDefined() != 0) continue;
        UDPGrouping companion;
        // Looked up anew for each user program: the first one creates the companion, later ones
        // find it. A group without user programs therefore gets no companion.
        if (ZQRC rc = companionGroup(group.getName(), companion); rc != 0) return rc;
        if (ZQRC rc = program.setUDPGrouping(&companion); rc != 0) return rc;
    }
    return ZQRC();  // the listing's end, whatever it answered
}

}  // namespace

ZQRC findDefaultAgentSite(AgentSite& site) {
    ZQRC rc = site.retrieveDefault();
    // A missing default site becomes success, so a caller can't tell from the result whether site
    // was filled.
    if (DIRBase::isNotFound(rc)) return ZQRC();
    return rc;
}

ZQRC refreshProgramGroups(AgentSite& site) {
    {
        // Each group gets an object of its own, so that no field of one look-up carries over into
        // the next.
        UDPGrouping group;
        (void)group.retrieveByType(KVT_OLD_KVTPROGRAMS);  // none: the creator gets the empty group
        if (ZQRC rc = createKVTProgGroupZQPS(&site, &group); rc != 0) return rc;
    }
    {
        UDPGrouping group;
        ZQRC rc = group.retrieveByType(QUILLMARSH_GROUP);
        // "Not found" is replaced by the result of the creation; any other look-up failure keeps
        // rc non-zero, skips the creator and is returned.
        if (DIRBase::isNotFound(rc)) rc = createQuillmarshGroup(group);
        if (rc == 0) rc = createQuillmoorZQPS(&site, &group);
        if (rc != 0) return rc;
    }
    UDPGrouping group;
    (void)group.retrieveByType(FILE_GROUP);
    return createFileGroupZQPS(&site, &group);
}

ZQRC refreshRelease8Programs(AgentSite& site) {
    UDPGrouping replication;
    // These groups are found by their catalogue name, not by type, so the name stored in the
    // database has to match the text that the catalogue gives in this run.
    ZQRC rc = replication.retrieve(text(45372));
    if (rc == 0) rc = createReplicationPrograms(&site, &replication);
    if (rc != 0) return rc;
    UDPGrouping group;
    rc = group.retrieve(text(45323));
    if (rc == 0) rc = createSQLPrograms(&site, &group);
    // The same object is loaded again for the metadata group, which is possible because the SQL
    // creator has finished with it.
    if (rc == 0) rc = group.retrieve(text(45280));
    if (rc == 0) rc = createMetaGroupZQPS(&site, &group);
    return rc;
}

ZQRC moveUserProgramsToCompanionGroups() {
    UDPGrouping group;
    // The outer listing runs over the groups, and moveUserPrograms runs its own over the programs
    // of the current one. The first failed move ends both.
    for (ZQRC listed = group.listFirst(); listed == 0; listed = group.listNext())
        if (group.getJQZDefined() != 0)
            if (ZQRC rc = moveUserPrograms(group); rc != 0) return rc;
    return ZQRC();  // the listing's end, whatever it answered
}

ZQRC renameBuiltInPrograms() {
    ProgFunc program;
    for (const ProgramRename& r : kProgramRenames) {
        const ZQRC found = r.key == ProgramRename::Key::BeanClass ? program.retrieveByBeanClassName(r.value)
                                                                   : program.retrieveByProgramName(r.value);
        // A row that isn't found is passed over, so a database lacking one of these programs still
        // gets the other renames.
        if (found != 0) continue;
        if (r.name != 0) (void)program.setName(text(r.name));
        if (r.shortDescription != 0) (void)program.setShortDescription(text(r.shortDescription));
        // The setters change the loaded object; update writes it. A failure here ends the step
        // with the later rows not yet renamed.
        if (ZQRC rc = program.update(); rc != 0) return rc;
    }
    return ZQRC();
}

ZQRC renameBuiltInGroups() {
    for (const GroupRename& r : kGroupRenames) {
        UDPGrouping group;
        if (group.retrieveByType(r.type) != 0) continue;
        (void)group.setName(text(r.name));
        if (ZQRC rc = group.update(); rc != 0) return rc;
    }
    return ZQRC();
}
