// The bound metadata classes, most derived first where one derives from
// another: an object is put under the first whose class it is.
#include "AgentSite.h"
#include "AggreFunc.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BVSecurity.h"
#include "BusinessView.h"
#include "CustomCalender.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "InformationResource.h"
#include "KeyMap.h"
#include "Map.h"
#include "OLAPCube.h"
#include "PrimaryKey.h"
#include "Process.h"
#include "ProgFunc.h"
#include "SearchCriteria.h"
#include "SecurityGroup.h"
#include "StarSchema.h"
#include "Subject.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "TrigFunc.h"
#include "UDPGrouping.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "peers.h"

namespace qmdjni {

namespace {

template <class T, class... Rest>
jint putAsFirstOf(DIRBase* object) {
    if (T* exact = dynamic_cast<T*>(object)) return peers().put(exact);
    if constexpr (sizeof...(Rest) > 0) return putAsFirstOf<Rest...>(object);
    else return peers().put(object);
}

}  // namespace

jint putAsOwnClass(DIRBase* object) {
    if (!object) return 0;
    return putAsFirstOf<AgentSite, AggreFunc, Attribute, AttributeLink, BVAlias, BVSecurity, BusinessView, DataResource,
                        DRCorrelation, InformationResource, KeyMap, Map, Process, ProgFunc, SearchCriteria,
                        SecurityGroup, StarSchema, Subject, BVSchedule, CalenderDate, CustomCalender,
                        OLAPCube, PrimaryKey, ForeignKey, Key, TrigFunc, ProgType, ProgParm, UDPGrouping, UDPInstance,
                        UDPBaseFunc, ZQUser, UserFunction>(object);
}

}  // namespace qmdjni
