package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native AggreFunc, the program instance that populates a step: "peer" (QMDDIRBase's)
 * is its handle in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDAggreFunc extends QMDUDPInstance {
    public native void peerInitialize();
    public native void peerFinalize();

    public static native ZQRC destroyId(QMDDIRId ID, boolean destroyRel);
    public native ZQRC retrieveId(QMDDIRId ID);
    /** The instances of a program, loaded one by one into this object; 3142 after the last. */
    public native ZQRC listFirstByProgFunc(QMDDIRId refProgId);
    public native ZQRC listNext();
}
