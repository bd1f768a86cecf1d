// The natives of kvt_zq_qmd.QMDAttribute that reach beyond one column: the
// lists whose cursor the column is, the find queries over a Vector of
// search criteria, and the objects the column is related to (borrowed from
// its collections, which the next list step rebuilds: the library frees
// their objects then, and the handle table retires their handles).
#include "Attribute.h"
#include "AttributeLink.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "KeyMap.h"
#include "Map.h"
#include "Process.h"
#include "SearchCriteria.h"
#include "StarSchema.h"
#include "Subject.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDAttribute.h"

namespace {

using Criteria = ZQLIST<SearchCriteria*>*;

constexpr auto inputMapOrder = static_cast<ZQRC (Attribute::*)(BusinessView*)>(&Attribute::listFirstInputMapSeqOrder);
constexpr auto outputMapOrder =
    static_cast<ZQRC (Attribute::*)(BusinessView*)>(&Attribute::listFirstOutputMapSeqOrder);
constexpr auto outputMapRange = static_cast<ZQRC (Attribute::*)(BusinessView*, std::uint32_t, std::uint32_t)>(
    &Attribute::listFirstOutputMapSeqOrder);

constexpr auto primaryKeyMaps = [](Attribute& a) { return a.getPrimaryKeyMapList(); };

// The find queries: each Java overload calls the library's longest form,
// with the flags that it lacks filled in.
constexpr auto findInIR = [](Attribute& a, Criteria list, int andSeparator, int caseSensitive,
                             InformationResource& assocIR) {
    return a.listFirstByFindInfo(list, andSeparator, caseSensitive, assocIR, 0, 0);
};
constexpr auto findInIRFlags = static_cast<ZQRC (Attribute::*)(Criteria, int, int, InformationResource&, int, int)>(
    &Attribute::listFirstByFindInfo);
constexpr auto findBySubjectLong =
    static_cast<ZQRC (Attribute::*)(Criteria, int, int, Process&, Subject*, int, int, int)>(
        &Attribute::listFirstByFindInfoSubject);
constexpr auto findBySubject = [](Attribute& a, Criteria list, int andSeparator, int caseSensitive, Process& assocPR,
                                  Subject* isub, int viewFlag, int fileFlag) {
    return a.listFirstByFindInfoSubject(list, andSeparator, caseSensitive, assocPR, isub, viewFlag, fileFlag, 1);
};
constexpr auto findByProcessLong =
    static_cast<ZQRC (Attribute::*)(Criteria, int, int, Process&, Process*, int, int, int)>(
        &Attribute::listFirstByFindInfoProcess);
constexpr auto findByProcess = [](Attribute& a, Criteria list, int andSeparator, int caseSensitive, Process& assocPR,
                                  Process* iprocess, int viewFlag, int fileFlag) {
    return a.listFirstByFindInfoProcess(list, andSeparator, caseSensitive, assocPR, iprocess, viewFlag, fileFlag, 1);
};
constexpr auto findBySIRLong =
    static_cast<ZQRC (Attribute::*)(Criteria, int, int, InformationResource&, InformationResource*, int, int, int)>(
        &Attribute::listFirstByFindInfoSIR);
constexpr auto findBySIR = [](Attribute& a, Criteria list, int andSeparator, int caseSensitive,
                              InformationResource& assocIR, InformationResource* iSIR, int viewFlag, int fileFlag) {
    return a.listFirstByFindInfoSIR(list, andSeparator, caseSensitive, assocIR, iSIR, viewFlag, fileFlag, 1);
};
constexpr auto findByTIRLong =
    static_cast<ZQRC (Attribute::*)(Criteria, int, int, InformationResource&, InformationResource*, int, int)>(
        &Attribute::listFirstByFindInfoTIR);
constexpr auto findByTIR = [](Attribute& a, Criteria list, int andSeparator, int caseSensitive,
                              InformationResource& assocIR, InformationResource* iTIR) {
    return a.listFirstByFindInfoTIR(list, andSeparator, caseSensitive, assocIR, iTIR, 1, 1);
};
constexpr auto findInStar =
    static_cast<ZQRC (Attribute::*)(Criteria, int, int, StarSchema&)>(&Attribute::listFirstByFindInfoStarSchema);
constexpr auto findInStars = static_cast<ZQRC (Attribute::*)(Criteria, int, int, StarSchema&, StarSchema*)>(
    &Attribute::listFirstByFindInfoStarSchema);

}  // namespace

extern "C" {

// Related objects.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getDataResource(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<Attribute, &Attribute::getDataResource>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getAttributeLink1(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<Attribute, &Attribute::getAttributeLink1>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getAttributeLink2(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<Attribute, &Attribute::getAttributeLink2>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getMapOutput(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::borrowed<Attribute, &Attribute::getMapOutput>(env, self, rc);
}
// Walked with rc: the walk's outcome is the caller's.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getMapInputList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::relations<Attribute, &Attribute::getMapInputList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getMapOutputList(JNIEnv* env, jobject self, jobject rc) {
    return qmdjni::relations<Attribute, &Attribute::getMapOutputList>(env, self, rc);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_getKeyMapPrimary(JNIEnv* env, jobject self) {
    return qmdjni::relations<Attribute, primaryKeyMaps>(env, self);
}

