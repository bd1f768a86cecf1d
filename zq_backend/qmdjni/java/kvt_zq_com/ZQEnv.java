package kvt_zq_com;

/** Holds the environment lookup, a static native; stands for no native object. */
public class ZQEnv {
    static {
        System.loadLibrary("qmdjni");
    }
}
