// The binding's handle table: the "peer" of every Java wrapper is a handle
// of it (HandleTable.h), never an address. The table's first put installs
// the metadata library's lifetime observer (objectlifetime.h), so that every
// metadata object and relation element that the library frees, wherever it
// frees it, retires its handle: the library has no load hook to do it in.
//
// A metadata object is stored at its DIRBase address under the tag of its
// class, whose base is kDIRBaseTag: a native of QMDDIRBase gets any of them.
// A class bound later adds its tag and TagOf below, beside its natives, and
// the name of its Java class (JavaClassOf), through which the natives read
// and make its wrappers.
#pragma once

#include "HandleTable.h"

class AgentSite;
class AggreFunc;
class Attribute;
class AttributeLink;
class BVAlias;
class BVSecurity;
class BusinessView;
class DataResource;
class DIRBase;
class DIRBinary;
class DIRId;
class DIRString;
class DRCorrelation;
class ForeignKey;
class InformationResource;
class Key;
class KeyMap;
class Map;
class PrimaryKey;
class Process;
class ProgFunc;
class RelationCollectionBase;
class SearchCriteria;
class SecurityGroup;
class StarSchema;
class Subject;
class RelationElement;
class TimeStamp;
class ZQRC;
class ZQResolveMessage;

namespace qmdjni {

// The process's table, made at its first use and never destroyed: objects
// that end as the process ends still retire their handles into it.
jni::HandleTable& peers();

// Puts a metadata object under the tag of its own bound class (the DIRBase
// tag when its class is not bound): a wrapper that a DIRBase result makes
// of it then also serves the natives of its class (metadatapeers.cpp).
jint putAsOwnClass(DIRBase* object);

inline constexpr jni::Tag kDIRBaseTag{"DIRBase"};
inline constexpr jni::Tag kRelationElementTag{"RelationElement"};
inline constexpr jni::Tag kZQRCTag{"ZQRC"};
inline constexpr jni::Tag kTimeStampTag{"TimeStamp"};
inline constexpr jni::Tag kZQResolveMessageTag{"ZQResolveMessage"};
inline constexpr jni::Tag kDIRIdTag{"DIRId"};
inline constexpr jni::Tag kRelationCollectionTag{"RelationCollectionBase"};
inline constexpr jni::Tag kLongTextTag{"LongText"};
inline constexpr jni::Tag kBinaryValueTag{"BinaryValue"};
inline constexpr jni::Tag kBoundInsertTag{"BoundInsert"};
inline constexpr jni::Tag kBoundSelectTag{"BoundSelect"};
inline constexpr jni::Tag kAttributeTag{"Attribute", &kDIRBaseTag};
inline constexpr jni::Tag kBusinessViewTag{"BusinessView", &kDIRBaseTag};
inline constexpr jni::Tag kDataResourceTag{"DataResource", &kDIRBaseTag};
inline constexpr jni::Tag kDRCorrelationTag{"DRCorrelation", &kDIRBaseTag};
inline constexpr jni::Tag kAttributeLinkTag{"AttributeLink", &kDIRBaseTag};
inline constexpr jni::Tag kInformationResourceTag{"InformationResource", &kDIRBaseTag};
inline constexpr jni::Tag kKeyMapTag{"KeyMap", &kDIRBaseTag};
inline constexpr jni::Tag kMapTag{"Map", &kDIRBaseTag};
inline constexpr jni::Tag kProcessTag{"Process", &kDIRBaseTag};
inline constexpr jni::Tag kSearchCriteriaTag{"SearchCriteria", &kDIRBaseTag};
inline constexpr jni::Tag kStarSchemaTag{"StarSchema", &kDIRBaseTag};
inline constexpr jni::Tag kSubjectTag{"Subject", &kDIRBaseTag};
inline constexpr jni::Tag kAgentSiteTag{"AgentSite", &kDIRBaseTag};
// The program rows: definitions and the programs on steps share a base.
inline constexpr jni::Tag kUDPBaseFuncTag{"UDPBaseFunc", &kDIRBaseTag};
inline constexpr jni::Tag kUDPInstanceTag{"UDPInstance", &kUDPBaseFuncTag};
inline constexpr jni::Tag kAggreFuncTag{"AggreFunc", &kUDPInstanceTag};
inline constexpr jni::Tag kBVAliasTag{"BVAlias", &kDIRBaseTag};
inline constexpr jni::Tag kBVSecurityTag{"BVSecurity", &kDIRBaseTag};
inline constexpr jni::Tag kProgFuncTag{"ProgFunc", &kUDPBaseFuncTag};
inline constexpr jni::Tag kSecurityGroupTag{"SecurityGroup", &kDIRBaseTag};
inline constexpr jni::Tag kKeyTag{"Key", &kDIRBaseTag};
inline constexpr jni::Tag kPrimaryKeyTag{"PrimaryKey", &kKeyTag};
inline constexpr jni::Tag kForeignKeyTag{"ForeignKey", &kKeyTag};

// The binding's own native objects behind QMDDIRString, QMDDIRBinary,
// QMDDIRInsert and QMDDIRSelect (valueholder.h, boundrows.h).
template <class V>
class ValueHolder;
using LongText = ValueHolder<DIRString>;
using BinaryValue = ValueHolder<DIRBinary>;
class BoundInsert;
class BoundSelect;

// The classes whose natives are all class-level: they stand for no native
// object, and name only their Java class (the operation of a failure record).
struct QMDApp;
struct ZQService;
struct ZQEnv;

// The Java wrapper class of native class T, by its JNI name:
//   template <> struct qmdjni::JavaClassOf<BusinessView> {
//       static constexpr const char* name = "kvt_zq_qmd/QMDBusinessView";
//   };
template <class T>
struct JavaClassOf;

template <>
struct JavaClassOf<DIRBase> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDIRBase";
};
template <>
struct JavaClassOf<RelationElement> {
    static constexpr const char* name = "kvt_zq_qmd/QMDRelationElement";
};
template <>
struct JavaClassOf<ZQRC> {
    static constexpr const char* name = "kvt_zq_com/ZQRC";
};
template <>
struct JavaClassOf<TimeStamp> {
    static constexpr const char* name = "kvt_zq_qmd/QMDTimeStamp";
};
template <>
struct JavaClassOf<ZQResolveMessage> {
    static constexpr const char* name = "kvt_zq_com/ZQResolveMessage";
};
template <>
struct JavaClassOf<DIRId> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDIRId";
};
template <>
struct JavaClassOf<RelationCollectionBase> {
    static constexpr const char* name = "kvt_zq_qmd/QMDRelationCollectionBase";
};
template <>
struct JavaClassOf<LongText> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDIRString";
};
template <>
struct JavaClassOf<BinaryValue> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDIRBinary";
};
template <>
struct JavaClassOf<BoundInsert> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDIRInsert";
};
template <>
struct JavaClassOf<BoundSelect> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDIRSelect";
};
template <>
struct JavaClassOf<Attribute> {
    static constexpr const char* name = "kvt_zq_qmd/QMDAttribute";
};
template <>
struct JavaClassOf<BusinessView> {
    static constexpr const char* name = "kvt_zq_qmd/QMDBusinessView";
};
template <>
struct JavaClassOf<DataResource> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDataResource";
};
template <>
struct JavaClassOf<DRCorrelation> {
    static constexpr const char* name = "kvt_zq_qmd/QMDDRCorrelation";
};
template <>
struct JavaClassOf<AttributeLink> {
    static constexpr const char* name = "kvt_zq_qmd/QMDAttributeLink";
};
template <>
struct JavaClassOf<InformationResource> {
    static constexpr const char* name = "kvt_zq_qmd/QMDInformationResource";
};
template <>
struct JavaClassOf<KeyMap> {
    static constexpr const char* name = "kvt_zq_qmd/QMDKeyMap";
};
template <>
struct JavaClassOf<Map> {
    static constexpr const char* name = "kvt_zq_qmd/QMDMap";
};
template <>
struct JavaClassOf<Process> {
    static constexpr const char* name = "kvt_zq_qmd/QMDProcess";
};
template <>
struct JavaClassOf<SearchCriteria> {
    static constexpr const char* name = "kvt_zq_qmd/QMDSearchCriteria";
};
template <>
struct JavaClassOf<StarSchema> {
    static constexpr const char* name = "kvt_zq_qmd/QMDStarSchema";
};
template <>
struct JavaClassOf<Subject> {
    static constexpr const char* name = "kvt_zq_qmd/QMDSubject";
};
template <>
struct JavaClassOf<AgentSite> {
    static constexpr const char* name = "kvt_zq_qmd/QMDAgentSite";
};
template <>
struct JavaClassOf<AggreFunc> {
    static constexpr const char* name = "kvt_zq_qmd/QMDAggreFunc";
};
template <>
struct JavaClassOf<BVAlias> {
    static constexpr const char* name = "kvt_zq_qmd/QMDBVAlias";
};
template <>
struct JavaClassOf<BVSecurity> {
    static constexpr const char* name = "kvt_zq_qmd/QMDBVSecurity";
};
template <>
struct JavaClassOf<ProgFunc> {
    static constexpr const char* name = "kvt_zq_qmd/QMDProgFunc";
};
template <>
struct JavaClassOf<SecurityGroup> {
    static constexpr const char* name = "kvt_zq_qmd/QMDSecurityGroup";
};
template <>
struct JavaClassOf<PrimaryKey> {
    static constexpr const char* name = "kvt_zq_qmd/QMDPrimaryKey";
};
template <>
struct JavaClassOf<ForeignKey> {
    static constexpr const char* name = "kvt_zq_qmd/QMDForeignKey";
};
template <>
struct JavaClassOf<QMDApp> {
    static constexpr const char* name = "kvt_zq_qmd/QMDApp";
};
template <>
struct JavaClassOf<ZQService> {
    static constexpr const char* name = "kvt_zq_com/ZQService";
};
template <>
struct JavaClassOf<ZQEnv> {
    static constexpr const char* name = "kvt_zq_com/ZQEnv";
};

}  // namespace qmdjni

