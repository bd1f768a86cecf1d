/*
 * Writes program groups, program definitions and their parameters, and ties them together with
 * relation records. A program pulls in what it refers to: its group, agent sites and sources go
 * out first, then the program and its parameters, then the records between them. The shared
 * Tag_ExpList keeps a definition from being written twice, so the exporters may call each other
 * freely for the same group or site. Failures are thrown as ZQRC.
 */
#include "exportprograms.h"

#include <vector>

#include "AgentSite.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "Tag_ExpList.h"
#include "UDPGrouping.h"
#include "exportparms.h"
#include "exportsecurity.h"
#include "exportsource.h"
#include "tagframes.h"

namespace {

constexpr int kGroup = DIRBase::UDPGroupingType, kProgram = DIRBase::ProgFuncType, kParm = DIRBase::ProgParmType,
              kSite = DIRBase::AgentSiteType, kSource = DIRBase::InformationResourceType;

using G = UDPGrouping;
using P = ProgFunc;

constexpr ExportParm<G> kGroupParms[] = {
    {u"NAME", [](G& g) { return g.getName(); }, ValueForm::LongText},
    shortDescriptionParm<G>(),
    longDescriptionParm<G>(),
    {u"CONTACT", [](G& g) { return g.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"PGRTYPE", [](G& g) { return tag_decimal(g.getGroupType()); }, ValueForm::Number},
};

// The program's type; export_UDP passes over a program without one first.
ProgType& typeOf(P& p) {
    ZQRC rc;
    ProgType* type = p.getProgTypeObj(rc);
    throwIfFailed(rc);
    return *type;
}

// PGMTYPE is read from the related type object, not from the program itself, so groupOfWritable
// must have found that type before this table is used.
constexpr ExportParm<P> kProgramParms[] = {
    {u"NAME", [](P& p) { return p.getName(); }, ValueForm::LongText},
    {u"PGMNAME", [](P& p) { return p.getProgramName(); }, ValueForm::Text},
    shortDescriptionParm<P>(),
    longDescriptionParm<P>(),
    {u"PGMTYPE", [](P& p) { return tag_decimal(typeOf(p).getProgNum()); }, ValueForm::Number},
    {u"PGMFCNAM", [](P& p) { return p.getFuncName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"PGMCONTA", [](P& p) { return p.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"USERID", [](P& p) { return p.getUserid(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"PGMBEAN", [](P& p) { return p.getBeanClassName(); }, ValueForm::Raw, Written::IfNotEmpty},
};

// PRMDATA is read only for a parameter that is no password, so that no
// password, in clear or enciphered, reaches the file.
constexpr ExportParm<ProgParm> kParmParms[] = {
    {u"NAME", [](ProgParm& p) { return p.getName(); }, ValueForm::LongText},
    shortDescriptionParm<ProgParm>(),
    {u"PRMORDER", [](ProgParm& p) { return tag_decimal(p.getOrderNo()); }, ValueForm::Number},
    {.name = u"PRMDATA",
     .value = [](ProgParm& p) { return p.getParmData(); },
     .form = ValueForm::Text,
     .present = [](ProgParm& p) { return p.getParmDataType() != PASSWORD; }},
    {u"PRMTYPE", [](ProgParm& p) { return tag_decimal(p.getParmDataType()); }, ValueForm::Number},
    {u"PRMID", [](ProgParm& p) { return idOf(p); }},
};

// The program's group, or null with a warning when the program cannot be
// imported for want of its group or its type.
UDPGrouping* groupOfWritable(Tag_File& file, P& program) {
    ZQRC rc;
    UDPGrouping* group = related_or_none(program.getUDPGrouping(rc), rc);
    const char* missing = group == nullptr ? "its program group" : nullptr;
    // The type is looked up only once the group is found, so the warning names one cause: a
    // program lacking both is reported for its group.
    if (missing == nullptr && related_or_none(program.getProgTypeObj(rc), rc) == nullptr) missing = "its program type";
    if (missing == nullptr) return group;
    export_warning(file, "skipping the " + describe(program, program.getName()) + ": " + missing +
                             " is not in the control database");
    // The caller does not list a program turned away here, so a later call for it checks again and
    // repeats the warning.
    return nullptr;
}

}  // namespace

ZQRC export_UDPGrouping(Tag_File& file, UDPGrouping& group) {
    // Writes the group even when it has no programs. export_UDP asks for the group again for each
    // program it writes, and those calls return at once because it is listed by then.
    throwIfFailed(export_UDPGroup(file, group));
    ProgFunc program;
    DIRId groupId = group.getDIRId();
    walk_listing([&] { return program.listFirstByGrp(groupId); }, [&] { return program.listNext(); },
                 [&] {
                     Euit_ParmList programKeys;
                     throwIfFailed(export_UDP(file, program, programKeys));
                 });
    return ZQRC();
}

ZQRC export_UDPGroup(Tag_File& file, UDPGrouping& group) {
    Euit_ParmList groupKeys;
    // The order of the two tests matters: addElem runs first, so a built-in group is entered in
    // the list although no object is written for it.
    if (Tag_ExpList::getList().addElem(&group, groupKeys) != 0 || group.getJQZDefined() != 0) return ZQRC();
    export_objHeader(file, kGroup);
    export_parms<G>(file, kGroupParms, group, {kGroup, group.getName()});
    export_objFooter(file, kGroup);
    file.write_chkpid();
    return ZQRC();
}

ZQRC export_UDP(Tag_File& file, ProgFunc& program, Euit_ParmList& programKeys) {
    Tag_ExpList& list = Tag_ExpList::getList();
    // Only looks the program up instead of adding it, since it may yet be passed over and must
    // then stay unlisted.
    if (list.qmdInList(&program) != 0) {
        Tag_ExpList::getKeys(&program, programKeys);
        return ZQRC();
    }
    // Stays null for a built-in program, because the && below then skips the lookup. A null from
    // the lookup itself returns early, so after the listing a null group can only mean built in.
    UDPGrouping* group = nullptr;
    if (program.getJQZDefined() == 0 && (group = groupOfWritable(file, program)) == nullptr) {
        Tag_ExpList::getKeys(&program, programKeys);
        return ZQRC();
    }
    (void)list.addElem(&program, programKeys);
    if (group == nullptr) return ZQRC();  // built in

    const TagObject self{kProgram, program.getName()};
    throwIfFailed(export_UDPGroup(file, *group));
    // The sites and sources must precede the program and their records must follow it, so their
    // keys are collected here during the walks.
    std::vector<Euit_ParmList> siteKeys, sourceKeys;
    walk_related(file, *program.getAgentSiteList(), self, [&](AgentSite& site) {
        throwIfFailed(export_AgentSite(file, site));
        Tag_ExpList::getKeys(&site, siteKeys.emplace_back());
    });
    walk_related(file, *program.getStoreProcIRList(), self, [&](InformationResource& source) {
        throwIfFailed(export_InfoRes(file, source));
        Tag_ExpList::getKeys(&source, sourceKeys.emplace_back());
    });

    export_objHeader(file, kProgram);
    export_parms<P>(file, kProgramParms, program, self);
    export_objFooter(file, kProgram);
    // Each parameter writes a record from the program, so this comes after the program's footer.
    export_ProgParms(file, program, programKeys, kProgram);

    Euit_ParmList groupKeys;
    Tag_ExpList::getKeys(group, groupKeys);
    // A program with two sites and one source gets four records here: one from its group, two to
    // the sites and one to the source.
    export_relation(file, kGroup, groupKeys, kProgram, programKeys, true);
    for (const Euit_ParmList& keys : siteKeys) export_relation(file, kProgram, programKeys, kSite, keys, false);
    for (const Euit_ParmList& keys : sourceKeys) export_relation(file, kProgram, programKeys, kSource, keys, true);
    file.write_chkpid();
    return ZQRC();
}

// Takes the base class and the object type so that definitions and instances can share it. It
// writes no checkpoint; export_UDP writes its own after the remaining records.
void export_ProgParms(Tag_File& file, UDPBaseFunc& owner, const Euit_ParmList& ownerKeys, int ownerType) {
    walk_related(file, *owner.getProgParmsList(), {ownerType, owner.getName()}, [&](ProgParm& parm) {
        throwIfFailed(export_ProgParm_forUDP(file, parm, ownerKeys, ownerType));
    });
}

ZQRC export_ProgParm_forUDP(Tag_File& file, ProgParm& parm, const Euit_ParmList& ownerKeys, int ownerType) {
    Euit_ParmList parmKeys;
    // Returning here skips the record as well as the object, so a parameter is tied to the owner
    // it was first exported with.
    if (Tag_ExpList::getList().addElem(&parm, parmKeys) != 0) return ZQRC();
    export_objHeader(file, kParm);
    export_parms<ProgParm>(file, kParmParms, parm, {kParm, parm.getName()});
    export_objFooter(file, kParm);
    export_relation(file, ownerType, ownerKeys, kParm, parmKeys, true);
    return ZQRC();
}
