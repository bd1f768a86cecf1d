package kvt_zq_com;

/** Holds the environment lookup, a static native; stands for no native object. */
public class ZQEnv {
    static {
        System.loadLibrary("qmdjni");
    }

    /** The value of the process's environment variable; "" when it is not set. */
    public static native String getenv(String name);
}