template <>
struct jni::TagOf<DIRBase> {
    static constexpr const Tag& tag = qmdjni::kDIRBaseTag;
};
template <>
struct jni::TagOf<RelationElement> {
    static constexpr const Tag& tag = qmdjni::kRelationElementTag;
};
template <>
struct jni::TagOf<ZQRC> {
    static constexpr const Tag& tag = qmdjni::kZQRCTag;
};
template <>
struct jni::TagOf<TimeStamp> {
    static constexpr const Tag& tag = qmdjni::kTimeStampTag;
};
template <>
struct jni::TagOf<ZQResolveMessage> {
    static constexpr const Tag& tag = qmdjni::kZQResolveMessageTag;
};
template <>
struct jni::TagOf<DIRId> {
    static constexpr const Tag& tag = qmdjni::kDIRIdTag;
};
template <>
struct jni::TagOf<RelationCollectionBase> {
    static constexpr const Tag& tag = qmdjni::kRelationCollectionTag;
};
template <>
struct jni::TagOf<qmdjni::LongText> {
    static constexpr const Tag& tag = qmdjni::kLongTextTag;
};
template <>
struct jni::TagOf<qmdjni::BinaryValue> {
    static constexpr const Tag& tag = qmdjni::kBinaryValueTag;
};
template <>
struct jni::TagOf<qmdjni::BoundInsert> {
    static constexpr const Tag& tag = qmdjni::kBoundInsertTag;
};
template <>
struct jni::TagOf<qmdjni::BoundSelect> {
    static constexpr const Tag& tag = qmdjni::kBoundSelectTag;
};
template <>
struct jni::TagOf<Attribute> {
    static constexpr const Tag& tag = qmdjni::kAttributeTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<BusinessView> {
    static constexpr const Tag& tag = qmdjni::kBusinessViewTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<DataResource> {
    static constexpr const Tag& tag = qmdjni::kDataResourceTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<DRCorrelation> {
    static constexpr const Tag& tag = qmdjni::kDRCorrelationTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<AttributeLink> {
    static constexpr const Tag& tag = qmdjni::kAttributeLinkTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<InformationResource> {
    static constexpr const Tag& tag = qmdjni::kInformationResourceTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<KeyMap> {
    static constexpr const Tag& tag = qmdjni::kKeyMapTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<Map> {
    static constexpr const Tag& tag = qmdjni::kMapTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<Process> {
    static constexpr const Tag& tag = qmdjni::kProcessTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<SearchCriteria> {
    static constexpr const Tag& tag = qmdjni::kSearchCriteriaTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<StarSchema> {
    static constexpr const Tag& tag = qmdjni::kStarSchemaTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<Subject> {
    static constexpr const Tag& tag = qmdjni::kSubjectTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<AgentSite> {
    static constexpr const Tag& tag = qmdjni::kAgentSiteTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<AggreFunc> {
    static constexpr const Tag& tag = qmdjni::kAggreFuncTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<BVAlias> {
    static constexpr const Tag& tag = qmdjni::kBVAliasTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<BVSecurity> {
    static constexpr const Tag& tag = qmdjni::kBVSecurityTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<ProgFunc> {
    static constexpr const Tag& tag = qmdjni::kProgFuncTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<SecurityGroup> {
    static constexpr const Tag& tag = qmdjni::kSecurityGroupTag;
    using Stored = DIRBase;
};

// The schedules and custom calendars (schedule.cpp, calendar.cpp): the
// library's CalenderDate and CustomCalender are QMDCalendarDate and
// QMDCustomCalendar in Java.
class BVSchedule;
class CalenderDate;
class CustomCalender;

namespace qmdjni {
inline constexpr jni::Tag kBVScheduleTag{"BVSchedule", &kDIRBaseTag};
inline constexpr jni::Tag kCalenderDateTag{"CalenderDate", &kDIRBaseTag};
inline constexpr jni::Tag kCustomCalenderTag{"CustomCalender", &kDIRBaseTag};
template <>
struct JavaClassOf<BVSchedule> {
    static constexpr const char* name = "kvt_zq_qmd/QMDBVSchedule";
};
template <>
struct JavaClassOf<CalenderDate> {
    static constexpr const char* name = "kvt_zq_qmd/QMDCalendarDate";
};
template <>
struct JavaClassOf<CustomCalender> {
    static constexpr const char* name = "kvt_zq_qmd/QMDCustomCalendar";
};
}  // namespace qmdjni

template <>
struct jni::TagOf<BVSchedule> {
    static constexpr const Tag& tag = qmdjni::kBVScheduleTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<CalenderDate> {
    static constexpr const Tag& tag = qmdjni::kCalenderDateTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<CustomCalender> {
    static constexpr const Tag& tag = qmdjni::kCustomCalenderTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<PrimaryKey> {
    static constexpr const Tag& tag = qmdjni::kPrimaryKeyTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<ForeignKey> {
    static constexpr const Tag& tag = qmdjni::kForeignKeyTag;
    using Stored = DIRBase;
};

// The classes whose objects reach Java from a step's relations and lists
// (the step natives): triggered programs and cubes; and the row buffer of a
// step select behind QMDBVBuffer (steprow.h).
class OLAPCube;
class TrigFunc;

namespace qmdjni {
struct StepRow;
inline constexpr jni::Tag kOLAPCubeTag{"OLAPCube", &kDIRBaseTag};
inline constexpr jni::Tag kTrigFuncTag{"TrigFunc", &kUDPInstanceTag};
inline constexpr jni::Tag kStepRowTag{"StepRow"};
template <>
struct JavaClassOf<OLAPCube> {
    static constexpr const char* name = "kvt_zq_qmd/QMDOLAPCube";
};
template <>
struct JavaClassOf<TrigFunc> {
    static constexpr const char* name = "kvt_zq_qmd/QMDTrigFunc";
};
template <>
struct JavaClassOf<StepRow> {
    static constexpr const char* name = "kvt_zq_qmd/QMDBVBuffer";
};
}  // namespace qmdjni

template <>
struct jni::TagOf<OLAPCube> {
    static constexpr const Tag& tag = qmdjni::kOLAPCubeTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<TrigFunc> {
    static constexpr const Tag& tag = qmdjni::kTrigFuncTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<qmdjni::StepRow> {
    static constexpr const Tag& tag = qmdjni::kStepRowTag;
};

// The base of primary and foreign keys (QMDKey), whose natives take either.
template <>
struct qmdjni::JavaClassOf<Key> {
    static constexpr const char* name = "kvt_zq_qmd/QMDKey";
};
template <>
struct jni::TagOf<Key> {
    static constexpr const Tag& tag = qmdjni::kKeyTag;
    using Stored = DIRBase;
};

// The program classes (programs.cpp, programgroups.cpp, programinstances.cpp):
// types, parameters, groups, the program row both definitions and instances
// are, and the cell of a program kind number behind a QMDProgramType.
class ProgParm;
class ProgType;
class UDPBaseFunc;
class UDPGrouping;
class UDPInstance;

namespace qmdjni {
struct ProgramTypeCell;
inline constexpr jni::Tag kProgTypeTag{"ProgType", &kDIRBaseTag};
inline constexpr jni::Tag kProgParmTag{"ProgParm", &kDIRBaseTag};
inline constexpr jni::Tag kUDPGroupingTag{"UDPGrouping", &kDIRBaseTag};
inline constexpr jni::Tag kProgramTypeCellTag{"ProgramTypeCell"};
template <>
struct JavaClassOf<ProgType> {
    static constexpr const char* name = "kvt_zq_qmd/QMDProgType";
};
template <>
struct JavaClassOf<ProgParm> {
    static constexpr const char* name = "kvt_zq_qmd/QMDProgParm";
};
template <>
struct JavaClassOf<UDPGrouping> {
    static constexpr const char* name = "kvt_zq_qmd/QMDUDPGrouping";
};
template <>
struct JavaClassOf<UDPBaseFunc> {
    static constexpr const char* name = "kvt_zq_qmd/QMDUDPBaseFunc";
};
template <>
struct JavaClassOf<UDPInstance> {
    static constexpr const char* name = "kvt_zq_qmd/QMDUDPInstance";
};
template <>
struct JavaClassOf<ProgramTypeCell> {
    static constexpr const char* name = "kvt_zq_qmd/QMDProgramType";
};
}  // namespace qmdjni

template <>
struct jni::TagOf<ProgType> {
    static constexpr const Tag& tag = qmdjni::kProgTypeTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<ProgParm> {
    static constexpr const Tag& tag = qmdjni::kProgParmTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<UDPGrouping> {
    static constexpr const Tag& tag = qmdjni::kUDPGroupingTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<UDPBaseFunc> {
    static constexpr const Tag& tag = qmdjni::kUDPBaseFuncTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<UDPInstance> {
    static constexpr const Tag& tag = qmdjni::kUDPInstanceTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<qmdjni::ProgramTypeCell> {
    static constexpr const Tag& tag = qmdjni::kProgramTypeCellTag;
};

// The list of compatible ODBC types behind QMDODBCCompatible (odbccompatible.cpp):
// the library's singleton, or a list the GUI constructed.
class ODBCCompatible;

namespace qmdjni {
inline constexpr jni::Tag kODBCCompatibleTag{"ODBCCompatible"};
template <>
struct JavaClassOf<ODBCCompatible> {
    static constexpr const char* name = "kvt_zq_qmd/QMDODBCCompatible";
};
}  // namespace qmdjni

template <>
struct jni::TagOf<ODBCCompatible> {
    static constexpr const Tag& tag = qmdjni::kODBCCompatibleTag;
};

// The warehouse users and user functions (user.cpp, userfunction.cpp).
class UserFunction;
class ZQUser;

namespace qmdjni {
inline constexpr jni::Tag kZQUserTag{"ZQUser", &kDIRBaseTag};
inline constexpr jni::Tag kUserFunctionTag{"UserFunction", &kDIRBaseTag};
template <>
struct JavaClassOf<ZQUser> {
    static constexpr const char* name = "kvt_zq_qmd/QMDUser";
};
template <>
struct JavaClassOf<UserFunction> {
    static constexpr const char* name = "kvt_zq_qmd/QMDUserFunction";
};
}  // namespace qmdjni

template <>
struct jni::TagOf<ZQUser> {
    static constexpr const Tag& tag = qmdjni::kZQUserTag;
    using Stored = DIRBase;
};
template <>
struct jni::TagOf<UserFunction> {
    static constexpr const Tag& tag = qmdjni::kUserFunctionTag;
    using Stored = DIRBase;
};
