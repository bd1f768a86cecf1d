package kvt_zq_com;

import java.util.Vector;

/**
 * Stands for a native ZQRC: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class ZQRC {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a new record: code 0, secondary code 0, domain 3 ("WhsSrv"). */
    public native void peerInitialize();
    /** Frees the record this object owns; "peer" becomes 0. */
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }

    public native int getCode();
    public native void setCode(int code);
    public native int getSecondaryCode();
    public native void setSecondaryCode(int code);
    public native boolean getIsWarning();
    public native void setIsWarning(boolean warning);
    public native int getDomainType();
    public native void setDomainType(int domain);
    public native String getMethodName();
    public native void setMethodName(String name);
    public native String getExecutableName();
    public native void setExecutableName(String name);
    public native String getSystemMessage();
    public native void setSystemMessage(String message);
    public native String getHostName();
    public native void setHostName(String name);
    public native String getSQLState();
    public native void setSQLState(String state);
    public native String getComment();
    /** Appends a line to the comment; a new record, a copy of this one after the change. */
    public native ZQRC addComment(String text);
    /** The ten message tokens, in order. */
    public native Vector<String> getZQMessage();
    /** Replaces the ten tokens by the first ten strings; those not given become empty. */
    public native void setZQMessage(Vector<String> tokens);
    /** Code 0, secondary code 0, domain 3, every text and token empty. */
    public native void reset();
    /** "Windows", "ODBC", "WhsQMD", "WhsSrv", "WhsClnt", "Sockets"; "WhsInvDom" for any other number. */
    public static native String domainTypeToString(int domain);
    public static native int domainTypeFromString(String name);
    public native int isRetryableImmediate();
    public native int isRetryableWithDelay();
}
