package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for the column list of an insert or update (a native DIRInsert): "peer" is its handle in
 * the binding's handle table (0: none), bit 0 of "flags" says that this object owns it. Each column
 * is bound with a buffer of its own that starts with rgbValue (cbValueMax bytes, at least 4 and at
 * most 32767) and a length indicator that starts as pcbValue.
 */
public class QMDDIRInsert {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    public native void peerInitialize(String tableName);
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }

    public native ZQRC add(String colName, int fParamType, int fCType, int fSqlType, int cbColDef, int ibScale,
                           int rgbValue, long cbValueMax, long pcbValue);
}
