package kvt_zq_com;

/**
 * Stands for a native ZQResolveMessage: "peer" is its handle in the binding's handle table (0: none),
 * bit 0 of "flags" says that this object owns it.
 */
public class ZQResolveMessage {
    int peer;
    int flags;

    static {
        System.loadLibrary("qmdjni");
    }

    /** Makes this object the owner of a resolver of the catalogue "kvttkl.mo". */
    public native void peerInitialize();
    /** The same for the named catalogue ("kvttkl.mo" for "" and "RZT2MSG.DLL"). */
    public native void peerInitialize(String catalogue);
    public native void peerFinalize();
    /** The machine's collection of this wrapper frees the object it owns, as peerFinalize does. */
    @Override
    @SuppressWarnings("deprecation")
    protected void finalize() {
        peerFinalize();
    }

    /** The message text of the record; "" for none (and for a null record). */
    public native String ResolveZQMessage(ZQRC rc);
    /** The same, with an extra text (null is "") and a number as inserts 8 and 9. */
    public native String ResolveZQMessage2(ZQRC rc, String extra, long number);
    /** The text that explains the record's secondary code. */
    public native String ResolveSystemMessage(ZQRC rc);
    /** The catalogue text of a bare message number. */
    public native String ResolveEvent(int id);
}
