// ProgFunc: a program definition, one row of the program table
// prefix.PROGFUNC2 whose uniqueKey is "ProgFunc" (object kind 17),
// registered for retrieval by kind: the program to run (program name,
// function name, form name, contact), its group, its type, the agent sites
// on which it may run, the sources of a stored procedure and its
// parameters. Step programs (AggreFunc) and triggered programs (TrigFunc)
// are made from it.
//
// Relations are written and read at once (no update needed); each needs a
// stored definition (3104). The list family (progfunclists.cpp) loads each
// row into the object itself, one list at a time.
//
// Not thread-safe; there are no sync_ wrappers.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "ListFrame.h"
#include "ProgType.h"
#include "RelationCollection.h"
#include "UDPBaseFunc.h"
#include "ZQRC.h"

class AgentSite;
class AggreFunc;
class InformationResource;
class TrigFunc;
class UDPGrouping;

class ProgFunc : public UDPBaseFunc {
public:
    ProgFunc();
    ~ProgFunc() override;
    ProgFunc(const ProgFunc&) = delete;
    ProgFunc& operator=(const ProgFunc&) = delete;

    // --- texts: memory only; over the limit 3110 and the field keeps its value
    ZQRC setFuncName(const ZQSTRING& ifuncname);
    ZQRC setContact(const ZQSTRING& iContact);
    ZQRC setVBForm(const ZQSTRING& iVBForm);
    ZQRC setProgramName(const ZQSTRING& iprogramname);

    // --- relations (ProgFunc.cpp) ----------------------------------------------
    // The group and the type replace the one held before; 3106 for none or
    // one not stored.
    ZQRC setUDPGrouping(UDPGrouping* iUDPGroup);
    UDPGrouping* getUDPGrouping(ZQRC& rc);
    ZQRC setProgTypeObj(ProgType* iprogType);
    ProgType* getProgTypeObj(ZQRC& rc);
    // The type's kind number; PROG_NOTSET and 3784 without a type that loads.
    ProgramType getProgType(ZQRC& rc);
    // The type's delimiter; empty and 3104 without a type, 3784 when it
    // cannot be loaded.
    ZQSTRING getDelimiter(ZQRC& rc) override;
    // 3102 for a site or source linked already; removing one not linked succeeds.
    ZQRC insertAgentSite(AgentSite* iAgentS);
    ZQRC removeAgentSite(AgentSite* iAgentS);
    ZQRC insertStoreProcIR(InformationResource* iIR);
    ZQRC removeStoreProcIR(InformationResource* iIR);
    // Replaces the stored parameters by those of newList, all or nothing.
    ZQRC setProgParmList(ZQLIST<ProgParm*>* newList);

    // --- storing and checks (progfuncchecks.cpp) ---------------------------------
    // Always a new id, whatever isNew says.
    ZQRC create(bool isNew);
    // With destroyRel: 3776 or 3777 while instances are made from it, then
    // its parameters and relation rows; the row last (none is success). All
    // or nothing.
    static ZQRC destroyId(DIRId& ID, bool destroyRel);
    // 3776 while step programs, 3777 while triggered programs are made from it.
    ZQRC isInUse();
    // 3746 no program name, 3784 no type, 3747 a type-0 program without a
    // function name, 3819 two parameters with one order number, 3306
    // sources on a program that is no stored procedure.
    ZQRC validateRelationships();

    // --- look-ups and lists (progfunclists.cpp): 3142 when no row matches ---------
    ZQRC retrieve(const ZQSTRING& name);
    ZQRC retrieveByProgramName(const ZQSTRING& iName);
    ZQRC retrieveByBeanClassName(const ZQSTRING& iName);
    ZQRC listFirst();
    ZQRC listFirstByGrp(DIRId& refUDPGroup);
    ZQRC listFirstByIR(DIRId& refIRId);
    ZQRC listFirstByGrpTIR(DIRId& refUDPGroup, DIRId& targetIRId);
    ZQRC listFirstBySIR(DIRId& SrcIRId);
    ZQRC listFirstBySIRTIR(DIRId& SrcIRId, DIRId& TarIRId);
    ZQRC listFirstByGrpSIR(DIRId& GrpId, DIRId& SrcIRId);
    ZQRC listFirstByGrpTIRSIR(DIRId& GrpId, DIRId& TarIRId, DIRId& SrcIRId);
    ZQRC listFirstByAgent(DIRId& refAgentId);
    ZQRC listFirstExclude();
    // 3116 no list open; 3142 at the end, which closes the list.
    ZQRC listNext();

    RelationCollection<AggreFunc>* getAggreFuncList() { return &aggreFuncRel; }
    RelationCollection<TrigFunc>* getTrigFuncList() { return &trigFuncRel; }
    RelationCollection<AgentSite>* getAgentSiteList() { return &agentSiteRel; }
    RelationCollection<InformationResource>* getStoreProcIRList() { return &sourceRel; }

private:
    // Refusals of the relation operations: 3104 (tokens: classToken, name)
    // and 3106 (tokens: "ProgFunc", word).
    ZQRC notStored(const char* method, const char* classToken) const;
    // Opens a list: condition with ids bound as parameters 1, 2, ...
    ZQRC openList(const ZQSTRING& condition, std::initializer_list<DIRId*> ids,
                  const char* method);
    // A look-up on a statement of its own: condition with value bound.
    ZQRC retrieveBy(const char* condition, const ZQSTRING& value, SQLULEN size,
                    const ZQSTRING& token, const char* method);

    // Made in this order after the parameters (UDPBaseFunc), and so deleted
    // in this order by destroyRelations.
    RelationCollection<AggreFunc> aggreFuncRel{this, "UDP_TO_AggreFuncs", 1, AggreFuncType, 0};
    RelationCollection<TrigFunc> trigFuncRel{this, "UDP_TO_TrigFuncs", 1, TrigFuncType, 0};
    RelationCollection<AgentSite> agentSiteRel{this, "UDP_TO_AgentSite", 0, AgentSiteType, 0};
    RelationCollection<UDPGrouping> groupRel{this, "UDP_TO_Grouping", 0, UDPGroupingType, 1};
    RelationCollection<ProgType> typeRel{this, "UDP_TO_ProgType", 0, ProgTypeType, 1};
    RelationCollection<InformationResource> sourceRel{this, "UDP_TO_IR", 0,
                                                      InformationResourceType, 0};
    qmd::ListCursor list;
    std::unique_ptr<UDPB22Cols_t> listRow;
    std::vector<DIRId> listIds;  // bound by the open list
};
