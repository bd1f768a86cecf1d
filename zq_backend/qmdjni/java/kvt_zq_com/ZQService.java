package kvt_zq_com;

/** Holds the services-file lookup, a static native; stands for no native object. */
public class ZQService {
    static {
        System.loadLibrary("qmdjni");
    }
}
