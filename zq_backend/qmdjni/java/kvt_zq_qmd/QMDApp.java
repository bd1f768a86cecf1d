package kvt_zq_qmd;

import kvt_zq_com.ZQRC;

/** Holds the application natives, all static; stands for no native object. */
public class QMDApp {
    static {
        System.loadLibrary("qmdjni");
    }

    /** Raises the trace level to 5 when QMDTRACE holds a number above 0; never lowers it. */
    public static native void setQMDTrace();
    /**
     * Connects the process to the control database, checks its identity (unless controlDatabaseId
     * is "") and records the warehouse user as the logged-on user. A refused log-on leaves nothing
     * connected.
     */
    public static native ZQRC doDatabaseLogon(String database, String controlDatabaseId, String prefix,
                                              String user, String password, String warehouseUser,
                                              String extra, boolean manualCommit);
    public static native ZQRC commit();
    public static native ZQRC rollback();
    /** Disconnects from the control database and logs the user off; always code 0. */
    public static native ZQRC doDatabaseLogoff();
    /**
     * Runs the command line (an argument vector, never a shell) and waits for its end: its exit
     * status, 128 + the signal that ended it, the error number when it cannot start, -1 when the
     * wait fails or the line is too long.
     */
    public static native int launch(String commandLine);
    public static native int getSQLExecuteCount();
    public static native long getMemUsage();
    public static native long getMemTotal();
    /** The live handles of the binding's table: the native objects that wrappers can still reach. */
    public static native int getLiveHandles();
}
