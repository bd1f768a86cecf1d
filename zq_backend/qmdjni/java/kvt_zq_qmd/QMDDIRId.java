package kvt_zq_qmd;

/**
 * Stands for a native DIRId: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it. An id is 10 characters; longer texts keep
 * their first 10.
 */
public class QMDDIRId {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new, unset id ("XXXXXXXXXX"). */
    public native void peerInitialize();
    /** The same with the id of the text. */
    public native void peerInitialize(String value);
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }

    public native String getValue();
    public native void setValue(String value);
    public native String toString();
    /** A new id of 10 decimal digits. */
    public native void setRandom();
    /** The 10 characters of both ids are the same. */
    public native boolean equals(QMDDIRId other);
}
