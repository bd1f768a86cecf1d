// AttributeLink: one condition of a step's SQL or one join of a star schema
// (object kind 15), a row of the control table prefix.ATTRIBUTELINK: a join
// between two columns, a where or having condition between columns or
// literals, or a free expression (the row expression). Its long texts are
// "ALLDesc", "ATTLRowexpression", "ATTLLiteral1" and "ATTLLiteral2"; the
// link is the source of its four relations (step, star schema, first and
// second column), each of at most one row.
//
//   object  AttributeLink.cpp: fields, setters, link kinds, related objects, copy
//   store   attlinkstore.cpp: create, update, destroyId
//   load    attlinkload.cpp: retrieve, retrieveId, the row loader
//   lists   attlinklists.cpp: the listings by kind, removeAttLBVDR
//
// A long text longer than the base allows is refused when stored (3110),
// never cut. Nothing commits: the unit of work is the caller's. Not
// thread-safe; the server reads links inside the steps' sync_ forms.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "DIRBase.h"
#include "DIRString.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "enumTable.h"
#include "rowcolumns.h"

class Attribute;
class BusinessView;
class DataResource;
class StarSchema;

// The kinds of condition (enumeration domain 5); 3 is "not set".
enum attLinkType : std::int32_t {
    JOIN = 0,
    FREE_EXPRESSION = 1,
    FREE_EXPRESSION_HAVING = 2,
    NOT_SET = 3,
    EXPRESSION = 4,
    EXPRESSION_HAVING = 5,
};

// The row buffer of a link select: Type, OperatorExp, useANDSep, orderNo, OperExp2.
struct ALKVT2Cols_t : rowcol::RowBuffer {
    ALKVT2Cols_t();
};

class AttributeLink : public DIRBase {
public:
    // The use-AND flag of a new link.
    static constexpr std::int32_t kNewUseANDSep = 1;

    AttributeLink();
    ~AttributeLink() override;
    AttributeLink(const AttributeLink&) = delete;
    AttributeLink& operator=(const AttributeLink&) = delete;

    // --- fields --------------------------------------------------------------------------
    // The long texts: an empty text leaves the held one.
    ZQRC setRowExpression(const ZQSTRING& iRowexp);
    ZQRC setLiteral1(const ZQSTRING& input);
    ZQRC setLiteral2(const ZQSTRING& input);
    ZQRC setOrderNo(std::int32_t neworder);
    ZQRC setUseANDSep(std::int32_t newflag);
    // At most 10 characters, else 3110 and the operator stays.
    ZQRC setOperatorExp(const ZQSTRING& input);
    ZQRC setLinkType(const attLinkType& itype);
    // The long texts, read on first use; a failed read leaves rc set and the text empty.
    ZQSTRING getRowExpression(ZQRC& rc);
    ZQSTRING getLiteral1(ZQRC& rc);
    ZQSTRING getLiteral2(ZQRC& rc);
    ZQSTRING getOperatorExp() const { return operExp2; }
    attLinkType getLinkType() const { return linkType; }
    std::int32_t getUseANDSep() const { return useANDSep; }
    std::int32_t getOrderNo() const { return orderNo; }
    int isStored() const { return stored; }

    // --- link kinds ------------------------------------------------------------------------
    // The kinds' texts in listing order; an empty text after the last.
    ZQSTRING listFirstattLinkType();
    ZQSTRING listNextattLinkType();
    // Empty for a value without text; 3 for a text that names no kind (case counts).
    static ZQSTRING attLinkTypeToString(const attLinkType ienum);
    static attLinkType attLinkTypeFromString(const ZQSTRING& enumString);

    // --- storing (attlinkstore.cpp) ----------------------------------------------------------
    // Inserts the row and the long texts that were set (isNew 1: a new id);
    // stored only when all of it succeeded. 3113 for a link without kind or
    // a join without operator.
    ZQRC create(int isNew);
    // Writes the stored link back; 3104 when not stored, 3705 while its step
    // is in production, 3119 when the row changed since it was read.
    ZQRC update();
    // Deletes the row; with destroyRel its relationship rows and its four
    // long texts first. 3142 for an unknown id, and nothing is deleted.
    static ZQRC destroyId(DIRId& ID, int destroyRel);

