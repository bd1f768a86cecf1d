package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native enumTable, the texts of the enumerated values: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDenumTable {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new table: no rows, not loaded. */
    public native void peerInitialize();
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
    /** The process's table, borrowed ("flags" 0); null when it cannot be built. */
    public static native QMDenumTable getInstance();
    public native ZQRC createKVTTable();
    /** Reads the control table under the prefix, once per table. */
    public native ZQRC load(String prefix);
    public native ZQRC store();
    public static native String enumToString(int domain, long value, long nls);
    /** -1 for a text the domain does not hold. */
    public static native long enumFromString(int domain, String text, boolean nls);
    public static native String listFirst(int domain, QMDenumIterator it);
    public static native String listNext(int domain, QMDenumIterator it);
    /** The message's text of the catalogue "kvttklt.mo"; "" for a number it does not hold. */
    public static native String NLSLoadResString(long messageId);
}
