// ProgType: a program type, one row of the control table prefix.PROGTYPE
// (object kind 20), registered for retrieval by kind: a display name, the
// program kind number (ProgramType) on which the system acts, and the
// delimiter between a program's parameter values. The program definitions
// of the type are its "UDP_TO_ProgType" partners (the definition as source).
//
// Not thread-safe; no sync_ wrappers.
#pragma once

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

class ProgFunc;

// The program kind numbers that have names; the others are plain numbers.
enum ProgramType : std::int32_t { PROG_DLL = 0, PROG_CMD = 1, PROG_EXE = 2, PROG_NOTSET = 3 };
// The kind number of a stored procedure: the one kind that may read sources
// of its own and that is called by a CALL statement.
inline constexpr std::int32_t kStoredProcedureKind = 4;

// The row buffer of a type select: its three own columns.
struct PTypeKVT2Cols_t : rowcol::RowBuffer {
    PTypeKVT2Cols_t();
};

class ProgType : public DIRBase {
public:
    ProgType();
    ~ProgType() override;
    ProgType(const ProgType&) = delete;
    ProgType& operator=(const ProgType&) = delete;

    // At most 100 characters, else 3110 and the field keeps its value.
    ZQRC setProgramType(const ZQSTRING& inputType);
    ZQRC setProgNum(std::int32_t inputNum);
    ZQRC setDelimiter(const ZQSTRING& inputDel);
    ZQSTRING getProgramType() const { return programType; }
    std::int32_t getProgNum() const { return progNum; }
    ZQSTRING getDelimiter() const { return delimiter; }
    int isValid() const { return valid; }

    // Marks the type stored only when the insert succeeded; 3105 for an id taken.
    ZQRC create(int isNew);
    // 3104 while not stored; 3119 when changed since read.
    ZQRC update();
    // Each 3142 when no row matches; the first row the database gives when
    // several do. The type counts as not stored after a failed retrieve.
    ZQRC retrieveId(DIRId& ID);
    ZQRC retrieveProgramType(const ZQSTRING& programtype);
    ZQRC retrieveProgramNum(std::int32_t programN);
    // Every type, in the database's order; 3142 at the end.
    ZQRC listFirst();
    ZQRC listNext();

    RelationCollection<ProgFunc>* getProgFuncList() { return &definitions; }

protected:
    static ZQRC buildSelect(DIRSelect& sparm, PTypeKVT2Cols_t& PTypeCols);
    void populateProxy(const PTypeKVT2Cols_t& PTypeCols);

private:
    // Inserts (isNew as SQLInsert takes it) or updates the row.
    ZQRC writeRow(int isNew, bool asUpdate);
    // A retrieve with one condition (empty: by id) on a statement of its own.
    ZQRC retrieveWhere(DIRSelect& select, DIRId* byId, const ZQSTRING& token, const char* method,
                       const char* notFoundMethod);

    ZQSTRING programType = " ";
    std::int32_t progNum = 0;
    ZQSTRING delimiter = ",";
    int valid = 0;
    qmd::ListCursor list;
    std::unique_ptr<PTypeKVT2Cols_t> listRow;
    RelationCollection<ProgFunc> definitions;
};
