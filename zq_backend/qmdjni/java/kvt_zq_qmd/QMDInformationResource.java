package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native InformationResource, a warehouse source or target: "peer" (QMDDIRBase's) is its
 * handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 * The cursor natives keep their listing in the native object and load each row into it.
 */
public class QMDInformationResource extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    // Life cycle, checks and links.
    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveId(QMDDIRId ID);
    public static native ZQRC destroyID(QMDDIRId ID, boolean destroyRel);
    public native ZQRC isInUse();
    public native ZQRC validateRelationships();
    /** accessFlag[0] becomes true only when the library grants access. */
    public native ZQRC checkUserAccess(boolean[] accessFlag);
    public native ZQRC addAgentSite(QMDAgentSite agentSite);
    public native ZQRC removeAgentSite(QMDAgentSite agentSite);
    public native ZQRC addSourceSecurityGroup(QMDSecurityGroup secGrp);
    public native ZQRC removeSourceSecurityGroup(QMDSecurityGroup secGrp);
    public native ZQRC addTargetSecurityGroup(QMDSecurityGroup secGrp);
    public native ZQRC removeTargetSecurityGroup(QMDSecurityGroup secGrp);
    public native ZQRC createDataResource(QMDDataResource new_DR);
    public native ZQRC moveDataResource(QMDDataResource drToMove, QMDInformationResource target_IR);
    public native ZQRC retrieveDataResource(String dr_name, QMDDataResource DR);

    // Relation and text lists.
    public native Vector<QMDAgentSite> getAgentSiteList(ZQRC rc);
    public native Vector<QMDBlackOutPeriod> getBlackOutPeriodList(ZQRC rc);
    public native Vector<QMDDataResource> getDataResourceList(ZQRC rc);
    public native Vector<QMDSecurityGroup> getSecurityGroupSourceList(ZQRC rc);
    public native Vector<QMDSecurityGroup> getSecurityGroupTargetList(ZQRC rc);
    public static native Vector<String> getZQDefinedDatabaseNames(ZQRC rc);
    public static native Vector<String> getZQDefinedDatabaseNamesByType(int IR_type, ZQRC rc);
    public native Vector<String> getSchemaSameDatabase(ZQRC rc);
    public static native Vector<String> getUniqueHostnameDatabase(ZQRC rc);
    public static native Vector<String> getUniqueHostnameDatabaseByType(int IR_type, ZQRC rc);

    // Transformers.
    public native ZQRC enableTransformers();
    public native ZQRC disableTransformers();
    public native ZQRC makeTransRegistered();
    public native ZQRC makeTransUnregistered();
    public native ZQRC makeTransFenced();
    public native ZQRC makeTransUnfenced();
    public native boolean isEnabledTransformers(ZQRC rc);
    public native boolean isTransRegistered();
    public native boolean isTransFenced();

    // Cursors.
    public native ZQRC listFirst();
    public native ZQRC listNext();
    public native ZQRC listFirstWarehouse();
    public native ZQRC listNextWarehouse();
    public native ZQRC listFirstNonWarehouse();
    public native ZQRC listNextNonWarehouse();
    public native ZQRC listFirstUnEncrypted();
    public native ZQRC listNextUnEncrypted();
    public native ZQRC listFirstEncryptedNonBinary();
    public native ZQRC listFirstWarehouseAccess();
    public native ZQRC listFirstWarehouseAccess(QMDInformationResource sourceIR);
    public native ZQRC listFirstWarehouseAccessTR(QMDInformationResource targetIR);
    public native ZQRC listFirstNonWarehouseAccess();
    public native ZQRC listFirstNonWarehouseAccess(QMDInformationResource targetIR);
    public native ZQRC listFirstdbType(String dbTypeStr);
    /** Refused (3122): no free text reaches a statement; searches go through the criteria. */
    public native ZQRC listFirstByAttribute(String whereClauseAttribute);
    public native ZQRC listNextByAttribute();
    /** Opens nothing: 3142, an empty list. */
    public native ZQRC listFirstByTable(String table);
    public native ZQRC listNextByTable();
    public native ZQRC listFirstByProgFunc(QMDProgFunc progFunc);
    public native ZQRC listFirstSourceSG(QMDSecurityGroup sourceSG);
    public native ZQRC listFirstTargetSG(QMDSecurityGroup targetSG);
    public native ZQRC listFirstBySystemDB(String systemDB, int IR_type);
    public native ZQRC listFirstByAgent(QMDAgentSite iAS);

    // Text fields.
    public native String getContact();
    public native ZQRC setContact(String icontact);
    public native String getDbName();
    public native ZQRC setDbName(String new_dbName);
    public native String getHighLevelQualifier();
    public native ZQRC setHighLevelQualifier(String new_HighLQ);
    public native String getHostName();
    public native ZQRC setHostName(String new_hostName);
    public native String getLUName();
    public native ZQRC setLUName(String new_LUName);
    public native String getLocalCommand();
    public native ZQRC setLocalCommand(String new_localCmd);
    public native String getLocation();
    public native ZQRC setLocation(String ilocation);
    public native String getMountString();
    public native ZQRC setMountString(String new_mountString);
    public native String getPartnerName();
    public native ZQRC setPartnerName(String new_PartnerName);
    public native String getPostAccCmd();
    public native ZQRC setPostAccCmd(String new_postAccCmd);
    public native String getPreAccCmd();
    public native ZQRC setPreAccCmd(String new_preAccCmd);
    public native String getServerAttribute();
    public native ZQRC setServerAttribute(String new_serverAttr);
    public native String getServerName();
    public native ZQRC setServerName(String new_serverName);
    public native String getUserId();
    public native ZQRC setUserId(String new_userId);
    public native String getDBVersion();
    public native ZQRC setDBVersion(String iversion);
    public native String getDBMSServerName();
    public native ZQRC setDBMSServerName(String name);
    public native String getWebURL();
    public native ZQRC setWebURL(String url);
    public native String getWebHostName();
    public native ZQRC setWebHostName(String hostname);
    public native String getWebUserid();
    public native ZQRC setWebUserid(String userid);
    /** The web password in the clear, for the GUI's dialog; never traced. */
    public native String getWebPassword();
    public native ZQRC setWebPassword(String password);
    public native String getWebPort();
    public native ZQRC setWebPort(String port);
    public native String getWebSiteid();
    public native ZQRC setWebSiteid(String siteid);
    public native String getDefaultDelimiter();
    public native ZQRC setDefaultDelimiter(String delimiter);
    /** The connect password in the clear, for the GUI's dialog; never traced. */
    public native String getPassword();
    public native ZQRC setPassword(String new_password);
    public native ZQRC setName(String iname);
    public native ZQRC setODBCConnectString(String new_ODBCString);
    public native String getOldPassword();
    public native String getODBCConnectStringGUI();

    // Number and flag fields.
    public native int getDbType();
    public native ZQRC setDbType(int new_dbType);
    public native int getSubdbType();
    public native ZQRC setSubdbType(int new_subdbType);
    public native int getRealDBType();
    public native ZQRC setRealDBType(int isubdbType);
    public native long getCodePage();
    public native ZQRC setCodePage(long new_codePage);
    public native long getdefaultRetryCount();
    public native ZQRC setdefaultRetryCount(long iretryCount);
    public native long getdefaultRetryInterval();
    public native ZQRC setdefaultRetryInterval(long iretryDelay);
    public native boolean getUseODBCConnectString();
    public native ZQRC setUseODBCConnectString(boolean input);
    public native boolean getisWarehouse();
    public native ZQRC setisWarehouse(boolean new_wh);
    public native boolean isWebSSLFlag();
    public native ZQRC setWebSSLFlag(boolean on);
    public native boolean isWebSecureFlag();
    public native ZQRC setWebSecureFlag(boolean on);

    // Type numbers and texts.
    public static native String dbaseTypeToString(int ienum);
    public static native int dbaseTypeFromString(String enumString);
    public static native String sdbTypeToString(int ienum);
    public static native int sdbTypeFromString(String enumString);
    public static native String sdbTypeToStringNONNLV(int ienum);
    public static native int sdbTypeFromStringNONNLV(String enumString);
    public static native int dbaseTypeFromsdbType(int ienum);
    public static native boolean isCaseSensitive(int idbaseType);
    public native String listFirstdbaseType();
    public native String listNextdbaseType();
    public native String listFirstsdbType(String dbaseTypeStr);
    public native String listNextsdbType(String dbaseTypeStr);
    public native String listFirstsdbTypeTarget(String dbaseTypeStr);
    public native String listNextsdbTypeTarget(String dbaseTypeStr);

    // The longest names a target of the subtype takes (3491 in rc for a subtype that is no target).
    public static native long getTrgDRNameLenMax(int IRSubType, ZQRC rc);
    public static native long getTrgPrefixLenMax(int IRSubType, ZQRC rc);
    public static native long getTrgAttrNameLenMax(int IRSubType, ZQRC rc);

    // Texts built from the definition.
    public native String getODBCConnectString(boolean hidePW);
    public native String getFFLANODBCConnectString(QMDDataResource dr, long bvedition, ZQRC rc);
    public native String getSAPConnectString();
    public native String getYXNLogonParm();
    public native String getSAPLogonParam(ZQRC rc);
    /** Replaces the logon parameters in this object; stored with its next create or update. */
    public native void setSAPLogonParam(String text);
    public native String getImportJRTableNamesSQL(String schemaFilter, String tableFilter, String captureSchema,
                                                  long filterFlag);
}
