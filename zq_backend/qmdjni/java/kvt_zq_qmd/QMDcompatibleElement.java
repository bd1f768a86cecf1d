package kvt_zq_qmd;

/**
 * Stands for a native compatibleElement, a pair of compatible ODBC types: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDcompatibleElement {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    public native void peerInitialize();
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
    public native String getODBCTypeSrc();
    public native String getODBCTypeComp();
}