    // --- loading (attlinkload.cpp) -------------------------------------------------------------
    // The first link of the name / the link of the id; 3142 when none.
    ZQRC retrieve(const ZQSTRING& name);
    ZQRC retrieveId(DIRId& ID);

    // --- related objects; null and 3104 while not stored ----------------------------------------
    BusinessView* getBusinessView(ZQRC& rc);
    StarSchema* getStarSchema(ZQRC& rc);
    Attribute* getAttribute1(ZQRC& rc);
    Attribute* getAttribute2(ZQRC& rc);
    // Makes the column the link's first (second) one, replacing an earlier
    // one: 3104 when not stored, 3106 for no column, 3705 while the step is
    // in production, 3103 for a column never stored.
    ZQRC setAttribute1(Attribute* isrcattr);
    ZQRC setAttribute2(Attribute* isrcattr);
    // A twin of src (its id and stored flag included); 3165 for no source.
    ZQRC copy(AttributeLink* src);

    // --- listings (attlinklists.cpp) -----------------------------------------------------------
    // Each loads its first row into this object (3104 for a null argument,
    // 3142 when there is none); listNext the next, 3142 at the end.
    ZQRC listFirst(BusinessView* assocBV);                  // any kind, by update_ts
    ZQRC listFirstStarSchema(StarSchema* assocStarSchema);  // any kind, by update_ts
    ZQRC listFirstWhere(BusinessView* assocBV);             // where conditions, by orderNo
    ZQRC listFirstSpecialJoin(BusinessView* assocBV);       // FROM-clause joins, by orderNo
    ZQRC listFirstHaving(BusinessView* assocBV);            // having conditions, by orderNo
    // The step's where conditions and joins that use a column of the table
    // or whose row expression holds the table's qualified name (exactly,
    // case counting); no order.
    ZQRC listFirstBVDRWhere(BusinessView* assocBV, DataResource* srcRes);
    ZQRC listNext();
    // Deletes the step's links of every kind that use a column of the table
    // or name it in their row expression, each with its relationship rows
    // and long texts; success when there is none. The links are found in the
    // database: attrL, the caller's list of them, is not needed.
    static ZQRC removeAttLBVDR(BusinessView* assocBV, DataResource* srcRes,
                               ZQLIST<AttributeLink*>* attrL);

private:
    ZQRC verify_attributes() const;
    ZQRC addALAttributesSelect(DIRSelect& sparm, ALKVT2Cols_t& ALKVT2Cols);
    // A fetched row into the link: a NULL column gives its field the value
    // of a new link. Marks the long texts unread and the link stored.
    void populateProxy(ALKVT2Cols_t& ALKVT2_data);
    // The row expression and the literals, after the row: the first failure with the comment.
    ZQRC storeTexts(const char* method);
    // The row write of create (update 0) or update (1); 3105 for a duplicate key.
    ZQRC writeRow(int isNew, bool update, const char* method);
    // 3705 when the link's step is in production; a failure to read it with the comment.
    ZQRC refuseInProduction(const char* method);
    ZQRC setAttribute(RelationCollection<Attribute>& relation, Attribute* column,
                      const char* method, const char* operation);
    void buildCollections();
    // The listings' course: open, first row, next row, end.
    ZQRC openListing(const ZQSTRING& where, std::vector<qmd::ListParameter> parameters, const char* method);

    std::unique_ptr<RelationCollection<BusinessView>> businessViewRel;
    std::unique_ptr<RelationCollection<StarSchema>> starSchemaRel;
    std::unique_ptr<RelationCollection<Attribute>> attribute1Rel;
    std::unique_ptr<RelationCollection<Attribute>> attribute2Rel;
    DIRString literal1;
    DIRString literal2;
    int stored = 0;
    attLinkType linkType = NOT_SET;
    DIRString rowExpression;
    ZQSTRING operatorExp;  // the one-character operator of an earlier layout
    std::int32_t useANDSep = kNewUseANDSep;
    std::int32_t orderNo = 0;
    ZQSTRING operExp2;  // the operator in use

    qmd::ListFrame<ALKVT2Cols_t> listing;
    enumIterator linkTypePosition;
};
