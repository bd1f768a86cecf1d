package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native DataResource, a table, view or file of a source or target: "peer"
 * (QMDDIRBase's) is its handle in the binding's handle table (0: none), bit 0 of "flags" says that
 * this object owns it. The object is the cursor of its lists and find queries: a listFirst native
 * loads the first table into it, the matching next native the next one. The related objects it
 * hands out are borrowed from its collections.
 */
public class QMDDataResource extends QMDDIRBase {
    // Life cycle.
    public native void peerInitialize();
    public native void peerFinalize();
    public native ZQRC create(int dbType, int IRsubType, boolean isWarehouse, boolean isNew);
    /** Stores the object; the column counters already stored for the table are kept. */
    public native ZQRC update();
    public native ZQRC retrieve(String input_IRName, String input_name);
    public native ZQRC retrieveId(QMDDIRId ID);
    public static native ZQRC destroyID(QMDDIRId ID, boolean destroyRel, boolean byPassInUse);
    public native ZQRC validate();
    public native ZQRC validateRelationships();
    public native ZQRC isInUse(boolean byPassInUse);
    public native ZQRC isInUse(QMDDIRId bvID, boolean byPassInUse);
    public native boolean isInProduction();
    public native boolean alterTable();
    public native ZQRC makePersistent();
    public native ZQRC makeTransient();
    public native ZQRC copy(QMDDataResource src, String new_DRName);
    public native ZQRC deepCopy(QMDDataResource src, String newDRName, QMDInformationResource newIR);
    public native ZQRC deepCopy2(QMDDataResource src, String newDRName, QMDInformationResource newIR,
                                 boolean newCreateTarTab);

    // The SAP parameter block.
    public native int getSAPParamLength(ZQRC rc);
    /** Exactly getSAPParamLength's bytes; null when either read leaves a code other than 0 in rc. */
    public native byte[] getSAPParam(ZQRC rc);
    /** The first length bytes of sapParam; a length outside 0 .. its length stores nothing. */
    public native ZQRC setSAPParam(int length, byte[] sapParam);

    // The enumerations.
    public static native String fTypeToString(int ienum);
    public static native int fTypeFromString(String enumString);
    public static native String createTypeToString(int ienum);
    public static native int createTypeFromString(String enumString);

    // Flags.
    public native boolean getBinaryFlag();
    public native ZQRC setBinaryFlag(boolean value);
    public native boolean getKSDSFlag();
    public native ZQRC setKSDSFlag(boolean value);
    public native boolean getFirstLineNames();
    public native ZQRC setFirstLineNames(boolean value);
    public native boolean getViewFlag();
    public native ZQRC setViewFlag(boolean value);
    public native boolean getAliasFlag();
    public native ZQRC setAliasFlag(boolean value);
    public native boolean getCreateTarTab();
    public native ZQRC setCreateTarTab(boolean value);
    public native boolean getGrantToPublic();
    public native ZQRC setGrantToPublic(boolean value);
    public native boolean getPrimaryKeyNew();
    public native ZQRC setPrimaryKeyNew(boolean value);
    public native boolean getTableCreated();
    public native ZQRC setTableCreated(boolean value);
    public native boolean getAutoGenCreateStmt();
    public native ZQRC setAutoGenCreateStmt(boolean value);
    public native boolean getDimensionTableFlag();
    public native ZQRC setDimensionTableFlag(boolean value);
    public native boolean getFactTableFlag();
    public native ZQRC setFactTableFlag(boolean value);
    public native boolean getInPartTbsp();
    public native ZQRC setInPartTbsp(boolean value);
    public native boolean getReplFlag();
    public native ZQRC setReplFlag(boolean value);
    public native boolean getDataImportFlag();
    public native ZQRC setDataImportFlag(boolean value);
    public native boolean getCreatePrimaryKeyFlag();
    public native ZQRC setCreatePrimaryKeyFlag(boolean value);
    public native boolean getCreateIndexFlag();
    public native ZQRC setCreateIndexFlag(boolean value);
    public native boolean isPersistent();

    // Numbers and codes. The four longs are 32-bit values: read sign-extended, set as their low 32 bits.
    public native int getFileType();
    public native ZQRC setFileType(int value);
    public native int getKeyLoc();
    public native ZQRC setKeyLoc(int value);
    public native int getKeyLen();
    public native ZQRC setKeyLen(int value);
    public native int getRecLen();
    public native ZQRC setRecLen(int value);
    public native int getPcbInd();
    public native ZQRC setPcbInd(int value);
    public native int getMaxSegLen();
    public native ZQRC setMaxSegLen(int value);
    public native int getBlockSize();
    public native ZQRC setBlockSize(int value);
    public native int getTypeOfCreation();
    public native ZQRC setTypeOfCreation(int value);
    public native int getMaxEditions();
    public native ZQRC setMaxEditions(int value);
    public native int getFileRowCount();
    public native ZQRC setFileRowCount(int value);
    public native long getLastColSeqNmCreate();
    public native ZQRC setLastColSeqNmCreate(long value);
    public native long getLastColSeqNmAlter();
    public native ZQRC setLastColSeqNmAlter(long value);
    public native long getDataImportId();
    public native ZQRC setDataImportId(long value);
    public native long getSiteId();
    public native ZQRC setSiteId(long value);
    /** An owning copy of the creation time stamp. */
    public native QMDTimeStamp getCreated();

    // Texts.
    /** schema.table, or the table alone without a schema. */
    public native String getName();
    public native ZQRC setName(String value);
    public native String getTableName();
    public native ZQRC setTableName(String value);
    public native String getSchemaName();
    public native ZQRC setSchemaName(String value);
    public native String getBusinessName();
    public native ZQRC setBusinessName(String value);
    public native String getIRName();
    public native ZQRC setIRName(String value);
    public native String getPassword();
    public native ZQRC setPassword(String value);
    /** The table space clause. */
    public native String getKVTTableNameSpace();
    public native ZQRC setKVTTableNameSpace(String value);
    public native ZQRC setTableSpace(String value);
    public native String getTableIndex();
    public native ZQRC setTableIndex(String value);
    public native String getCharDelm();
    /** null stores the empty delimiter. */
    public native ZQRC setCharDelm(String value);
    public native String getCDTableSchema();
    public native ZQRC setCDTableSchema(String value);
    public native String getCDTableName();
    public native ZQRC setCDTableName(String value);
    public native String getBeforeImgPrefix();
    public native ZQRC setBeforeImgPrefix(String value);
    public native String getDbNameWGX();
    public native ZQRC setDbNameWGX(String value);
    public native String getPKeyIndexOwner();
    public native ZQRC setPKeyIndexOwner(String value);
    public native String getPKeyIndexName();
    public native ZQRC setPKeyIndexName(String value);
    public native String getCaptureSchema();
    public native ZQRC setCaptureSchema(String value);
    public native String getArchLevel();
    public native ZQRC setArchLevel(String value);
    public native String getDecimalSymbol();
    public native ZQRC setDecimalSymbol(String value);

    // Plain lists, read on with listNext (the multi-link list with its own next).
    public native ZQRC listFirstIR(String irname);
    public native ZQRC listFirstWarehouseNOBV(String irname);
    public native ZQRC listFirstByDataImport(String irname);
    public native ZQRC listFirstByHostnameDatabase(String hostnameDbname);
    public native ZQRC listFirstBySchemaDatabase(String schema, QMDInformationResource ir);
    public native ZQRC listFirstPrimary(QMDInformationResource IR, String BV_Status);
    public native ZQRC listFirstPhysical(QMDInformationResource selectedIR, QMDDIRId targetIRId);
    public native ZQRC listFirstPhysicalSrc(QMDInformationResource selectedIR);
    public native ZQRC listFirstUDPManaged(QMDDIRId bvid);
    public native ZQRC listFirstUDPManagedCascade(QMDDIRId bvid);
    public native ZQRC listFirstBVDRNOJOIN(QMDDIRId bvid);
    public native ZQRC listFirstStarSchema(QMDDIRId bvid);
    public native ZQRC listFirstByProcess(QMDDIRId id);
    public native ZQRC listFirstByBVSourceTables(QMDBusinessView inputBV);
    public native ZQRC listFirstHiddenBV(QMDBusinessView bv);
    public native ZQRC listFirstByBVSourceMultiLinkTables(QMDBusinessView inputBV);
    public native ZQRC listNextByBVSourceMultiLinkTables();
    public native ZQRC listNext();
    /** The correlations through which the table now loaded feeds the step of the multi-link list. */
    public native int getSourceLinkCount();
    public native String listFirstfType();
    /** The empty String after the last. */
    public native String listNextfType();

    // Find queries over a Vector of QMDSearchCriteria (null: no criteria).
    public native ZQRC listFirstByFindInfo(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                           boolean caseSensitive, QMDInformationResource assocIR);
    public native ZQRC listFirstByFindInfo(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                           boolean caseSensitive, QMDInformationResource assocIR,
                                           boolean viewFlag, boolean fileFlag);
    public native ZQRC listFirstByFindInfoSIR(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                              boolean caseSensitive, QMDInformationResource assocIR,
                                              QMDInformationResource iSIR, boolean viewFlag, boolean fileFlag);
    public native ZQRC listFirstByFindInfoSIR(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                              boolean caseSensitive, QMDInformationResource assocIR,
                                              QMDInformationResource iSIR, boolean viewFlag, boolean fileFlag,
                                              boolean tableFlag);
    /** The library's result as it is: it opens no list. */
    public native ZQRC listFirstByFindInfoTIR(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                              boolean caseSensitive, QMDInformationResource assocIR,
                                              QMDInformationResource iTIR);
    public native ZQRC listFirstByFindInfoTIRF(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                               boolean caseSensitive, QMDInformationResource assocIR,
                                               QMDInformationResource iTIR, boolean fileFlag);
    public native ZQRC listFirstByFindInfoTIRF(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                               boolean caseSensitive, QMDInformationResource assocIR,
                                               QMDInformationResource iTIR, boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoProcess(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDProcess iprocess,
                                                  boolean viewFlag, boolean fileFlag);
    public native ZQRC listFirstByFindInfoProcess(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDProcess iprocess,
                                                  boolean viewFlag, boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoProcess(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDInformationResource assocIR,
                                                  QMDProcess assocPR, QMDProcess iprocess, boolean viewFlag,
                                                  boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoSubject(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDSubject isub,
                                                  boolean viewFlag, boolean fileFlag);
    public native ZQRC listFirstByFindInfoSubject(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDSubject isub,
                                                  boolean viewFlag, boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoSubject(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDInformationResource assocIR,
                                                  QMDProcess assocPR, QMDSubject isub, boolean viewFlag,
                                                  boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoStarSchema(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                     boolean caseSensitive, QMDStarSchema assocSTAR);
    public native ZQRC listFirstByFindInfoStarSchema(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                     boolean caseSensitive, QMDStarSchema assocSTAR,
                                                     QMDStarSchema iStar);
    public native ZQRC listFirstByFindInfoStarSchema(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                     boolean caseSensitive, QMDStarSchema assocSTAR,
                                                     QMDStarSchema iStar, QMDInformationResource assocIR);
    public native ZQRC listNextByFindInfo(QMDInformationResource assocIR);
    public native ZQRC listNextByFindInfoRetProcess(QMDProcess assocPR);
    public native ZQRC listNextByFindInfoRetProcess(QMDProcess assocPR, QMDInformationResource assocIR);
    public native ZQRC listNextByFindInfoRetStar(QMDStarSchema assocSTAR);
    public native ZQRC listNextByFindInfoRetStar(QMDStarSchema assocSTAR, QMDInformationResource assocIR);

    // Columns.
    public native ZQRC createAttribute(QMDAttribute new_Attr, boolean byPassODBC);
    /** The columns in Vector order (null: none). */
    public native ZQRC createAttributes(Vector<QMDAttribute> attList);
    public native ZQRC destroyAttributes();
    public native ZQRC retrieveAttribute(String attr_name, QMDAttribute new_Attr);
    public native long getAttributeCount();
    public native Vector<QMDAttribute> getAttributeList(ZQRC rc);
    public native Vector<QMDAttribute> getSortedAttributeList(ZQRC rc);

    // Keys.
    public native ZQRC createPrimaryKey(QMDPrimaryKey newPrimaryKey);
    public native ZQRC destroyPrimaryKey();
    public native ZQRC createForeignKey(QMDForeignKey newForeignKey, QMDPrimaryKey usesPrimaryKey);
    public native ZQRC destroyForeignKey(QMDForeignKey oldForeignKey);
    public native QMDPrimaryKey getPrimaryKey(ZQRC rc);
    public native Vector<QMDForeignKey> getForeignKeyList();

    // The owner and the steps.
    public native QMDInformationResource getInformationResource(ZQRC rc);
    public native QMDBusinessView getBusinessViewOutput(ZQRC rc);
    public native Vector<QMDBusinessView> getBusinessViewInputList(ZQRC rc);
    public native Vector<QMDBusinessView> getBusinessViewOutputList(ZQRC rc);
    public native Vector<QMDStarSchema> getStarSchemaList(ZQRC rc);
    public native int getHighestStatus(ZQRC rc);

    // Statements.
    public native String genUniqueIndexStmt();
    public native String getCreateStmt(ZQRC rc);
    public native String genAutoCreateStmt(ZQRC rc);
    /** The text kept in the object until the next update or create; empty keeps the old one. */
    public native void setCreateStmt(String value);
    /** A single blank, and the failure in rc, when no ALTER statement can be made. */
    public native String getAlterTableStmt(ZQRC rc);
    public native void setAlterStmt(String value);
    public native ZQRC genAlterStmt();
    public native String getSQLSelectData(ZQRC rc);
    public native String getCreateJRIndexStatement(int targetTableType);
    public native ZQRC createJRAttributes(int start, int targetTableType, boolean createUOWColumns);

    // Correlation names.
    public native String getCorrelationName(QMDBusinessView assocBV, ZQRC rc);
    public native ZQRC setCorrelationName(QMDBusinessView assocBV, String newName);
    public native ZQRC setCorrelationName(QMDBusinessView assocBV, String newName, QMDDIRId correlationId);
    /**
     * Appends the table's correlation names in the step to correlationNames and owning copies of
     * their ids to correlationIds; a null Vector is left out.
     */
    public native ZQRC getCorrelationNameList(QMDBusinessView assocBV, Vector<String> correlationNames,
                                              Vector<QMDDIRId> correlationIds);
    public native ZQRC destroyCorrelations(QMDBusinessView assoc);

    // The warehouse's default names and spaces for new target tables.
    public static native Vector<String> getZQDefinedSchema(ZQRC rc);
    public static native Vector<String> getZQDefinedTableSpace(ZQRC rc);
    public static native Vector<String> getZQDefinedTableIndex(ZQRC rc);
    public native Vector<String> getDefaultNameTable(QMDInformationResource ir, String StepName, ZQRC rc,
                                                     int countNames, boolean replFlag);
}
