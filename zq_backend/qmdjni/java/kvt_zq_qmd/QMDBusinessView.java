package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native BusinessView, a warehouse step: "peer" (QMDDIRBase's) is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it. Steps handed
 * out by the natives (cascades, lists) are borrowed: they belong to the step that handed them out
 * and answer neutrally once that step refills or frees them.
 */
public class QMDBusinessView extends QMDDIRBase {
    // --- life cycle ---
    public native void peerInitialize();
    public native void peerFinalize();
    public native ZQRC create(boolean isNew);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC isInUse();
    public native ZQRC makePersistent();
    public native ZQRC makeTransient();
    public native ZQRC makeAtomic();
    public native ZQRC makeComposite();
    public native ZQRC adjustAtomicFlag();
    public native ZQRC deleteEditionTable();
    public native void alterTableSuccessful();
    public native void createTableSuccessful();

    // --- copying ---
    public native ZQRC copy(QMDBusinessView src);
    public native ZQRC deepCopy(QMDBusinessView src, String newTargetDRName, QMDInformationResource newIR,
                                String newBVName);
    public native ZQRC deepCopyNoTarget(QMDBusinessView src, QMDSubject newSubject, String newBVName);
    public native ZQRC CopyAttributes(String irname, String drname, QMDDIRId srcdrid, QMDDIRId trgdrid);
    /** Always copies the target's column maps too. */
    public native ZQRC CopyMaps(String newbvname, String oldbvname, String newirname, String newdrname,
                                QMDDIRId srcbvid, QMDDIRId newbvid);

    // --- statements and clauses (failures in rc) ---
    /** Adds the step table's columns to the select, bound to the buffer, which the select keeps. */
    public native ZQRC buildSelect(QMDDIRSelect sparm, QMDBVBuffer buffer);
    public native String genAutoCreateStmt(ZQRC rc);
    public native String genAutoSelectStmt(ZQRC rc);
    public native String getCreateStmt(ZQRC rc);
    public native String getAlterTableStmt(ZQRC rc);
    public native String getDropStmt(ZQRC rc);
    public native String getDeleteStmt(ZQRC rc);
    public native String getInsertStmt(ZQRC rc);
    public native String getSelectStmt(ZQRC rc);
    public native String getGroupByClause(ZQRC rc);
    public native String getGeneratedGroupByClause(ZQRC rc);
    /** In memory until the step is updated. */
    public native void setGroupByClause(String text);
    public native String getTokenizedSelectViewing(ZQRC rc);
    public native String getTokenizedSelectViewingStmt(String inputSelectStmt, ZQRC rc);
    /** The edition is the low 32 bits of bvEdtn. */
    public native String getTokenizedDeleteStmt(QMDTimeStamp tokenTS, long bvEdtn, ZQRC rc);
    public native String getTokenizedInsertStmt(QMDTimeStamp tokenTS, long bvEdtn, ZQRC rc);
    public native String getTokenizedSelectStmt(QMDTimeStamp tokenTS, long bvEdtn, ZQRC rc);
    /** Never null: no grants give an empty Vector. */
    public native Vector<String> getGrantStatementList(ZQRC rc);
    public native String getNameSingleQ(String text);

    // --- tokens ---
    /** 19 for a text that is no token. */
    public static native int TOKENSFromString(String enumString);
    public static native String TOKENSToString(int ienum);
    public native String listFirstTOKENS();
    /** "" after the last token. */
    public native String listNextTOKENS();
    /** Element 0 of each array is written whatever the outcome; an array of no element is not. */
    public static native ZQRC getTOKENDataTypeLen(String enumStr, String[] ODBCDataType, long[] DTypeLen);
    public static native ZQRC getTOKENDataTypeLen(String enumStr, String[] ODBCDataType, long[] DTypeLen,
                                                  boolean[] isTextTok);

    // --- properties read from the step ---
    public native int getStatus();
    public native boolean isInDevelopment();
    public native boolean isInTest();
    public native boolean isInProduction();
    public native int getVersion();
    public native long getBVType();
    public native long getCommitRowCount();
    public native int getDataNotPresentBehavior();
    public native boolean getCommitDelete();
    public native boolean getAutoGenSelectStmt();
    public native boolean getSelectDistinct();
    public native boolean getGroupBy();
    public native boolean getHaving();
    public native boolean getPrimaryKeyNew();
    public native boolean getForeignKeyNew();
    public native boolean isAtomic();
    public native boolean isValid();
    /** A copy that this object owns. */
    public native QMDTimeStamp getCreationTS();
    /** Always false: the step's column holds the data-not-present behaviour. */
    public native boolean getMustHaveData();

    // --- properties read through the library ---
    public native long getBVTypeKernel();
    public native int getMaxEditions();
    public native boolean getCreateTarTab();
    public native boolean getAutoGenCreateStmt();
    public native boolean getGrantToPublic();
    public native boolean isPersistent();
    public native long getLastColSeqNmAlter();
    public native long getLastColSeqNmCreate();
    public native int getNextVersion(ZQRC rc);
    public native long getRetryCount(ZQRC rc);
    public native long getRetryInterval(ZQRC rc);
    public native boolean hasUDP(ZQRC rc);
    public native long getCurrentEdition(QMDDIRId bvid, ZQRC rc);
    public native String getEUIJoinXY();
    public native boolean isRecursive(int settype);

    // --- checks and what they found (the wrappers go stale at the check's next run) ---
    public native ZQRC checkWhereStmt(QMDDataResource srcRes);
    public native ZQRC checkTargetCols(QMDDataResource srcRes);
    public native ZQRC checkPrimaryKey();
    public native ZQRC checkForeignKeys();
    public native Vector<QMDAttributeLink> getAttributeLinksSrcDR();
    public native Vector<QMDMap> getMapSrcDRlist();
    public native Vector<QMDForeignKey> getForeignKeyList();

    // --- rights ---
    public native ZQRC getAuthority(boolean[] read, boolean[] update);
    /** The step's update group, or null; the arrays are filled either way. */
    public native QMDSecurityGroup getAuthority(boolean[] read, boolean[] update, ZQRC rc);
    public native QMDSecurityGroup getUpdateSecurityGroup(ZQRC rc);
    public native ZQRC giveBVUpdateNoTar(QMDSecurityGroup updateSG);
    public native ZQRC giveReadUpdateLoggedOnUser(QMDSecurityGroup updateSG);
    public native Vector<QMDBVSecurity> getBVSecurityList();
    /** Always empty. */
    public native Vector<QMDBusinessView> getBVLoggedOnUserList(ZQRC rc);

    // --- related objects (borrowed; null for none) ---
    public native QMDAgentSite getAgentSite(ZQRC rc);
    public native QMDInformationResource getSourceIR(ZQRC rc);
    public native QMDInformationResource getTargetIR(ZQRC rc);
    public native QMDDataResource getTargetResource(ZQRC rc);
    public native QMDAggreFunc getAggreFunc(ZQRC rc);
    public native QMDTrigFunc getTrigFunc(ZQRC rc);

    // --- the step's relations, as Vectors of borrowed wrappers ---
    public native Vector<QMDAttributeLink> getAttributeLinkList();
    public native Vector<QMDBVAlias> getBVAliasList();
    public native Vector<QMDBVSchedule> getBVScheduleList();
    public native Vector<QMDDataResource> getInputDataResourceList();
    public native Vector<QMDDataResource> getOutputDataResource();
    public native Vector<QMDMap> getMapList();
    public native Vector<QMDOLAPCube> getOLAPCubeList();
    public native Vector<QMDBusinessView> getPreCascadeToBVList();
    public native Vector<QMDBusinessView> getPreCascadeFromBVList();
    public native Vector<QMDBusinessView> getPostCascadeToBVList();
    public native Vector<QMDBusinessView> getPostCascadeFromBVList();
    public native Vector<QMDBusinessView> getPostCascadeToBVListFail();
    public native Vector<QMDBusinessView> getPostCascadeFromBVListFail();
    public native Vector<QMDTrigFunc> getTriggeredFromList();
    public native Vector<QMDTrigFunc> getTriggeredFromListFail();
    public native Vector<QMDDataResource> getUDPManagedOutputDRList();
    public native Vector<QMDDataResource> getUDPManagedOutputDRListCascade();
    /** Always null: a step keeps no child or parent links. */
    public native Vector<QMDBusinessView> getChildBVList();
    public native Vector<QMDBusinessView> getParentBVList();

    // --- lists the step computes and keeps until the next call ---
    public native Vector<QMDAgentSite> getAvailableAgentSites(ZQRC rc);
    public native Vector<QMDBusinessView> getAvailableCascade(ZQRC rc);
    public native Vector<QMDBVSchedule> getBVScheduleListOrdered(ZQRC rc);
    public native Vector<QMDMap> getSortedMapList(ZQRC rc);

    // --- relation edits ---
    public native ZQRC createAttributeLink(QMDAttributeLink newAttrLink);
    public native ZQRC destroyAttributeLink(QMDAttributeLink oldAttrLink);
    public native ZQRC createBVAggreFunc(QMDAggreFunc new_aggref, QMDProgFunc asscObject);
    public native ZQRC destroyAggreFunc(QMDAggreFunc agref);
    public native ZQRC createBVAlias(QMDBVAlias alias);
    public native ZQRC destroyBVAlias(QMDBVAlias alias);
    public native ZQRC createBVSchedule(QMDBVSchedule newSchedule);
    public native ZQRC deleteBVSchedule(QMDBVSchedule oldSchedule);
    public native ZQRC createMap(QMDMap newMap);
    public native ZQRC destroyMap(QMDMap oldMap);
    public native ZQRC createMapsTar(QMDDataResource targetDR);
    public native ZQRC createTrigFunc(QMDTrigFunc trigger, QMDProgFunc asscObject);
    public native ZQRC destroyTrigFunc(QMDTrigFunc oldtrig);
    public native ZQRC insertPreCascadeToBV(QMDBusinessView pcBVP);
    public native ZQRC insertPostCascadeToBV(QMDBusinessView pcBVP);
    public native ZQRC insertPostCascadeToBVFail(QMDBusinessView pcBVP);
    public native ZQRC insertSourceResource(QMDDataResource srcRes);
    public native ZQRC insertUDPManagedDR(QMDDataResource newDR);
    public native ZQRC insertUDPManagedDRCascade(QMDDataResource newDR);
    /**
     * Vectors of QMDAttribute, QMDMap and QMDDIRId (null: no list); an element that is no live
     * wrapper of its class refuses the call before anything is stored.
     */
    public native ZQRC createTargetAttrsMaps(QMDDataResource targetDR, Vector<QMDAttribute> tarAList,
                                             Vector<QMDMap> mapList, Vector<QMDDIRId> srcAList);
    /** Code 0, nothing changed: a step keeps no child links. */
    public native ZQRC insertChildBV(QMDBusinessView child);
    public native ZQRC removeChildBV(QMDBusinessView child);

    // --- storage ---
    public native ZQRC retrieveId(QMDDIRId ID);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC move(QMDInformationResource newWarehouseIR);
    public native ZQRC updateEditionTable(QMDInformationResource newWarehouseIR);
    public native ZQRC deepCopyNoTargetKeepMaps(QMDBusinessView src, String newBVName);
    public native ZQRC validateDevToTest();
    public native ZQRC validateTestToProduction();
    public native ZQRC validateProductionToTest();
    public native ZQRC validateTestToDev();
    public native ZQRC validateParentProduction();
    public native ZQRC validateRelationships();
    // relations, changed in the control database at once (3104: the step was never stored)
    public native ZQRC setAgentSite(QMDAgentSite newagst);
    public native ZQRC setSourceIR(QMDInformationResource srcIR);
    public native ZQRC setTargetIR(QMDInformationResource trIR);
    public native ZQRC setTargetResource(QMDDataResource trgtRes);
    public native ZQRC setUpdateSG(QMDSecurityGroup sg);
    public native ZQRC insertHiddenDR(QMDDataResource newDR);
    public native ZQRC removeHiddenDR(QMDDataResource oldDR);
    public native ZQRC insertOLAPCube(QMDOLAPCube newCube);
    public native ZQRC removeOLAPCube(QMDOLAPCube oldCube);
    public native ZQRC insertNotificationUser(QMDUser srcUser);
    public native ZQRC removeNotificationUser(QMDUser oldUser);
    public native ZQRC insertNotificationSecurityGroup(QMDSecurityGroup srcSecurityGroup);
    public native ZQRC removeNotificationSecurityGroup(QMDSecurityGroup oldSecurityGroup);
    public native ZQRC insertPostCascadeToBVUnconditional(QMDBusinessView pcBVP);
    public native ZQRC removePostCascadeToBV(QMDBusinessView pcBVP);
    public native ZQRC removePostCascadeToBVFail(QMDBusinessView pcBVP);
    public native ZQRC removePostCascadeToBVUnconditional(QMDBusinessView pcBVP);
    public native ZQRC removePreCascadeToBV(QMDBusinessView oldBV);
    public native ZQRC removeUDPManagedDR(QMDDataResource oldDR);
    public native ZQRC removeUDPManagedDRCascade(QMDDataResource oldDR);
    public native ZQRC removeAllHiddenDR();
    public native ZQRC removeSourceIR();
    public native ZQRC removeTargetIR();
    public native ZQRC removeTargetResource();
    /** Vectors of QMDAttributeLink and QMDMap; an element that is no live wrapper refuses the call. */
    public native ZQRC removeSourceResource(QMDDataResource srcRes, Vector<QMDAttributeLink> attrL, Vector<QMDMap> mapsrcL);
    // list queries: the receiver is the cursor
    public native ZQRC listFirstByDR(QMDDataResource dr);
    public native ZQRC listFirstByPostCascadeGUI(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeFailGUI(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeUnconditionalGUI(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeFromGUI(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeFromFailGUI(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeFromUnconditionalGUI(QMDBusinessView parentBV);
    public native ZQRC listFirstNotificationBVSuccess(QMDBusinessView parentBV);
    public native ZQRC listFirstNotificationBVFail(QMDBusinessView parentBV);
    public native ZQRC listFirstNotificationBVUnconditional(QMDBusinessView parentBV);
    public native ZQRC listFirstNotificationBVSuccessProcess(QMDProcess iprocess);
    public native ZQRC listFirstNotificationBVFailProcess(QMDProcess iprocess);
    public native ZQRC listFirstNotificationBVUnconditionalProcess(QMDProcess iprocess);
    public native ZQRC listFirstAllCascades(QMDBusinessView parentBV);
    public native ZQRC listFirstAllCascades(QMDBusinessView parentBV, boolean filterPublication);
    public native ZQRC listNextAllCascades();
    public native ZQRC listFirstByAgentSiteExclude(QMDAgentSite as);
    public native ZQRC listFirstByOLAPCube(QMDDIRId id);
    public native ZQRC listFirstBySG(QMDDIRId sgID);
    public native ZQRC listFirstSourceDR(QMDDIRId drID);
    public native ZQRC listFirstSourceIR(QMDDIRId irID);
    public native ZQRC listFirstCascadeExcludeByProcess(QMDDIRId processId);
    public native ZQRC listFirstNoAggreFunc();
    public native ZQRC listFirstSQLInsert();
    public native ZQRC listFirstSQLUpdate();
    public native ZQRC listFirstByFindProcess(Vector<QMDSearchCriteria> findList, boolean AndSeparator, boolean caseSensitive, QMDProcess iprocess, QMDProcess retProcess);
    public native ZQRC listFirstByFindSubject(Vector<QMDSearchCriteria> findList, boolean AndSeparator, boolean caseSensitive, QMDSubject isub, QMDProcess retProcess);
    public native ZQRC listNextByFindInfo(QMDProcess retProcess);
    public native long getCascadeCondition();
    public native QMDProcess getProcess(ZQRC rc);
    /** A QMDProcess with "peer" 0 when no process starts the step (also on failure). */
    public native QMDProcess getProcessNotificationSuccess(ZQRC rc);
    public native QMDProcess getProcessNotificationFailure(ZQRC rc);
    /** Appends one element to each Vector per relationship row: source id, target id, relation number. */
    public static native ZQRC findRelationships(QMDDIRId ProcessID, int dataFlag, Vector<String> sourceIDList,
                                                Vector<String> targetIDList, Vector<String> relationNameFlag);
    /** Loads the row that the buffer holds (a fetch of buildSelect's select) into the step. */
    public native void populate(QMDBVBuffer buffer);

    // --- settings (in memory until the step is stored) ---
    /** 1 Development, 2 Test, 3 Production; any other code is kept as it is. */
    public native ZQRC setStatus(int status);
    public native ZQRC setAutoGenCreateStmt(boolean value);
    public native ZQRC setAutoGenSelectStmt(boolean value);
    public native ZQRC setByRequestSchedule(boolean value);
    public native ZQRC setCommitDelete(boolean value);
    public native ZQRC setCreateTarTab(boolean value);
    public native ZQRC setDependencyFlag(boolean value);
    public native ZQRC setEnableTrace(boolean value);
    public native ZQRC setForeignKeyNew(boolean value);
    public native ZQRC setGrantToPublic(boolean value);
    public native ZQRC setGroupBy(boolean value);
    public native ZQRC setHaving(boolean value);
    /** Code 0, nothing changed (also setMaxEditions). */
    public native ZQRC setMustHaveData(boolean value);
    public native ZQRC setPrimaryKeyNew(boolean value);
    public native ZQRC setSelectDistinct(boolean value);
    public native ZQRC setUserGenUpdateStmt(boolean value);
    public native ZQRC setDataNotPresentBehavior(int value);
    public native ZQRC setSQLWarningBehavior(int value);
    public native ZQRC setTraceLevel(int value);
    public native ZQRC setMaxEditions(int value);
    public native ZQRC setVersion(int value);
    public native ZQRC setCommitRowCount(long value);
    public native ZQRC setRetryCount(long value);
    public native ZQRC setRetryInterval(long value);
    public native ZQRC setLastColSeqNmAlter(long value);
    public native ZQRC setLastColSeqNmCreate(long value);
    /** Over 80 characters (the contact: 64) gives 3110 and keeps the old text. */
    public native ZQRC setName(String text);
    public native ZQRC setContact(String text);
    public native ZQRC setEUIJoinXY(String text);
    public native ZQRC setProgFuncId(QMDDIRId value);
    public native void setAlterStmt(String text);
    public native void setCreateStmt(String text);
    public native void setDeleteStmt(String text);
    public native void setInsertStmt(String text);
    public native void setSelectStmt(String text);
    public native void setFromPartOfSelect(String text);
    public native void setUpdateStmt(String text);
    /** 0 is kept as 2. */
    public native void setBVType(long value);
    public native void setExternallyPopulated(boolean value);
    public native boolean getByRequestSchedule();
    public native boolean getDependencyFlag();
    public native boolean getEnableTrace();
    public native boolean getExternallyPopulated();
    public native boolean getUserGenUpdateStmt();
    public native boolean hasMultiDRLink();
    public native boolean hasSchedules();
    public native int getSQLWarningBehavior();
    public native int getStepType();
    public native int getTraceLevel();
    public native String getContact();
    public native String getStepSubType();
    public native String getStepTypeStr();
    public native String getFromPartOfSelect(ZQRC rc);
    public native String generateFromPartOfSelect(ZQRC rc);
    public native String getUpdateStmt(ZQRC rc);
    public native QMDDIRId getProgFuncId();
    public native int getBLOBDATALength(ZQRC rc);
    /** No data: an empty array; a failed read: null, the code in rc. */
    public native byte[] getBLOBDATA(ZQRC rc);
    /** Nothing is stored for a length outside 0 .. data.length. */
    public native ZQRC setBLOBDATA(int length, byte[] data);
    public native int statusEnumFromString(String str, boolean NLS);
    public static native String statusEnumToString(int status, boolean NLS);
    public native String tokenize(QMDTimeStamp tokenTS, long bvEdtn, String inStr, ZQRC rc, boolean viewing, boolean Quotes);

    // --- list queries: the receiver is the cursor (3142 at the end, 3712: no open list) ---
    public native ZQRC listFirst();
    public native ZQRC listNext();
    public native ZQRC listFirstIRNoAuth(QMDInformationResource inputIR);
    public native ZQRC listFirstIRRead(QMDInformationResource inputIR);
    public native ZQRC listFirstIRUpdate(QMDInformationResource inputIR);
    public native ZQRC listFirstTargetIR(QMDInformationResource targetir);
    public native ZQRC listFirstTargetIRNoAuth(QMDInformationResource targetir);
    public native ZQRC listFirstTargetIRRead(QMDInformationResource targetir);
    public native ZQRC listFirstTargetIRUpdate(QMDInformationResource targetir);
    public native ZQRC listFirstTop(QMDInformationResource targetir);
    public native ZQRC listFirstBottom(QMDInformationResource targetir);
    public native ZQRC listFirstDRNoAuth(QMDDataResource inputDR);
    public native ZQRC listFirstDRNoAuthSource(QMDDataResource inputDR);
    public native ZQRC listFirstDRNoAuthTarget(QMDDataResource inputDR);
    public native ZQRC listFirstDRRead(QMDDataResource inputDR);
    public native ZQRC listFirstDRReadSource(QMDDataResource inputDR);
    public native ZQRC listFirstDRReadTarget(QMDDataResource inputDR);
    public native ZQRC listFirstDRUpdate(QMDDataResource inputDR);
    public native ZQRC listFirstDRUpdateSource(QMDDataResource inputDR);
    public native ZQRC listFirstDRUpdateTarget(QMDDataResource inputDR);
    public native ZQRC listFirstByTargetDR(QMDDataResource targetDR);
    public native ZQRC listFirstByUDPManagedDR(QMDDataResource UDPManagedDR);
    public native ZQRC listFirstByHiddenDR(QMDDataResource hiddenDR);
    public native ZQRC listFirstAttrNoAuthSource(QMDAttribute inputA);
    public native ZQRC listFirstAttrNoAuthTarget(QMDAttribute inputA);
    public native ZQRC listFirstAttrReadSource(QMDAttribute inputA);
    public native ZQRC listFirstAttrReadTarget(QMDAttribute inputA);
    public native ZQRC listFirstAttrUpdateSource(QMDAttribute inputA);
    public native ZQRC listFirstAttrUpdateTarget(QMDAttribute inputA);
    public native ZQRC listFirstByParent(QMDBusinessView childBV);
    public native ZQRC listFirstChildBV(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascade(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeFail(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeFrom(QMDBusinessView parentBV);
    public native ZQRC listFirstByPostCascadeFromFail(QMDBusinessView parentBV);
    public native ZQRC listFirstByTriggeredList(QMDTrigFunc asscTrig);
    public native ZQRC listFirstByTriggeredListFail(QMDTrigFunc asscTrig);
    public native ZQRC listFirstTopBySubject(QMDSubject subjectInput);
    public native ZQRC listFirstByForeignKey(QMDDIRId AttrId);
    public native ZQRC listFirstByJoinAttr1(QMDDIRId AttrId);
    public native ZQRC listFirstByJoinAttr2(QMDDIRId AttrId);
    public native ZQRC listFirstByPrimaryKey(QMDDIRId PrimaryKeyId);
    public native ZQRC listFirstByProcess(QMDDIRId processId);
    public native ZQRC listFirstBySubject(QMDDIRId collId);
    public native ZQRC listFirstBySubjectRead(QMDDIRId collId);
    public native ZQRC listFirstBySubjectUpdate(QMDDIRId collId);
    public native ZQRC listFirstByUDP(QMDDIRId UDPId);
    public native ZQRC listFirstAvailableChildBV(QMDBusinessView parentBV, QMDInformationResource targetIR);
    public native ZQRC listFirstAvailableChildBVPhysical(QMDBusinessView parentBV, QMDInformationResource targetIR);
    public native ZQRC listFirstByMapLiteral(QMDDataResource sourceDR, String attrName);
    public native ZQRC listFirstBySourceDR(QMDDataResource sourceDR, String attrName);
    public native ZQRC listFirstManualSelect(QMDDataResource sourceDR, String attrName);
    /** A Vector of QMDSearchCriteria (null: no list); an element that is no live wrapper refuses the call. */
    public native ZQRC listFirstByFind(Vector<QMDSearchCriteria> findList, boolean AndSeparator, boolean caseSensitive);

    // --- replication settings: one blank, 0 or false without a program instance ---
    public native String getActivateJRSubscriptionSQL();
    public native String getCheckJRApplyQualSQL();
    public native String getCheckJREventNameSQL();
    public native String getCheckJRSubscriptionSQL();
    public native String getCreateJRControlSubscriptionSQL();
    public native String getCreateJRPruneControlSQL();
    public native String getCreateJRRegisterTableSQL();
    public native String getCreateJRSourceSubscriptionSQL();
    public native String getCreateJRSubsColsSQL();
    public native String getCreateJRSubsEventSQL();
    public native String getCreateJRSubsMemberSQL();
    public native String getCreateJRSubsSetSQL();
    public native String getCreateJRSubscriptionSQL();
    public native String getDeleteJRControlSubscriptionSQL();
    public native String getDeleteJRSourceSubscriptionSQL();
    public native String getDeleteJRSubscriptionSQL();
    public native String getRunJRSubscriptionCommand();
    public native String getRunJRSubscriptionPWFile();
    public native String getRunJRSubscriptionSQL();
    public native String getJRApplyQual();
    public native String getJRBlockingFactor_Text();
    public native String getJRControlDbName();
    public native String getJRControlODBCConnectString();
    public native String getJRControlPassword();
    public native String getJRControlServerName();
    public native String getJRControlUserId();
    public native String getJREndOfPeriod_Text();
    public native String getJREventName();
    public native String getJRSourceServerName();
    public native String getJRSubscriptionSetName();
    public native String getJRTargetDBMSServerName();
    public native String getJRTargetServerName();
    public native String getJRxCCDComplete_Text();
    public native String getJRxCCDCondensed_Text();
    public native String getJRxSourceTableName();
    public native String getJRxSourceTableSchema();
    public native String getJRxSourceViewQual_Text();
    public native String getJRxTargetTableName();
    public native String getJRxTargetTableSchema();
    public native String getJRxTargetTableType_Text();
    public native String getJRxWhereClause();
    public native int getJRBlockingFactor();
    public native int getJRControlCodePage();
    public native int getJRControlSubdbType();
    public native int getJRxSourceViewQual();
    public native int getJRxTargetTableType();
    public native boolean getJRxCCDComplete();
    public native boolean getJRxCCDCondensed();
    public native boolean getJRxRegisterAsExternalSource();
    public native boolean getJRxRegisterAsInternalCCD();
    public native QMDTimeStamp getJREndOfPeriod();
}
