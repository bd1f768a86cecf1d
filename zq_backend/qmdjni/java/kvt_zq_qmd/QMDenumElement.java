package kvt_zq_qmd;

/**
 * Stands for a native enumElement, an enumeration row: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDenumElement {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    public native void peerInitialize();
    /** A row of the low 32 bits of the first three; symbol and third text from symbol (null: ""). */
    public native void peerInitialize(long domain, long value, long resourceId, long unused, String text, String symbol);
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
}
