// FindAttributeKVT: one entry of the find dialog, a row of the control table
// prefix.FindAttrKVT (object kind 27). Either a search attribute (operator
// flag 0): a display name (the DIRBase name) that the find dialog offers for
// a metadata class, the column of that class's table it searches, its find
// identifier, its display order and whether values for it are texts
// (quotes 1: quoted, compared lower-cased) or numbers (quotes 0); or an
// operator (flag 1): the display name of a comparison operator, with empty
// class and column.
//
// The unique index FindAttrKVT2 makes the name unique per class and kind of
// row (create gives 3105 for a second one). A listing (listFirst...,
// listNext) keeps its own statement; listNext gives 3142 after the last row.
// Failures created here: domain metadata, executable name "QMDPFIND".
#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "DIRId.h"
#include "DIRSelect.h"
#include "ListFrame.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "textbinding.h"

// The kind of a search attribute (2 table name, 22 step mode, ...).
using findType = std::int32_t;

// One fetched row of the own columns; each number after its length
// indicator (-1 for NULL). Texts come as UTF-16.
struct FINDKVT2Cols_t {
    WideColumn columnName{80};
    SQLLEN logicalOperInd = 0;
    SQLINTEGER logicalOper = 0;
    WideColumn qmdClass{80};
    SQLLEN findIdentifierInd = 0;
    SQLINTEGER findIdentifier = 0;
    SQLLEN orderNoInd = 0;
    SQLINTEGER orderNo = 0;
    SQLLEN quotesInd = 0;
    SQLINTEGER quotes = 0;
};

class FindAttributeKVT : public DIRBase {
public:
    // The longest column name and class name, in bytes of the 8-bit form.
    static constexpr std::size_t kTextBytes = 80;

    FindAttributeKVT();
    ~FindAttributeKVT() override;
    FindAttributeKVT(const FindAttributeKVT&) = delete;
    FindAttributeKVT& operator=(const FindAttributeKVT&) = delete;

    // Longer than 80 bytes: 3110 and the field keeps its value.
    ZQRC setColumnName(const ZQSTRING& text);
    ZQRC setQMDClass(const ZQSTRING& text);
    ZQRC setLogicalOper(std::int32_t flag);
    ZQRC setQuotes(std::int32_t flag);
    ZQRC setFindIdentifier(findType identifier);
    ZQRC setOrderNo(std::uint32_t number);
    ZQSTRING getColumnName() const { return columnName_; }
    ZQSTRING getQMDClass() const { return qmdClass_; }
    std::int32_t getLogicalOper() const { return logicalOper_; }
    std::int32_t getQuotes() const { return quotes_; }
    findType getFindIdentifier() const { return findIdentifier_; }
    std::uint32_t getOrderNo() const { return orderNo_; }
    // Inserted or read from a row; update needs it.
    bool isStored() const { return stored_; }

    // Inserts the definition (isNew 1: under a new id). A name that the
    // class (and kind of row) holds already gives 3105 (tokens
    // "FindAttributeKVT" and the name). Only a successful insert marks the
    // definition stored.
    ZQRC create(int isNew = 1);
    // Writes the definition back to its row (3104 when it is not stored;
    // 3119 when the row changed since it was read).
    ZQRC update();
    // Loads the row of the id; none: 3142.
    ZQRC retrieveId(DIRId& wanted);
    // Loads the row of the class with that name; none: 3142.
    ZQRC retrieve(const ZQSTRING& qmdClass, const ZQSTRING& rowName);
    // Loads the operator row of that name; none: 3142.
    ZQRC retrieveLogOperator(const ZQSTRING& rowName);
    // Open a listing (all rows; the rows of a class by order number; the
    // operators by order number) and load its first row; no row: 3142 and
    // no listing stays open.
    ZQRC listFirst();
    ZQRC listFirstByAttribute(const ZQSTRING& qmdClass);
    ZQRC listFirstByLogOper();
    // Loads the next row; after the last 3142 and the listing closes; 3116
    // without an open listing.
    ZQRC listNext();
    // Deletes every row of the table; an empty table reports no data (100)
    // as the statement's failure, which callers may count as success.
    ZQRC deleteEntries();

protected:
    ZQRC buildSelect(DIRSelect& select, FINDKVT2Cols_t& row);
    void populateProxy(const FINDKVT2Cols_t& row);

private:
    // Opens a listing with the condition and an optional text parameter.
    ZQRC openListing(const ZQSTRING& where, const ZQSTRING* parameter, const char* method);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);
    ZQRC retrieveWhere(const ZQSTRING& where, const ZQSTRING& first, const ZQSTRING* second,
                       const char* method, const ZQSTRING& missing);

    ZQSTRING columnName_;
    std::int32_t logicalOper_ = 0;
    ZQSTRING qmdClass_;
    findType findIdentifier_ = 0;
    std::uint32_t orderNo_ = 0;
    std::int32_t quotes_ = 0;
    bool stored_ = false;
    qmd::ListFrame<FINDKVT2Cols_t> listing_;
};
