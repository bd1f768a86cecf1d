package kvt_zq_qmd;

import java.util.Vector;
import kvt_zq_com.ZQRC;

/**
 * Stands for a native TrigFunc, the program run after a step, with the steps it starts on success
 * and on failure: "peer" (QMDDIRBase's) is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDTrigFunc extends QMDUDPInstance {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC retrieveId(QMDDIRId id);
    public static native ZQRC destroyId(QMDDIRId id, boolean withRelations);
    /** The triggered programs of a definition, loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirstByProgFunc(QMDDIRId progFuncId);
    public native ZQRC listNext();
    public native ZQRC addTriggeredBV(QMDBusinessView step);
    public native ZQRC removeTriggeredBV(QMDBusinessView step);
    public native ZQRC addTriggeredBVFail(QMDBusinessView step);
    public native ZQRC removeTriggeredBVFail(QMDBusinessView step);
    /** The steps started on success (failure), borrowed. */
    public native Vector<QMDBusinessView> getTriggeredBVList();
    public native Vector<QMDBusinessView> getTriggeredBVListFail();
}