// Lists of columns.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstDR(JNIEnv* env, jobject self, jobject assocDR) {
    return qmdjni::zqrc<Attribute, &Attribute::listFirstDR>(env, self, qmdjni::nullable(assocDR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstDRODBC(JNIEnv* env, jobject self, jobject assocDR,
                                                                       jstring odbcType) {
    return qmdjni::zqrc<Attribute, &Attribute::listFirstDRODBC>(env, self, qmdjni::nullable(assocDR), odbcType);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Attribute, &Attribute::listNext>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstInputMapSeqOrder(JNIEnv* env, jobject self,
                                                                                 jobject assocBV) {
    return qmdjni::zqrc<Attribute, inputMapOrder>(env, self, qmdjni::nullable(assocBV));
}
JNIEXPORT jobject JNICALL
Java_kvt_1zq_1qmd_QMDAttribute_listFirstOutputMapSeqOrder__Lkvt_1zq_1qmd_QMDBusinessView_2(JNIEnv* env, jobject self,
                                                                                          jobject assocBV) {
    return qmdjni::zqrc<Attribute, outputMapOrder>(env, self, qmdjni::nullable(assocBV));
}
// The two numbers as their low 32 bits, unsigned.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstOutputMapSeqOrder__Lkvt_1zq_1qmd_QMDBusinessView_2JJ(
    JNIEnv* env, jobject self, jobject assocBV, jlong begSeqNo, jlong endSeqNo) {
    return qmdjni::zqrc<Attribute, outputMapRange>(env, self, qmdjni::nullable(assocBV), begSeqNo, endSeqNo);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listNextMapSeqOrder(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<Attribute, &Attribute::listNextMapSeqOrder>(env, self);
}
// Element 0 of each array is written whatever the outcome.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstAttributeTypeInfo(
    JNIEnv* env, jobject self, jobjectArray attrName, jobjectArray irName, jobjectArray drName, jintArray irdbtype,
    jobjectArray attrCrelName, jobject assocBV) {
    return qmdjni::zqrc<Attribute, &Attribute::listFirstAttributeTypeInfo>(env, self, attrName, irName, drName, irdbtype,
                                                                           attrCrelName, qmdjni::nullable(assocBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listNextAttributeTypeInfo(
    JNIEnv* env, jobject self, jobjectArray attrName, jobjectArray irName, jobjectArray drName, jintArray irdbtype,
    jobjectArray attrCrelName, jobject assocBV) {
    return qmdjni::zqrc<Attribute, &Attribute::listNextAttributeTypeInfo>(env, self, attrName, irName, drName, irdbtype,
                                                                          attrCrelName, qmdjni::nullable(assocBV));
}

// Find queries. The first object is a reference (never null); the second
// may be null only in the overloads that take every flag.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR) {
    return qmdjni::zqrc<Attribute, findInIR>(env, self, findList, andSeparator, caseSensitive, assocIR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<Attribute, findInIRFlags>(env, self, findList, andSeparator, caseSensitive, assocIR, viewFlag,
                                                  fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject isub, jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<Attribute, findBySubject>(env, self, findList, andSeparator, caseSensitive, assocPR, isub,
                                                  viewFlag, fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject isub, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<Attribute, findBySubjectLong>(env, self, findList, andSeparator, caseSensitive, assocPR,
                                                      qmdjni::nullable(isub), viewFlag, fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject iprocess, jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<Attribute, findByProcess>(env, self, findList, andSeparator, caseSensitive, assocPR, iprocess,
                                                  viewFlag, fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject iprocess, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<Attribute, findByProcessLong>(env, self, findList, andSeparator, caseSensitive, assocPR,
                                                      qmdjni::nullable(iprocess), viewFlag, fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iSIR, jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<Attribute, findBySIR>(env, self, findList, andSeparator, caseSensitive, assocIR, iSIR, viewFlag,
                                              fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iSIR, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<Attribute, findBySIRLong>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                  qmdjni::nullable(iSIR), viewFlag, fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoTIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iTIR) {
    return qmdjni::zqrc<Attribute, findByTIR>(env, self, findList, andSeparator, caseSensitive, assocIR, iTIR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoTIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iTIR, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<Attribute, findByTIRLong>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                  qmdjni::nullable(iTIR), fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocSTAR) {
    return qmdjni::zqrc<Attribute, findInStar>(env, self, findList, andSeparator, caseSensitive, assocSTAR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDStarSchema_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocSTAR,
    jobject iStar) {
    return qmdjni::zqrc<Attribute, findInStars>(env, self, findList, andSeparator, caseSensitive, assocSTAR,
                                                qmdjni::nullable(iStar));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfo(JNIEnv* env, jobject self,
                                                                          jobject assocIR) {
    return qmdjni::zqrc<Attribute, &Attribute::listNextByFindInfo>(env, self, assocIR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfoRetProcess(JNIEnv* env, jobject self,
                                                                                    jobject assocPR) {
    return qmdjni::zqrc<Attribute, &Attribute::listNextByFindInfoRetProcess>(env, self, assocPR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDAttribute_listNextByFindInfoRetSTAR(JNIEnv* env, jobject self,
                                                                                 jobject assocSTAR) {
    return qmdjni::zqrc<Attribute, &Attribute::listNextByFindInfoRetSTAR>(env, self, assocSTAR);
}

}  // extern "C"
