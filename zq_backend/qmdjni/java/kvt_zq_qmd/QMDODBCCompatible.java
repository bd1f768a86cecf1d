package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native ODBCCompatible, the pairs of ODBC types whose values may feed one another:
 * "peer" is its handle in the binding's handle table (0: none), bit 0 of "flags" says that this object
 * owns it. getInstance hands out the library's own list, borrowed; the questions are class-level and
 * answered from it.
 */
public class QMDODBCCompatible {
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
    public static native QMDODBCCompatible getInstance();
    public native ZQRC initialization();
    /** True when the built-in list holds the pair (a, b): b is compatible with a. Not symmetric. */
    public static native boolean isCompatible(String a, String b);
    public static native String listFirstCompType(String ODBCSrc, QMDconvrIterator index);
    public static native String listNextCompType(String ODBCSrc, QMDconvrIterator index);
}
