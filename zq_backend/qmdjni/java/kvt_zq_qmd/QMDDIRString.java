package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native long text of a metadata object: "peer" is its handle in the binding's handle
 * table (0: none), bit 0 of "flags" says that this object owns it. The text's rows are keyed by its
 * name (at most 19 bytes in UTF-8; a longer name is cut) and its owner's id: without a live owner,
 * getValue, store and removeDB are refused.
 */
public class QMDDIRString {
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

    public native void setName(String name);
    public native void setOwner(QMDDIRBase owner);
    public native void setResolvedFlag(boolean resolved);
    public native ZQRC store();
    public native ZQRC removeDB();
    public native String getValue(ZQRC rc);
    public native void setValue(String value);
}
