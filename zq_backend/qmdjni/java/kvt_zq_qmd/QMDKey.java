package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native Key, the base of primary and foreign keys: "peer" (QMDDIRBase's) is its handle
 * in the binding's handle table (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDKey extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();

    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieveId(QMDDIRId ID);
    public native ZQRC setIRName(String input);
    public native ZQRC setDRName(String input);
    public native String getIRName();
    public native String getDRName();
    public native boolean getNeedsAlter();
    /** Sets the needs-ALTER flag of this object only; it is stored with the key's next write. */
    public native void makeNeedsAlter();
    public native void resetNeedsAlter();
    /** True once the key was created in or loaded from the control database. */
    public native boolean isValid();
}
