// The steps in a relation to another metadata object: a subject, a
// process, a cube, a program definition, a primary key, a table; and the
// child steps of a step. Each is one "rztid in" sub-select chain over the
// relationship table, so a step reached by two paths comes once.
#include <string>
#include <vector>

#include "BusinessView.h"
#include "DataResource.h"
#include "RelationCollectionBase.h"
#include "ZQConfiguration.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// "select <column> from relationship where relation_name='<relation>' and
// <by><condition>": one link of a chain of relation rows.
ZQSTRING related(const char* column, const char* relation, const char* by, const ZQSTRING& condition) {
    return ZQSTRING("select ") + column + " from " + relationship() + " where relation_name='" + relation +
           "' and " + by + condition;
}

ZQSTRING stepsIn(const ZQSTRING& steps) { return " where rztid in (" + steps + ")"; }

// The steps on the given side of the relation's rows whose other side is
// the parameter.
ZQSTRING targetsOf(const char* relation) { return stepsIn(related("target_rztid", relation, "source_rztid", " = ?")); }
ZQSTRING sourcesOf(const char* relation) { return stepsIn(related("source_rztid", relation, "target_rztid", " = ?")); }

// The steps whose program instance of the relation is made from the
// program definition (parameter) through the instance relation.
ZQSTRING byProgram(const char* stepRelation, const char* instanceRelation) {
    return related("source_rztid", stepRelation, "target_rztid",
                   " in (" + related("source_rztid", instanceRelation, "target_rztid", " = ?") + ")");
}

ZQRC noObject(const char* method) { return qmd::failure(qmd::kNoDefinitionToList, kBVModule, method); }

}  // namespace

ZQRC BusinessView::listFirstBySubject(DIRId& collId) {
    constexpr const char* kMethod = "BusinessView::listFirstBySubject";
    return openList({.method = kMethod, .signature = "BusinessView::listFirstBySubject(DIRId & collId)",
                     .where = targetsOf("COLL_TO_BV"), .ids = {collId}});
}

ZQRC BusinessView::listFirstByProcess(DIRId& processId) {
    constexpr const char* kMethod = "BusinessView::listFirstByProcess";
    return openList({.method = kMethod, .signature = "BusinessView::listFirstByProcess(DIRId & processId)",
                     .where = targetsOf("Process_TO_BV") + " ORDER BY NAME", .ids = {processId}});
}

ZQRC BusinessView::listFirstByOLAPCube(DIRId& cubeId) {
    constexpr const char* kMethod = "BusinessView::listFirstByOLAPCube";
    return openList({.method = kMethod, .signature = "BusinessView::listFirstByOLAPCube(DIRId & id)",
                     .where = sourcesOf("BV_TO_OLAPCube"), .ids = {cubeId}});
}

ZQRC BusinessView::listFirstByUDP(DIRId& UDPId) {
    constexpr const char* kMethod = "BusinessView::listFirstByUDP";
    // Populated by an instance of the program (parameter 1), or triggering
    // one after the run (parameter 2).
    return openList({.method = kMethod, .signature = "BusinessView::listFirstByUDP(DIRId & UDPId)",
                     .where = stepsIn(byProgram("BV_TO_AggregFunc", "UDP_TO_AggreFuncs") + " UNION " +
                                      byProgram("BV_TO_TrigFunc", "UDP_TO_TrigFuncs")),
                     .ids = {UDPId, UDPId}});
}

ZQRC BusinessView::listFirstByPrimaryKey(DIRId& PrimaryKeyId) {
    constexpr const char* kMethod = "BusinessView::listFirstByPrimaryKey";
    // Target tables with a foreign key that refers to the primary key.
    const ZQSTRING foreignKeys = related("source_rztid", "PrimK_TO_ForeignK", "target_rztid", " = ?");
    const ZQSTRING tables =
        related("source_rztid", "DR_TO_ForeignKey_Rel", "target_rztid", " in (" + foreignKeys + ")");
    return openList({.method = kMethod, .signature = "BusinessView::listFirstByPrimaryKey(DIRId & PrimaryKeyId)",
                     .where = stepsIn(related("source_rztid", "BV_TO_Output_DR", "target_rztid",
                                              " in (" + tables + ")")),
                     .ids = {PrimaryKeyId}});
}

ZQRC BusinessView::listFirstByUDPManagedDR(DataResource* UDPManagedDR) {
    constexpr const char* kMethod = "BusinessView::listFirstByUDPManagedDR";
    if (!UDPManagedDR) return noObject(kMethod);
    return openList({.method = kMethod,
                     .signature = "BusinessView::listFirstByUDPManagedDR(DataResource * UDPManagedDR)",
                     .where = sourcesOf("BV_TO_UDPManagedDR"), .ids = {UDPManagedDR->getDIRId()}});
}

ZQRC BusinessView::listFirstByHiddenDR(DataResource* hiddenDR) {
    constexpr const char* kMethod = "BusinessView::listFirstByHiddenDR";
    if (!hiddenDR) return noObject(kMethod);
    return openList({.method = kMethod, .signature = "BusinessView::listFirstByHiddenDR(DataResource * hiddenDR)",
                     .where = sourcesOf("BV_TO_Hidden_DR"), .ids = {hiddenDR->getDIRId()}});
}

namespace {

// Inside a dispatch's keep: true when the step's links and those of every
// table it reads, as kept, show no other step writing one of those tables
// (as target or through its program), which is what the children's
// statement would find. False when that cannot be told from what is kept.
bool knownChildless(const DIRId& parent) {
    std::vector<DIRId> inputs;
    if (!RelationCollectionBase::keptRelated(parent, "BV_TO_Input_DR", 0, true, inputs)) return false;
    for (const DIRId& input : inputs)
        for (const char* writes : {"BV_TO_Output_DR", "BV_TO_UDPManagedDR"}) {
            std::vector<DIRId> writers;
            if (!RelationCollectionBase::keptRelated(input, writes, 1, false, writers)) return false;
            for (const DIRId& writer : writers)
                if (!(writer == parent)) return false;
        }
    return true;
}

}  // namespace

ZQRC BusinessView::listFirstChildBV(BusinessView* parentBV) {
    constexpr const char* kMethod = "BusinessView::listFirstChildBV";
    if (!parentBV) return noObject(kMethod);
    // The children follow from the data flow: every other step that writes,
    // as target or through its program, a table that the step reads.
    const DIRId parent = parentBV->getDIRId();
    const ZQSTRING r = relationship();
    return openList({.method = kMethod, .signature = "BusinessView::listFirstChildBV(BusinessView * parentBV)",
                     .where = " where rztid <> ? and rztid in (select source_rztid from " + r +
                              " where relation_name in ('BV_TO_Output_DR', 'BV_TO_UDPManagedDR') and "
                              "target_rztid in (" + related("target_rztid", "BV_TO_Input_DR", "source_rztid", " = ?") +
                              "))",
                     .ids = {parent, parent},
                     .knownEmpty = knownChildless(parent)});
}
