package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a select under construction (a native DIRSelect): "peer" is its handle in the
 * binding's handle table (0: none), bit 0 of "flags" says that this object owns it. The table
 * must be a name, or a schema and a name; whereClause is statement text placed after the table,
 * whose values are bound through addParm. Columns and parameters are bound with buffers of their
 * own (as QMDDIRInsert's); getColValue and getColIndicator read a fetched column. The select keeps
 * its statement from QMDDIRBase.SQLSelect through the SQLFetch calls that follow.
 */
public class QMDDIRSelect {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    public native void peerInitialize(String tableName, String whereClause);
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }

    public native ZQRC addCol(String colName, int fCType, int rgbValue, long cbValueMax, long pcbValue);
    public native ZQRC addParm(int ipar, int fParamType, int fCType, int fSqlType, int cbColDef, int ibScale,
                               int rgbValue, long cbValueMax, long pcbValue);
    /** The first four bytes of the buffer of result column position (from 0) as an int; 0 for none. */
    public native int getColValue(int position);
    /** The length indicator of that column after the last fetch (-1 for NULL); 0 for none. */
    public native long getColIndicator(int position);
}
