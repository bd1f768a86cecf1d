package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native UDPInstance, a program attached to a step: "peer" (QMDDIRBase's) is its
 * handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 * getDelimiter is QMDUDPBaseFunc's, which answers the instance's own delimiter. The related
 * objects are borrowed, with "peer" 0 for none (never null).
 */
public class QMDUDPInstance extends QMDUDPBaseFunc {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(QMDProgFunc definition, QMDDIRId stepId, boolean isNew);
    public native ZQRC copy(QMDUDPInstance from);
    public native ZQRC validate();
    public native ZQRC validateRelationships();
    /** Replaces the stored parameters by the Vector's, in its order. */
    public native ZQRC setProgParmList(Vector<QMDProgParm> parms);

    public native String getProgramName();
    public native String getShowCommand(ZQRC rc);
    public native String getCallStmt(ZQRC rc);
    public native String getCallStmt(QMDBusinessView step, QMDTimeStamp ts, long edition, ZQRC rc);
    /** The editions are their low 32 bits. */
    public native String getTokenizedParms(QMDBusinessView step, QMDTimeStamp ts, long edition, ZQRC rc);
    public native String getTokenizedParms(QMDBusinessView step, QMDTimeStamp ts, long edition,
                                           QMDDIRId parentStepId, long parentEdition, ZQRC rc);
    public native String getTokenizedParm(String parm, QMDBusinessView step, QMDTimeStamp ts, long edition,
                                          QMDDIRId parentStepId, long parentEdition, ZQRC rc);
    public native int getProgType(ZQRC rc);
    public native QMDBusinessView getBusinessView(ZQRC rc);
    public native QMDProgFunc getProgFunc(ZQRC rc);
    public native QMDProgType getProgTypeObj(ZQRC rc);
    public native QMDUDPGrouping getUDPGrouping(ZQRC rc);
}
