package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native AgentSite, a host that runs steps: "peer" (QMDDIRBase's) is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDAgentSite extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isnew);
    public native ZQRC update();
    public native ZQRC retrieve(String nameparm);
    public native ZQRC retrieveDefault();
    public native ZQRC retrieveLocal();
    public native ZQRC retrieveId(QMDDIRId agsid);
    public static native ZQRC destroyId(QMDDIRId id, boolean destroyRel);
    public native ZQRC isInUse();
    public native boolean isValid();
    /** True only for a site without a host name. */
    public native boolean isLocal();

    public native String getSiteHostName();
    public native ZQRC setSiteHostName(String newname);
    public native String getSiteUserId();
    public native ZQRC setSiteUserId(String newuserid);
    /** The site's password in the clear, for the GUI's dialog; never traced. */
    public native String getSitePassword();
    public native String getOldSitePassword();
    public native ZQRC setSitePassword(String newpword);
    public native String getContact();
    public native ZQRC setContact(String newcontact);
    public native String getModuleName();
    public native ZQRC setModuleName(String newModuleName);
    public native int getSiteOS();
    public native ZQRC setSiteOS(int newtype);
    public native boolean getZQdefault();
    public native ZQRC setZQdefault(boolean value);

    public static native int OSTypeFromString(String enumString);
    public static native String OSTypeToString(int ienum);
    public native String listFirstOSType();
    public native String listNextOSType();

    /** The site's steps, sources and targets, and programs: borrowed wrappers. */
    public native Vector<QMDBusinessView> getSiteBVList();
    public native Vector<QMDInformationResource> getSiteIRList();
    public native Vector<QMDProgFunc> getSiteUDPList();
    /** The host and agent module names of every defined site; empty, never null. */
    public static native Vector<String> getZQDefinedHostnames(ZQRC rc);
    public static native Vector<String> getZQDefinedAgentModuleNames(ZQRC rc);

    /** The sites, loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirst();
    public native ZQRC listFirstByUDP(QMDDIRId refProgFuncId);
    public native ZQRC listFirstBySrc(QMDDIRId sourceIRId);
    public native ZQRC listFirstBySrcTar(QMDDIRId sourceIRId, QMDDIRId targetIRId);
    public native ZQRC listFirstBySrcUDP(QMDDIRId sourceIRId, QMDDIRId UDPId);
    public native ZQRC listFirstByTarUDP(QMDDIRId targetIRId, QMDDIRId UDPId);
    public native ZQRC listFirstBySrcTarUDP(QMDDIRId sourceIRId, QMDDIRId targetIRId, QMDDIRId UDPId);
    /** The sites that can run the step; null: without a step. */
    public native ZQRC listFirstAvailableAgent(QMDBusinessView assocBV);
    public native ZQRC listFirstUnEncrypted();
    public native ZQRC listFirstEncryptedNonBinary();
    public native ZQRC listNext();
    public native ZQRC listNextUnEncrypted();
}
