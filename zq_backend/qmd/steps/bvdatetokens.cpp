// The date tokens of step SQL by name, for the administration client: the
// texts of enumeration domain 4 in order, and the conversions between a
// token's text and its value. The substitution itself (bvtokens.cpp)
// compares texts and does not use the values.
#include "BusinessView.h"

ZQSTRING BusinessView::listFirstTOKENS() { return enumTable::listFirst(zqenum::TOKENS, tokensPosition); }

// A step whose listing never started holds a position with no row in
// reach (range limit 0), so the listing is at its end.
ZQSTRING BusinessView::listNextTOKENS() { return enumTable::listNext(zqenum::TOKENS, tokensPosition); }

ZQSTRING BusinessView::TOKENSToString(TOKENS ienum) { return enumTable::enumToString(zqenum::TOKENS, ienum, 1); }

BusinessView::TOKENS BusinessView::TOKENSFromString(const ZQSTRING& enumString) {
    const long value = enumTable::enumFromString(zqenum::TOKENS, enumString, 1);
    return static_cast<TOKENS>(value < 0 ? kNoToken : value);
}
