package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native DataTypeConversion, the native and ODBC column types of each kind of database: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDDataTypeConversion {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new, empty table (no rows). */
    public native void peerInitialize();
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }
    /** The library's table, borrowed ("flags" 0); null when it cannot be built. */
    public static native QMDDataTypeConversion getInstance();
    public native ZQRC createKVTTable();
    public static native String convertToNative(String inputODBCType, int nativeDataBase, long inputODBCLen,
                                                boolean inputODBCisText);
    public static native String convertToODBC(String inputNativeType, int nativeDataBase);
    /** An owning copy of the row; without one an empty row, 3142 in rc. */
    public static native QMDconversionElement getNativeTypeSpecs(String searchNativeType, int nativeDataBase, ZQRC rc);
    public static native QMDconversionElement getPrecisionScale(String text1, String text2, int precision, int scale,
                                                                String nativeType, int nativeDataBase, ZQRC rc);
    public static native String listFirstNativeType(int nativeDataBase, QMDconvrIterator index);
    public static native String listNextNativeType(int nativeDataBase, QMDconvrIterator index);
}
