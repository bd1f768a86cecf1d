package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native ProgFunc, a program definition: "peer" (QMDDIRBase's) is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDProgFunc extends QMDUDPBaseFunc {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC isInUse();
    public native ZQRC validateRelationships();
    public native ZQRC retrieve(String name);
    public native ZQRC retrieveByProgramName(String iName);

    /** The definitions, loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirst();
    public native ZQRC listFirstExclude();
    public native ZQRC listFirstByAgent(QMDDIRId refAgentId);
    public native ZQRC listFirstByGrp(QMDDIRId refUDPGroup);
    public native ZQRC listFirstByIR(QMDDIRId refIRId);
    public native ZQRC listFirstBySIR(QMDDIRId SrcIRId);
    public native ZQRC listFirstByGrpSIR(QMDDIRId GrpId, QMDDIRId SrcIRId);
    public native ZQRC listFirstByGrpTIR(QMDDIRId refUDPGroup, QMDDIRId targetIRId);
    public native ZQRC listFirstBySIRTIR(QMDDIRId SrcIRId, QMDDIRId TarIRId);
    public native ZQRC listFirstByGrpTIRSIR(QMDDIRId GrpId, QMDDIRId TarIRId, QMDDIRId SrcIRId);
    public native ZQRC listNext();

    /** null is passed on as no object. */
    public native ZQRC insertAgentSite(QMDAgentSite iAgentS);
    public native ZQRC removeAgentSite(QMDAgentSite iAgentS);
    public native ZQRC insertStoreProcIR(QMDInformationResource iIR);
    public native ZQRC removeStoreProcIR(QMDInformationResource iIR);
    public native ZQRC setContact(String iContact);
    public native ZQRC setFuncName(String ifuncname);
    public native ZQRC setProgramName(String iprogramname);
    public native ZQRC setVBForm(String iVBForm);
    public native ZQRC setProgTypeObj(QMDProgType iprogType);
    public native ZQRC setUDPGrouping(QMDUDPGrouping iUDPGroup);

    /** Borrowed; null for none. */
    public native QMDProgType getProgTypeObj(ZQRC rc);
    public native QMDUDPGrouping getUDPGrouping(ZQRC rc);
    /** The type's number, also when rc reports a failure; one object per distinct number. */
    public native QMDProgramType getProgType(ZQRC rc);
    public native String getDelimiter(ZQRC rc);

    /** The definition's relations, borrowed wrappers. */
    public native Vector<QMDAgentSite> getAgentSiteList();
    public native Vector<QMDAggreFunc> getAggreFunc_List();
    public native Vector<QMDTrigFunc> getTrigFunc_List();
    public native Vector<QMDInformationResource> getStoreProcIRList();
    /** Replaces the stored parameters by the Vector's, in its order. */
    public native ZQRC setProgParmList(Vector<QMDProgParm> newList);
}
