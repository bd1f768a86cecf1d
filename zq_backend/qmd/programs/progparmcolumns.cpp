#include "progparmcolumns.h"

#include "ZQConfiguration.h"
#include "controlsql.h"
#include "progrelations.h"

namespace progparmcol {

namespace {

using rowcol::Form;

constexpr rowcol::Spec kSpecs[kCount] = {
    {.name = "orderNo", .form = Form::Integer},
    {.name = "parmData", .form = Form::Text, .width = 240},
    {.name = "ZQProgKey", .form = Form::Integer},
    {.name = "parmDataLong", .form = Form::Text, .width = 3000},
    // 150 bytes written at most; one more read, as the column holds 151.
    {.name = "BinaryPassword", .form = Form::Secret, .width = 151},
    {.name = "parmDataType", .form = Form::Text, .width = 10},
    {.name = "notifyCondition", .form = Form::Integer},
};

constexpr int kSelectOrder[kCount] = {orderNo,      parmData,       ZQProgKey,      parmDataLong,
                                      parmDataType, BinaryPassword, notifyCondition};

}  // namespace

std::span<const rowcol::Spec> specs() { return kSpecs; }
std::span<const int> selectOrder() { return kSelectOrder; }
ZQSTRING table() { return ZQConfiguration::getPrefix() + ".ProgParm"; }

ZQRC ownedBy(DIRBase::objectType ownerKind, ZQSTRING& subselect) {
    ZQSTRING relationship;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", relationship);
    if (rc == 0)
        subselect = "select target_rztid from " + relationship + " where relation_name='" +
                    progrel::parmRelationOf(ownerKind) + "' and source_rztid = ?";
    return rc;
}

}  // namespace progparmcol
