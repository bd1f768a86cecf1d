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

    // --- settings (in memory until the step is stored) ---
    /** 1 Development, 2 Test, 3 Production; any other code is kept as it is. */
    public native ZQRC setStatus(int status);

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
}
