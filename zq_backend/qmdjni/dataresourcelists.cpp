// The natives of kvt_zq_qmd.QMDDataResource that walk lists: the object is
// the cursor, a listFirst native loads the first table into it and the
// matching next native the next one (the library's 3142 at the end). The
// plain lists are keyed by a name, an id or a related object; the find
// queries take a Vector of search criteria, read into a list of the
// criteria for the call (the list, never the criteria, freed after it).
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Process.h"
#include "SearchCriteria.h"
#include "StarSchema.h"
#include "Subject.h"
#include "kinds.h"
#include "kvt_zq_qmd_QMDDataResource.h"

namespace {

using Criteria = ZQLIST<SearchCriteria*>*;

// A null Vector searches with no criteria: the library takes a list, never none.
Criteria orNone(Criteria list, ZQLIST<SearchCriteria*>& none) { return list ? list : &none; }

// Each Java overload calls the library's form with every flag, the ones it
// lacks filled in: viewFlag and fileFlag 0 for the plain find, tableFlag 1
// for the shorter ones.
constexpr auto findInIR = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                             InformationResource& assocIR) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfo(orNone(list, none), andSeparator, caseSensitive, assocIR, 0, 0);
};
constexpr auto findInIRFlags = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                  InformationResource& assocIR, int viewFlag, int fileFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfo(orNone(list, none), andSeparator, caseSensitive, assocIR, viewFlag, fileFlag);
};
constexpr auto findBySIR = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                              InformationResource& assocIR, InformationResource* iSIR, int viewFlag, int fileFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoSIR(orNone(list, none), andSeparator, caseSensitive, assocIR, iSIR, viewFlag, fileFlag,
                                    1);
};
constexpr auto findBySIRLong = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                  InformationResource& assocIR, InformationResource* iSIR, int viewFlag, int fileFlag,
                                  int tableFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoSIR(orNone(list, none), andSeparator, caseSensitive, assocIR, iSIR, viewFlag, fileFlag,
                                    tableFlag);
};
// The library's result as it is (it opens no list).
constexpr auto findByTIR = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                              InformationResource& assocIR, InformationResource* iTIR) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoTIR(orNone(list, none), andSeparator, caseSensitive, assocIR, iTIR);
};
constexpr auto findByTIRF = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                               InformationResource& assocIR, InformationResource* iTIR, int fileFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoTIRF(orNone(list, none), andSeparator, caseSensitive, assocIR, iTIR, fileFlag, 1);
};
constexpr auto findByTIRFLong = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                   InformationResource& assocIR, InformationResource* iTIR, int fileFlag,
                                   int tableFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoTIRF(orNone(list, none), andSeparator, caseSensitive, assocIR, iTIR, fileFlag,
                                     tableFlag);
};
constexpr auto findByProcess = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                  Process& assocPR, Process* iprocess, int viewFlag, int fileFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoProcess(orNone(list, none), andSeparator, caseSensitive, assocPR, iprocess, viewFlag,
                                        fileFlag, 1);
};
constexpr auto findByProcessLong = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                      Process& assocPR, Process* iprocess, int viewFlag, int fileFlag,
                                      int tableFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoProcess(orNone(list, none), andSeparator, caseSensitive, assocPR, iprocess, viewFlag,
                                        fileFlag, tableFlag);
};
constexpr auto findByProcessInIR = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                      InformationResource& assocIR, Process& assocPR, Process* iprocess, int viewFlag,
                                      int fileFlag, int tableFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoProcess(orNone(list, none), andSeparator, caseSensitive, assocIR, assocPR, iprocess,
                                        viewFlag, fileFlag, tableFlag);
};
constexpr auto findBySubject = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                  Process& assocPR, Subject* isub, int viewFlag, int fileFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoSubject(orNone(list, none), andSeparator, caseSensitive, assocPR, isub, viewFlag,
                                        fileFlag, 1);
};
constexpr auto findBySubjectLong = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                      Process& assocPR, Subject* isub, int viewFlag, int fileFlag, int tableFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoSubject(orNone(list, none), andSeparator, caseSensitive, assocPR, isub, viewFlag,
                                        fileFlag, tableFlag);
};
constexpr auto findBySubjectInIR = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                      InformationResource& assocIR, Process& assocPR, Subject* isub, int viewFlag,
                                      int fileFlag, int tableFlag) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoSubject(orNone(list, none), andSeparator, caseSensitive, assocIR, assocPR, isub,
                                        viewFlag, fileFlag, tableFlag);
};
constexpr auto findInStar = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                               StarSchema& assocSTAR) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoStarSchema(orNone(list, none), andSeparator, caseSensitive, assocSTAR);
};
constexpr auto findInStars = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                StarSchema& assocSTAR, StarSchema* iStar) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoStarSchema(orNone(list, none), andSeparator, caseSensitive, assocSTAR, iStar);
};
constexpr auto findInStarsWithIR = [](DataResource& d, Criteria list, int andSeparator, int caseSensitive,
                                      StarSchema& assocSTAR, StarSchema* iStar, InformationResource& assocIR) {
    ZQLIST<SearchCriteria*> none;
    return d.listFirstByFindInfoStarSchema(orNone(list, none), andSeparator, caseSensitive, assocSTAR, iStar,
                                           assocIR);
};
constexpr auto nextWithProcess =
    static_cast<ZQRC (DataResource::*)(Process&)>(&DataResource::listNextByFindInfoRetProcess);
