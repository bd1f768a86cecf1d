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
// Not thread-safe; threaded callers use sync_getProgType and
// sync_getTokenizedParms, or hold DIRBase::semaphore.
#pragma once

#include <initializer_list>
#include <memory>
#include <optional>
#include <vector>

#include "ProgFunc.h"
#include "RelationCollection.h"
#include "UDPBaseFunc.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

class AgentSite;
class BusinessView;
class InformationResource;
class TimeStamp;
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

    // --- parameter tokens for a run (tokensubstitution.cpp) ---------------------
    // The texts below hold the values of password tokens and parameters in
    // clear, as the agent needs them: nothing here writes them to a trace or
    // a failure record, and callers must not either.
    //
    // The parameter string (the " PARM(" form on an agent site of operating
    // system 4) with the program tokens and then the step's own tokens
    // replaced for the run of assocBV at tokenTS in edition bvEdtn, started
    // by the step parentBVId in its edition parentbvEdtn ("0000000000" or
    // "XXXXXXXXXX": no parent step). 3104 for an instance or a step not
    // stored, and for an instance whose step cannot be reached.
    ZQSTRING getTokenizedParms(BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn,
                               DIRId parentBVId, long parentbvEdtn, ZQRC& rc);
    ZQSTRING getTokenizedParms(BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn, ZQRC& rc);
    // The first form under DIRBase::semaphore, held for the whole substitution.
    ZQSTRING sync_getTokenizedParms(BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn,
                                    DIRId parentBVId, long parentbvEdtn, ZQRC& rc);
    // tokenData with its tokens replaced as getTokenizedParms does.
    ZQSTRING getTokenizedParm(ZQSTRING& tokenData, BusinessView* assocBV, TimeStamp& tokenTS,
                              long bvEdtn, DIRId parentBVId, long parentbvEdtn, ZQRC& rc);

    // --- invocation texts (invocationtext.cpp) ------------------------------------
    // The parameter values joined by the delimiter; for the e-mail
    // notification program (kind 6) its labelled blocks, with "PARENT."
    // tokens in the subject and message and the step's recipients. Empty on
    // failure.
    ZQSTRING getProgParms(ZQRC& rc);
    // "CALL program ( ? , ? )", one marker per parameter, also kept as the
    // call text; a single blank on failure. The step, stamp and edition of
    // the second form are not used.
    ZQSTRING getCallStmt(ZQRC& rc);
    ZQSTRING getCallStmt(BusinessView* assocBV, TimeStamp& tokenTS, long bvEdtn, ZQRC& rc);
    // "CALL program (" + the parameter string + ")" with every PASSWORD
    // value masked; tokens are not replaced.
    ZQSTRING getShowCommand(ZQRC& rc);
    // What getShowCommand shows in place of a PASSWORD value.
    static constexpr const char* kPasswordMask = "********";
    // A step's SELECT statement as one value of a program's command line,
    // as "&STMT" stands for it: line feeds as blanks, one enclosing pair of
    // double quotes taken off, the inner double quotes escaped
    // (getNameSingleDQ), then enclosed in double quotes. The catalogue
    // repairs stored "&STMT" values to the same form.
    static ZQSTRING quotedSTMT(std::u16string statement);

