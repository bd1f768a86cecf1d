package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native Attribute, a column of a table or file: "peer" (QMDDIRBase's) is its handle
 * in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it. getName
 * is the column's name; its business name is the name that QMDDIRBase's getName reads.
 */
public class QMDAttribute extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(int IR_dtype, int IR_subtype, boolean isWarehouse, boolean isNew, boolean byPassODBC);
    public native ZQRC copy(QMDAttribute src);
    public native ZQRC update();
    public native ZQRC validate(QMDAttribute attr);
    public native ZQRC retrieve(String input_IRname, String input_DRname, String input_attrname);
    public native ZQRC retrieveId(QMDDIRId ID);
    public static native ZQRC destroyID(QMDDIRId ID, boolean destroyRel);
    public native ZQRC bxwInsert(QMDDIRId ID, QMDAttribute theAttr, QMDDataResource theDR);
    public native ZQRC isInUse(QMDDIRId bvID, boolean byPassInUse);
    public native ZQRC isInUse(boolean byPassInUse);
    /** Refills the two step-name lists below. */
    public native ZQRC isInUseTargetList();
    public native ZQRC isInUseReplication(int attrFlags);
    /** The steps that use the column by relation, as the last isInUseTargetList found them. */
    public native Vector<String> getBVNamesInputError();
    /** The steps that only name the column. */
    public native Vector<String> getBVNamesInputWarning();
    public native ZQRC getErrorMessage(String colName);
    public native boolean isValid();

    public native String getName();
    public native ZQRC setName(String value);
    public native String getBusinessName();
    public native ZQRC setBusinessName(String value);
    public native String getDRName();
    public native ZQRC setDRName(String value);
    public native String getDRSchemaName();
    public native String getDRTableName();
    public native String getIRName();
    public native ZQRC setIRName(String value);
    public native String getElmntName();
    public native ZQRC setElmntName(String value);
    public native String getColType();
    public native ZQRC setColType(String value);
    public native String getNativeDataType();
    public native ZQRC setNativeDataType(String value);
    public native String getODBCDataType();
    public native ZQRC setODBCDataType(String value);
    public native int getColLength();
    public native ZQRC setColLength(int value);
    public native int getOffset();
    public native ZQRC setOffset(int value);
    public native int getOrdinalNo();
    public native ZQRC setOrdinalNo(int value);
    public native int getPrecDigits();
    public native ZQRC setPrecDigits(int value);
    public native int getScale();
    public native ZQRC setScale(int value);
    public native int getSegLevel();
    public native ZQRC setSegLevel(int value);
    public native int getSeqNo();
    public native ZQRC setSeqNo(int value);
    public native int getUomType();
    public native ZQRC setUomType(int value);
    public native int getUomValue();
    public native ZQRC setUomValue(int value);
    public native boolean getIsNull();
    public native ZQRC setIsNull(boolean value);
    public native boolean getIsText();
    public native ZQRC setIsText(boolean value);
    public native boolean getIsEditionCol();
    public native ZQRC setIsEditionCol(boolean value);
    public native ZQRC setNativeDataTypeViaODBC(String ODBCDataType, int IR_type, long inputODBCLen,
                                                boolean inputODBCisText);
    public native ZQRC setTypeForToken(int tokenType);

    /** The ODBC type name of the code; element 0 of isTextValue gets whether it is a text type. */
    public static native String convertFromSQLSym(long SQLSYMType, boolean[] isTextValue);
    public static native long convertToCSym(String ODBCSQLSymType);
    public static native long convertToSQLSym(String ODBCDataType, boolean isTextValue);
    public static native String getLiteralValue(String ODBCDataType);
    public native long getODBCCSymType();
    public native long getODBCSQLSymType();
    public native boolean isCompatible(String ODBCsrc, String ODBCcompare);
    public native String getCreateTableExpression(boolean alterTable);
    public native String listFirstNativeType(int nativeDataBase);
    public native String listNextNativeType(int nativeDataBase);

    // Related objects: borrowed wrappers into the column's collections, stale after its next
    // list step; null for none (rc tells a failed load).
    public native QMDDataResource getDataResource(ZQRC rc);
    public native QMDAttributeLink getAttributeLink1(ZQRC rc);
    public native QMDAttributeLink getAttributeLink2(ZQRC rc);
    public native QMDMap getMapOutput(ZQRC rc);
    public native Vector<QMDMap> getMapInputList(ZQRC rc);
    public native Vector<QMDMap> getMapOutputList(ZQRC rc);
    public native Vector<QMDKeyMap> getKeyMapPrimary();

    // Lists: this column is the cursor; each step loads the next row into it, 3142 at the end.
    public native ZQRC listFirstDR(QMDDataResource assocDR);
    public native ZQRC listFirstDRODBC(QMDDataResource assocDR, String ODBCtype);
    public native ZQRC listNext();
    public native ZQRC listFirstInputMapSeqOrder(QMDBusinessView assocBV);
    public native ZQRC listFirstOutputMapSeqOrder(QMDBusinessView assocBV);
    public native ZQRC listFirstOutputMapSeqOrder(QMDBusinessView assocBV, long begSeqNo, long endSeqNo);
    public native ZQRC listNextMapSeqOrder();
    public native ZQRC listFirstAttributeTypeInfo(String[] attrName, String[] IRName, String[] DRName, int[] irdbtype,
                                                  String[] iAttrCrelName, QMDBusinessView assocBV);
    public native ZQRC listNextAttributeTypeInfo(String[] attrName, String[] IRName, String[] DRName, int[] irdbtype,
                                                 String[] iAttrCrelName, QMDBusinessView assocBV);

    // Find queries over a Vector of QMDSearchCriteria (null: no list).
    public native ZQRC listFirstByFindInfo(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                           boolean caseSensitive, QMDInformationResource assocIR);
    public native ZQRC listFirstByFindInfo(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                           boolean caseSensitive, QMDInformationResource assocIR, boolean viewFlag,
                                           boolean fileFlag);
    public native ZQRC listFirstByFindInfoSubject(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDSubject isub,
                                                  boolean viewFlag, boolean fileFlag);
    public native ZQRC listFirstByFindInfoSubject(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDSubject isub,
                                                  boolean viewFlag, boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoProcess(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDProcess iprocess,
                                                  boolean viewFlag, boolean fileFlag);
    public native ZQRC listFirstByFindInfoProcess(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                  boolean caseSensitive, QMDProcess assocPR, QMDProcess iprocess,
                                                  boolean viewFlag, boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoSIR(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                              boolean caseSensitive, QMDInformationResource assocIR,
                                              QMDInformationResource iSIR, boolean viewFlag, boolean fileFlag);
    public native ZQRC listFirstByFindInfoSIR(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                              boolean caseSensitive, QMDInformationResource assocIR,
                                              QMDInformationResource iSIR, boolean viewFlag, boolean fileFlag,
                                              boolean tableFlag);
    public native ZQRC listFirstByFindInfoTIR(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                              boolean caseSensitive, QMDInformationResource assocIR,
                                              QMDInformationResource iTIR);
    public native ZQRC listFirstByFindInfoTIR(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                              boolean caseSensitive, QMDInformationResource assocIR,
                                              QMDInformationResource iTIR, boolean fileFlag, boolean tableFlag);
    public native ZQRC listFirstByFindInfoStarSchema(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                     boolean caseSensitive, QMDStarSchema assocSTAR);
    public native ZQRC listFirstByFindInfoStarSchema(Vector<QMDSearchCriteria> findList, boolean AndSeparator,
                                                     boolean caseSensitive, QMDStarSchema assocSTAR,
                                                     QMDStarSchema iStar);
    public native ZQRC listNextByFindInfo(QMDInformationResource assocIR);
    public native ZQRC listNextByFindInfoRetProcess(QMDProcess assocPR);
    public native ZQRC listNextByFindInfoRetSTAR(QMDStarSchema assocSTAR);
}