constexpr auto nextWithProcessAndIR =
    static_cast<ZQRC (DataResource::*)(Process&, InformationResource&)>(&DataResource::listNextByFindInfoRetProcess);
constexpr auto nextWithStar = static_cast<ZQRC (DataResource::*)(StarSchema&)>(&DataResource::listNextByFindInfoRetStar);
constexpr auto nextWithStarAndIR =
    static_cast<ZQRC (DataResource::*)(StarSchema&, InformationResource&)>(&DataResource::listNextByFindInfoRetStar);

}  // namespace

extern "C" {

// Plain lists.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstIR(JNIEnv* env, jobject self, jstring irName) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstIR>(env, self, irName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstWarehouseNOBV(JNIEnv* env, jobject self,
                                                                                 jstring irName) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstWarehouseNOBV>(env, self, irName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByDataImport(JNIEnv* env, jobject self,
                                                                                jstring irName) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstByDataImport>(env, self, irName);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByHostnameDatabase(JNIEnv* env, jobject self,
                                                                                      jstring hostnameDbname) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstByHostnameDatabase>(env, self, hostnameDbname);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstBySchemaDatabase(JNIEnv* env, jobject self,
                                                                                    jstring schema, jobject ir) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstBySchemaDatabase>(env, self, schema,
                                                                                qmdjni::nullable(ir));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstPrimary(JNIEnv* env, jobject self, jobject ir,
                                                                           jstring bvStatus) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstPrimary>(env, self, qmdjni::nullable(ir), bvStatus);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstPhysical(JNIEnv* env, jobject self,
                                                                            jobject selectedIR, jobject targetIRId) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstPhysical>(env, self, qmdjni::nullable(selectedIR),
                                                                        targetIRId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstPhysicalSrc(JNIEnv* env, jobject self,
                                                                               jobject selectedIR) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstPhysicalSrc>(env, self, qmdjni::nullable(selectedIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstUDPManaged(JNIEnv* env, jobject self,
                                                                              jobject bvId) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstUDPManaged>(env, self, bvId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstUDPManagedCascade(JNIEnv* env, jobject self,
                                                                                     jobject bvId) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstUDPManagedCascade>(env, self, bvId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstBVDRNOJOIN(JNIEnv* env, jobject self,
                                                                              jobject bvId) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstBVDRNOJOIN>(env, self, bvId);
}
// The id is the star schema's.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstStarSchema(JNIEnv* env, jobject self,
                                                                              jobject starId) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstStarSchema>(env, self, starId);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByProcess(JNIEnv* env, jobject self, jobject id) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstByProcess>(env, self, id);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByBVSourceTables(JNIEnv* env, jobject self,
                                                                                    jobject inputBV) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstByBVSourceTables>(env, self, qmdjni::nullable(inputBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstHiddenBV(JNIEnv* env, jobject self, jobject bv) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstHiddenBV>(env, self, qmdjni::nullable(bv));
}
// These two set the source-link count of the table loaded.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByBVSourceMultiLinkTables(JNIEnv* env,
                                                                                             jobject self,
                                                                                             jobject inputBV) {
    return qmdjni::zqrc<DataResource, &DataResource::listFirstByBVSourceMultiLinkTables>(env, self,
                                                                                        qmdjni::nullable(inputBV));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNextByBVSourceMultiLinkTables(JNIEnv* env,
                                                                                            jobject self) {
    return qmdjni::zqrc<DataResource, &DataResource::listNextByBVSourceMultiLinkTables>(env, self);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNext(JNIEnv* env, jobject self) {
    return qmdjni::zqrc<DataResource, &DataResource::listNext>(env, self);
}
JNIEXPORT jint JNICALL Java_kvt_1zq_1qmd_QMDDataResource_getSourceLinkCount(JNIEnv* env, jobject self) {
    return qmdjni::value<DataResource, &DataResource::getSourceLinkCount>(env, self);
}
// Each object walks the file-type texts on its own; "" after the last.
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstfType(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::listFirstfType>(env, self);
}
JNIEXPORT jstring JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNextfType(JNIEnv* env, jobject self) {
    return qmdjni::text<DataResource, &DataResource::listNextfType>(env, self);
}

// Find queries. The associated objects (assocIR, assocPR, assocSTAR) are
// references, never null; the restricting ones (iSIR, iTIR, iprocess, isub,
// iStar) may be null in every overload: no restriction to one object.
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR) {
    return qmdjni::zqrc<DataResource, findInIR>(env, self, findList, andSeparator, caseSensitive, assocIR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfo__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<DataResource, findInIRFlags>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                     viewFlag, fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iSIR, jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<DataResource, findBySIR>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                 qmdjni::nullable(iSIR), viewFlag, fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoSIR__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iSIR, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<DataResource, findBySIRLong>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                     qmdjni::nullable(iSIR), viewFlag, fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoTIR(JNIEnv* env, jobject self,
                                                                                 jobject findList,
                                                                                 jboolean andSeparator,
                                                                                 jboolean caseSensitive,
                                                                                 jobject assocIR, jobject iTIR) {
    return qmdjni::zqrc<DataResource, findByTIR>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                 qmdjni::nullable(iTIR));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoTIRF__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2Z(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iTIR, jboolean fileFlag) {
    return qmdjni::zqrc<DataResource, findByTIRF>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                  qmdjni::nullable(iTIR), fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoTIRF__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDInformationResource_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject iTIR, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<DataResource, findByTIRFLong>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                      qmdjni::nullable(iTIR), fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject iprocess, jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<DataResource, findByProcess>(env, self, findList, andSeparator, caseSensitive, assocPR,
                                                     qmdjni::nullable(iprocess), viewFlag, fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject iprocess, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<DataResource, findByProcessLong>(env, self, findList, andSeparator, caseSensitive, assocPR,
                                                         qmdjni::nullable(iprocess), viewFlag, fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoProcess__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDProcess_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject assocPR, jobject iprocess, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<DataResource, findByProcessInIR>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                         assocPR, qmdjni::nullable(iprocess), viewFlag, fileFlag,
                                                         tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject isub, jboolean viewFlag, jboolean fileFlag) {
    return qmdjni::zqrc<DataResource, findBySubject>(env, self, findList, andSeparator, caseSensitive, assocPR,
                                                     qmdjni::nullable(isub), viewFlag, fileFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocPR,
    jobject isub, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<DataResource, findBySubjectLong>(env, self, findList, andSeparator, caseSensitive, assocPR,
                                                         qmdjni::nullable(isub), viewFlag, fileFlag, tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoSubject__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDInformationResource_2Lkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDSubject_2ZZZ(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocIR,
    jobject assocPR, jobject isub, jboolean viewFlag, jboolean fileFlag, jboolean tableFlag) {
    return qmdjni::zqrc<DataResource, findBySubjectInIR>(env, self, findList, andSeparator, caseSensitive, assocIR,
                                                         assocPR, qmdjni::nullable(isub), viewFlag, fileFlag,
                                                         tableFlag);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocSTAR) {
    return qmdjni::zqrc<DataResource, findInStar>(env, self, findList, andSeparator, caseSensitive, assocSTAR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDStarSchema_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocSTAR,
    jobject iStar) {
    return qmdjni::zqrc<DataResource, findInStars>(env, self, findList, andSeparator, caseSensitive, assocSTAR,
                                                   qmdjni::nullable(iStar));
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listFirstByFindInfoStarSchema__Ljava_util_Vector_2ZZLkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject findList, jboolean andSeparator, jboolean caseSensitive, jobject assocSTAR,
    jobject iStar, jobject assocIR) {
    return qmdjni::zqrc<DataResource, findInStarsWithIR>(env, self, findList, andSeparator, caseSensitive, assocSTAR,
                                                         qmdjni::nullable(iStar), assocIR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNextByFindInfo(JNIEnv* env, jobject self,
                                                                             jobject assocIR) {
    return qmdjni::zqrc<DataResource, &DataResource::listNextByFindInfo>(env, self, assocIR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNextByFindInfoRetProcess__Lkvt_1zq_1qmd_QMDProcess_2(
    JNIEnv* env, jobject self, jobject assocPR) {
    return qmdjni::zqrc<DataResource, nextWithProcess>(env, self, assocPR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNextByFindInfoRetProcess__Lkvt_1zq_1qmd_QMDProcess_2Lkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject assocPR, jobject assocIR) {
    return qmdjni::zqrc<DataResource, nextWithProcessAndIR>(env, self, assocPR, assocIR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNextByFindInfoRetStar__Lkvt_1zq_1qmd_QMDStarSchema_2(
    JNIEnv* env, jobject self, jobject assocSTAR) {
    return qmdjni::zqrc<DataResource, nextWithStar>(env, self, assocSTAR);
}
JNIEXPORT jobject JNICALL Java_kvt_1zq_1qmd_QMDDataResource_listNextByFindInfoRetStar__Lkvt_1zq_1qmd_QMDStarSchema_2Lkvt_1zq_1qmd_QMDInformationResource_2(
    JNIEnv* env, jobject self, jobject assocSTAR, jobject assocIR) {
    return qmdjni::zqrc<DataResource, nextWithStarAndIR>(env, self, assocSTAR, assocIR);
}

}  // extern "C"
