/*
 * Collects the package name, both records and the section table of each precompiled module into
 * one constant array.
 */
#include "promotemodules.h"

#include "promocat.sqm.h"
#include "promocol.sqm.h"
#include "promoind.sqm.h"
#include "promoreg.sqm.h"
#include "promosub.sqm.h"
#include "promotab.sqm.h"
#include "promotbl.sqm.h"
#include "promote.sqm.h"
#include "promots.sqm.h"

namespace satpromote {

#define PROMOTE_MODULE(m) {m::kPackage, m::kModuleRecord, m::kRuntimeRecord, m::kSections, m::kSectionCount}
// More entries than kPromoteModuleCount would not compile, but fewer would leave null entries at
// the end, so count and list change together.
const PromoteModule kPromoteModules[kPromoteModuleCount] = {
    PROMOTE_MODULE(kvtsql_PROMOTE),  PROMOTE_MODULE(kvtsql_PROMOSUB), PROMOTE_MODULE(kvtsql_PROMOREG),
    PROMOTE_MODULE(kvtsql_PROMOTAB), PROMOTE_MODULE(kvtsql_PROMOTBL), PROMOTE_MODULE(kvtsql_PROMOCOL),
    PROMOTE_MODULE(kvtsql_PROMOIND), PROMOTE_MODULE(kvtsql_PROMOTS),  PROMOTE_MODULE(kvtsql_PROMOCAT),
};
#undef PROMOTE_MODULE

}  // namespace satpromote
