package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/**
 * Stands for a native FindAttributeKVT, a stored search-attribute or operator of the find dialog: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class QMDFindAttributeKVT {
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
    public native ZQRC create(boolean isNew);
    public native ZQRC update();
    public native ZQRC retrieve(String IqmdClass, String name);
    public native ZQRC retrieveId(QMDDIRId id);
    public native ZQRC retrieveLogOperator(String Data);
    public native ZQRC listFirst();
    public native ZQRC listFirstByAttribute(String IqmdClass);
    public native ZQRC listFirstByLogOper();
    public native ZQRC listNext();
    public native ZQRC setColumnName(String inputData);
    public native ZQRC setQMDClass(String input);
    public native ZQRC setFindIdentifier(int findType);
    public native ZQRC setOrderNo(int orderNo);
    public native ZQRC setLogicalOper(boolean inputData);
    public native ZQRC setQuotes(boolean inputData);
    public native String getColumnName();
    public native String getQMDClass();
    public native int getFindIdentifier();
    public native int getOrderNo();
    public native boolean getLogicalOper();
    public native boolean getQuotes();
}
