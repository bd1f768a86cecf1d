package kvt_zq_qmd;

/**
 * Stands for a native Attribute: "peer" (QMDDIRBase's) is its handle in the binding's handle table
 * (0: none), bit 0 of "flags" says that this object owns it.
 */
public class QMDAttribute extends QMDDIRBase {
    public native void peerInitialize();
    public native void peerFinalize();
}
