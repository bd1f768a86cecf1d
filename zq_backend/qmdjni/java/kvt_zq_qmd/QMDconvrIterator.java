package kvt_zq_qmd;

/**
 * Stands for the position of a listing of a built-in table: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDconvrIterator {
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
    public native int getListIndex();
    public native void setListIndex(int index);
    public native int getRangelimit();
    public native void setRangelimit(int limit);
}
