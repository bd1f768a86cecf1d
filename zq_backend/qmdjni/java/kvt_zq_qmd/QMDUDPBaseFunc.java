package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native UDPBaseFunc, the program row that program definitions and the programs on
 * steps share: "peer" (QMDDIRBase's) is its handle in the binding's handle table (0: none), bit 0
 * of "flags" says that this object owns it. Its natives take a definition or an instance too.
 */
public class QMDUDPBaseFunc extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieveId(QMDDIRId id);
    public native ZQRC insertProgParm(QMDProgParm parm);
    public native ZQRC setUserid(String userid);
    public native ZQRC setBeanClassName(String name);
    public native ZQRC setJQZDefined(boolean flag);

    public native String getContact();
    public native String getProgramName();
    public native String getFuncName();
    public native String getUniqueKey();
    public native String getUserid();
    public native String getVBForm();
    public native String getBeanClassName();
    public native boolean getJQZDefined();
    public native boolean isValid();
    /** A new id that this call's caller owns. */
    public native QMDDIRId getProgFuncId();
    /** The delimiter of the object's own class: a program instance answers its definition's. */
    public native String getDelimiter(ZQRC rc);
    public native String getProgParms(ZQRC rc);
    public native String getProgParmsHUVEK(ZQRC rc);
    /** The parameters reloaded; borrowed wrappers valid until the next call. */
    public native Vector<QMDProgParm> getProgParmList(ZQRC rc);
    /** The parameter relation's entries, borrowed; null for an object of no parameter relation. */
    public native Vector<QMDProgParm> getProgParmsList();
}
