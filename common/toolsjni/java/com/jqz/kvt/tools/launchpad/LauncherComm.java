package com.jqz.kvt.tools.launchpad;

/** The launchpad's channel to its launcher: a message queue of this user and session. */
public class LauncherComm {
    static {
        System.loadLibrary("toolsjni");
    }

    /** Creates the queue and its files (0 also when it stands already), or -1. */
    public static native int initLauncherIPC();

    /** Removes the queue and its files: 0, or -1 when there is none or it cannot be removed. */
    public static native int terminateLauncherIPC();

    /** Puts a message of at most 1023 bytes of the text's UTF-8 form: 0 or -1. */
    public static native int sendLauncherMessage(String text);

    /** Waits for the next message; null without a queue, or when it is removed meanwhile. */
    public static native String receiveLauncherMessage();

    /** 0 when the library loads (it is unloaded again), else the load's code. */
    public static native int checkLibraryLoadable(String libraryName);
}