protected:
    // --- the token grammar (parmtokens.h) -------------------------------------------
    // Appends the token text at the start of pchInString to tokenStr and
    // returns its length; 0 with the delimiter's failure in rc.
    long getTokLen(const ZQSTRING& pchInString, ZQSTRING& tokenStr, ZQRC& rc);
    int validateToken(const ZQSTRING& tok);
    static ZQSTRING getNameSingleDQ(const ZQSTRING& nameTODO);

    // --- the substitution (tokensubstitution.cpp) ------------------------------------
    // The program tokens of inStr replaced; the parent step is loaded once
    // per call. A getter's failure ends it with the text built before that
    // token and the comment "UDPInstance::replaceUDPTokens".
    ZQSTRING replaceUDPTokens(long bvEdtn, const ZQSTRING& inStr, const TimeStamp& tokenTS,
                              DIRId parentBVId, long parentbvEdtn, ZQRC& rc);
    // The value of the token whose "&" is at offset in str into tok_val;
    // returns the length of its token text.
    long substitute_tok(const ZQSTRING& str, long bvEdtn, ZQSTRING& tok_val, long offset,
                        const TimeStamp& tokenTS, BusinessView* pbv, long parentbvEdtn, ZQRC& rc);
    // The value of one token text, by the token table in its order; "&" +
    // tok for a text that names no token.
    ZQSTRING getTokVal(long bvEdtn, const ZQSTRING& tok, const TimeStamp& tokenTS,
                       BusinessView* pbv, long parentbvEdtn, ZQRC& rc);

    // --- token values of the step's definition (tokenvalues.cpp) -----------------------
    // tok as written ("TDB", "PARENT.TDB"); pbv the parent step or null.
    ZQSTRING getNP(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTARGETS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTDB(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTUID(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTPWD(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTTBN(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getNSIR(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSOURCES(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSDB(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSUID(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSPWD(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getNSTB(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSTBNS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSTMT(const ZQSTRING& tok, const TimeStamp& tokenTS, long bvEdtn, BusinessView* pbv,
                     long pbvEdtn, ZQRC& rc);
    ZQSTRING getSCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getBVNAME(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTargetTableSpace(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getTargetTableIndexSpace(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getProgramManagedOutputResources(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getHIDDENDRS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSAPCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getWEBCONNECT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);

    // --- token values of the runs (tokenvaluesruns.cpp) ----------------------------------
    ZQSTRING getNSBE(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSBES(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getROWCNT(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getROWCNTLAST(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getSCHEDULETS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getCOMPLETEDTS(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getAGENTSITE(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getNUMRETRIES(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getPROCESSNAME(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    ZQSTRING getRC(const ZQSTRING& tok, BusinessView* pbv, long bvEdtn, long parentbvEdtn, ZQRC& rc);
    ZQSTRING getRCMESSAGE(const ZQSTRING& tok, BusinessView* pbv, long bvEdtn, long parentbvEdtn,
                          ZQRC& rc);

    // --- invocation text (invocationtext.cpp) ----------------------------------------------
    // Builds the CALL statement into the call text; 3104 while not stored.
    ZQRC genCallStmt();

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
    // The next row of the open list: 3116, or 3142 (no tokens) at the end.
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
    // The token's step: pbv for the "PARENT." form, else the own step; null
    // with rc 0 when there is none, null with a failure of the own step.
    BusinessView* tokenStep(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc);
    // A database name, user id or password of the step's target (source)
    // resource, with the parent keyword rule of user ids and passwords.
    ZQSTRING resourceValue(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc, bool target,
                           ZQSTRING (*field)(const InformationResource&), const char* parentKeyword);
    // Four values of getters joined by the delimiter; empty at a failure.
    using Getter = ZQSTRING (UDPInstance::*)(const ZQSTRING&, BusinessView*, ZQRC&);
    ZQSTRING fourValues(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc,
                        std::initializer_list<Getter> getters);
    // The schedule or completion stamp of SCHEDULETS and COMPLETEDTS.
    ZQSTRING editionStamp(const ZQSTRING& tok, BusinessView* pbv, ZQRC& rc, bool completed);
    // The process name of the notification program run without a parent
    // step: the first success follow-up process, replaced by the failure one
    // (preferFailure) or only taken when there is no success one.
    bool notificationProcess(BusinessView* pbv, ZQRC& rc, bool preferFailure, ZQSTRING& process);
    // The parameter string; PASSWORD values masked when mask is set.
    ZQSTRING parameterString(ZQRC& rc, bool mask);
    // One run of replaceUDPTokens and the step's own tokens over text.
    ZQSTRING tokenizeForRun(const ZQSTRING& text, BusinessView* assocBV, TimeStamp& tokenTS,
                            long bvEdtn, DIRId parentBVId, long parentbvEdtn, ZQRC& rc);

    // What one substitution reads once, for the instance and every token
    // getter: the instance's step and that step's agent site, the
    // definition, and the delimiter and kind of the definition's type.
    // Outside a substitution each answer reads its relations again; within
    // one, which holds the metadata lock in the caller's unit of work, a
    // second read finds the same rows. Only answers read without a failure
    // are kept: a failing read is made again, and fails as before.
    struct RunReads {
        std::optional<BusinessView*> step;
        std::optional<AgentSite*> site;
        std::optional<ProgFunc*> definition;
        std::optional<ZQSTRING> delimiter;
        std::optional<ProgramType> kind;
    };
    // Keeps a RunReads for the scope's duration; an inner scope uses the outer one's.
    class RunScope;
    RunReads* run = nullptr;
    // In a substitution: the delimiter and kind from one read of the type.
    void keepTypeOfRun();
    // The step's agent site, kept for the instance's own step in a substitution.
    AgentSite* siteOf(BusinessView& step, ZQRC& rc);
    // The delimiter for the tokens of one substitution: read once when it
    // begins (getDelimiter reads the definition's type from the control
    // database), the getters and the token grammar take it from the run.
    ZQSTRING delimiterOfRun(ZQRC& rc) { return getDelimiter(rc); }

    // The open list and its row buffer, declared before it: the statement goes first.
    std::unique_ptr<UDPInstanceCols_t> listCols;
    qmd::ListCursor list;
    DIRString callText;
};
