// UDPInstance: a program attached to one step, the common part of the step
// program (AggreFunc) and the triggered program (TrigFunc). It is a row of
// the program table (UDPBaseFunc) whose uniqueKey is the step's id followed
// by "AggreFunc" or "TrigFunc", made from a program definition (ProgFunc)
// whose fields and parameters it copies, and related to that definition and
// to its step by relationship rows whose names the concrete class gives.
// An instance is loaded joined with its definition: the name, descriptions
// and program fields come from the definition's row, the id, stamps,
// uniqueKey and form name from its own.
//
// An instance made by itself, not as one of the two concrete classes, has
// no kind and none of their relations: the operations that need them
// answer 3112.
//
// Not thread-safe; threaded callers use sync_getProgType or hold
// DIRBase::semaphore.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "ProgFunc.h"
#include "RelationCollection.h"
#include "UDPBaseFunc.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

class BusinessView;
class UDPGrouping;

// The row buffer of an instance select: the thirteen columns of the
// instance joined with its definition.
struct UDPInstanceCols_t : rowcol::RowBuffer {
    UDPInstanceCols_t();
};

class UDPInstance : public UDPBaseFunc {
public:
    UDPInstance();
    ~UDPInstance() override;
    UDPInstance(const UDPInstance&) = delete;
    UDPInstance& operator=(const UDPInstance&) = delete;

    // --- the definition's answers (UDPInstance.cpp); 3104 while not stored,
    // 3783 without a definition -------------------------------------------------------
    ZQSTRING getDelimiter(ZQRC& rc) override;
    ProgramType getProgType(ZQRC& rc);
    ProgramType sync_getProgType(ZQRC& rc);
    UDPGrouping* getUDPGrouping(ZQRC& rc);
    ProgType* getProgTypeObj(ZQRC& rc);
    // The definition and the step, owned by the instance's relations; null
    // when there is none.
    ProgFunc* getProgFunc(ZQRC& rc);
    BusinessView* getBusinessView(ZQRC& rc);
    // The program to start: "CALL PGM(...)" on an agent site of operating
    // system 4 for any program that is no stored procedure, a built-in one
    // under "QRZT/"; the program name otherwise; empty when the step or its
    // site cannot be read.
    ZQSTRING getProgramName();

    // --- checks ---------------------------------------------------------------
    // The definition's validateRelationships.
    ZQRC validate();
    // 3815 no step, 3816 no definition, 3819 two parameters with one order number.
    ZQRC validateRelationships();

    // --- making (udpinstancestore.cpp) ------------------------------------------
    // A new instance of the definition on the step bvId, with the link to
    // the definition and the definition's parameters as its own, all or
    // nothing: 3106 for a definition not stored, 3105 for a second instance
    // of one kind and definition on a step. The step writes its own link.
    ZQRC create(ProgFunc* progFunc, DIRId& bvId, int unused);
    // The source's fields and call text; 3165 for no source.
    ZQRC copy(UDPInstance* source);
    // Replaces the stored parameters, all or nothing; 3104 while not stored.
    ZQRC setProgParmList(ZQLIST<ProgParm*>* newList);

protected:
    // The concrete classes' constructor: kind 13 or 14.
    explicit UDPInstance(objectType kind);

    // Loads one instance of the relation (the definition relation's name).
    ZQRC retrieveId(DIRId& ID, const char* relation);
    // Opens the list of the definition's instances under the relation.
    ZQRC listFirstByProgFunc(DIRId& refProgId, const char* relation);
    // Opens a list: the instance select with condition (markers bound to
    // ids), 3142 (module, method, tokens classToken and the name) for no row.
    ZQRC openInstances(const ZQSTRING& condition, std::initializer_list<DIRId*> ids,
                       const char* module, const char* method, const char* classToken);
    // The next row of the open list: 3116, 3711, or 3142 (no tokens) at the end.
    ZQRC nextInstance(const char* module, const char* method);
    static ZQRC buildSelect(ZQOdbcCursor& cursor, UDPInstanceCols_t& cols);
    void populateProxy(const UDPInstanceCols_t& cols);
    // 3112 (tokens "UDPInstance", the operation) for an instance of no kind.
    ZQRC needsKind(const char* method, const char* operation) const;

    // Set by the concrete class, which owns them.
    RelationCollection<ProgFunc>* definitionRel = nullptr;
    RelationCollection<BusinessView>* stepRel = nullptr;

private:
    // The definition for one of its answers: 3104, 3783 or a load failure in rc.
    ProgFunc* definition(ZQRC& rc, const char* method);

    std::unique_ptr<ZQOdbcCursor> listCursor;
    std::unique_ptr<UDPInstanceCols_t> listCols;
    std::vector<DIRId> listIds;  // bound by the open list
    DIRString callText;
};
