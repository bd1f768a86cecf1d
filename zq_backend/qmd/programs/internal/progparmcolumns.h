// The seven own columns of PROGPARM, described once in the order a row is
// written; selects name them in the order of the row buffer's fetch.
#pragma once

#include <span>

#include "DIRBase.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

// The names that the failures of parameters carry: the source module
// (executable-name member) and the class (token 1).
inline constexpr const char* kParmModule = "QMDPPARM";
inline constexpr const char* kParmClass = "ProgParm";

namespace progparmcol {

enum Column : int {
    orderNo,
    parmData,
    ZQProgKey,
    parmDataLong,
    BinaryPassword,
    parmDataType,
    notifyCondition,
    kCount
};

std::span<const rowcol::Spec> specs();
// orderNo, parmData, ZQProgKey, parmDataLong, parmDataType, BinaryPassword, notifyCondition.
std::span<const int> selectOrder();
// "prefix.ProgParm" with the configured schema prefix.
ZQSTRING table();
// "select target_rztid from prefix.relationship where relation_name='...'
// and source_rztid = ?": the ids of the parameters of an owner of that kind,
// the owner's id the one parameter. The relation name is the kind's own
// (progrelations.h), never outside text.
ZQRC ownedBy(DIRBase::objectType ownerKind, ZQSTRING& subselect);

}  // namespace progparmcol
