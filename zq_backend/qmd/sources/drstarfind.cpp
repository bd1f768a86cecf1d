// The table searches over the tables of star schemas: those of any star
// schema, or of the one given, with the star schema (and the owner) of
// each found table loaded beside it.
#include "DataResource.h"
#include "StarSchema.h"
#include "drfindquery.h"

namespace {

constexpr const char* kFirst = "DataResource::listFirstByFindInfoStarSchema";
constexpr const char* kNotStored = "DataResource::listFirstByFindInfoStar";
constexpr const char* kNext = "DataResource::listNextByFindInfoRetStar";

}  // namespace

ZQRC DataResource::listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator,
                                                 int caseSensitive, StarSchema& assocSTAR) {
    return listFirstByFindInfoStarSchema(findList, AndSeparator, caseSensitive, assocSTAR, nullptr);
}

ZQRC DataResource::listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                                 StarSchema& assocSTAR, StarSchema* iStar) {
    return openFind({.label = kFirst, .findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::StarSchema, .within = iStar,
                     .withinStored = iStar && iStar->isValid(), .notStoredMethod = kNotStored},
                    {.star = &assocSTAR});
}

ZQRC DataResource::listFirstByFindInfoStarSchema(ZQLIST<SearchCriteria*>* findList, int AndSeparator, int,
                                                 StarSchema& assocSTAR, StarSchema* iStar,
                                                 InformationResource& assocIR) {
    return openFind({.label = kFirst, .findList = findList, .andSeparator = AndSeparator,
                     .restriction = SearchRestriction::StarSchema, .within = iStar,
                     .withinStored = iStar && iStar->isValid(), .notStoredMethod = kNotStored},
                    {.owner = &assocIR, .star = &assocSTAR});
}

ZQRC DataResource::listNextByFindInfoRetStar(StarSchema& assocSTAR) {
    return nextFound(kNext, kNext, {.star = &assocSTAR});
}

ZQRC DataResource::listNextByFindInfoRetStar(StarSchema& assocSTAR, InformationResource& assocIR) {
    return nextFound(kNext, kNext, {.owner = &assocIR, .star = &assocSTAR});
}
