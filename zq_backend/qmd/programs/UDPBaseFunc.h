// UDPBaseFunc: the row of the program table prefix.PROGFUNC2 that program
// definitions (ProgFunc, uniqueKey "ProgFunc") and program instances on
// steps (uniqueKey: the step's id and "AggreFunc" or "TrigFunc") share,
// with the program's parameter list (its parameter relation chosen by the
// concrete class's kind, progrelations.h) and the parameter strings built
// from it.
//
// Not thread-safe; threaded callers go through the program instances'
// sync_ wrappers or hold DIRBase::semaphore.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DIRBase.h"
#include "ProgParm.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

// The row buffer of a program select: its eight own columns.
struct UDPB22Cols_t : rowcol::RowBuffer {
    UDPB22Cols_t();
};

class UDPBaseFunc : public DIRBase {
public:
    // A program row of no kind: it reads any program row (retrieveId) and
    // answers the base's delimiter; its parameter collection names no
    // relation, so it holds no parameters.
    UDPBaseFunc();
    ~UDPBaseFunc() override;
    UDPBaseFunc(const UDPBaseFunc&) = delete;
    UDPBaseFunc& operator=(const UDPBaseFunc&) = delete;

    // The text between parameter values: "BASE" here; the concrete classes
    // give their program type's.
    virtual ZQSTRING getDelimiter(ZQRC& rc);

    ZQRC setJQZDefined(const int& flag);
    ZQRC setBeanClassName(const ZQSTRING& text);
    // At most 128 characters, else 3110 and the field keeps its value.
    ZQRC setUserid(const ZQSTRING& text);
    ZQSTRING getProgramName() const { return programName; }
    ZQSTRING getFuncName() const { return funcName; }
    ZQSTRING getUniqueKey() const { return uniqueKey; }
    ZQSTRING getContact() const { return contact; }
    ZQSTRING getUserid() const { return userid; }
    ZQSTRING getVBForm() const { return VBForm; }
    ZQSTRING getBeanClassName() const { return beanClassName; }
    int getJQZDefined() const { return JQZDefined; }
    DIRId getProgFuncId() const { return progFuncId; }
    int isValid() const { return valid; }

    // --- the parameters ---------------------------------------------------------
    RelationCollection<ProgParm>* getProgParmsList() { return parmRel.get(); }
    // The parameters, loaded afresh by order number. The objects of an
    // earlier call leave the list but stay alive, owned by the program, so
    // that pointers a caller still holds stay valid until it is destroyed.
    ZQLIST<ProgParm*>* getProgParmList(ZQRC& rc);
    // The values joined by the delimiter; empty for no parameters.
    ZQSTRING getProgParms(ZQRC& rc);
    // " PARM(" list: NUMERIC values bare, the others between single quotes
    // with every quote inside doubled, so that a value stays one
    // parameter; empty for no parameters.
    ZQSTRING getProgParmsHUVEK(ZQRC& rc);
    // Links a stored parameter (3104 while the program is not stored, 3106
    // for none, 3103 for one not stored).
    ZQRC insertProgParm(ProgParm* parm);

    // --- the row ---------------------------------------------------------------------
    // 3812 for no name; 3105 for a name its kind of row has already. Marks
    // the program stored only when the insert succeeded.
    ZQRC create(int isNew);
    // 3104 while not stored; 3119 when changed since read.
    ZQRC update();
    // Any program row, definition or instance; 3142 when there is none.
    ZQRC retrieveId(DIRId& ID);

protected:
    // kind: the concrete class's (17, 13, 14), which picks the parameter
    // relation; descriptionName: its long description's text name.
    UDPBaseFunc(objectType kind, const char* descriptionName);

    ZQRC verify_attributes();
    static ZQRC buildSelect(DIRSelect& select, UDPB22Cols_t& cols);
    void populateProxy(const UDPB22Cols_t& cols);

    // --- what definitions and instances share (udpshared.cpp) -------------------
    // Replaces every stored parameter by those of newList (an empty list
    // leaves none), all or nothing; the in-memory list is not touched.
    ZQRC replaceParms(ZQLIST<ProgParm*>* newList);
    // 3819 (module, method, token: the name) when two parameters share an
    // order number. Each is compared with its predecessor in order-number
    // order, so that a repeat anywhere is found, not only one of the first.
    ZQRC checkParmOrder(const char* module, const char* method);
    // Forgets what the relations and the long description read for the
    // previous row of a list, so that they are read again for the next.
    void forgetRelations();
    // Deletes the program row of ID as one unit. loaded: the program of ID,
    // read by the caller, whose parameters and relation rows go first; null
    // deletes the row alone. method: the comment of a failure.
    static ZQRC destroyProgram(DIRId& ID, UDPBaseFunc* loaded, const char* method);

    ZQSTRING programName;
    ZQSTRING funcName;
    ZQSTRING uniqueKey;
    ZQSTRING contact;
    ZQSTRING userid;
    ZQSTRING VBForm;
    std::int32_t JQZDefined = 0;
    ZQSTRING beanClassName;
    DIRId progFuncId;
    int valid = 0;

private:
    // Inserts (isNew as SQLInsert takes it) or updates the row.
    ZQRC writeRow(int isNew, bool asUpdate);
    // Walks the parameters by order number: append(parm, separator).
    template <class Append>
    ZQRC walkParms(Append&& append);

    std::unique_ptr<ZQLIST<ProgParm*>> parmList;
    std::vector<std::unique_ptr<ProgParm>> parmObjects;  // every object the list ever held
    std::unique_ptr<RelationCollection<ProgParm>> parmRel;
};
