package kvt_zq_com;

/** Holds the services-file lookup, a static native; stands for no native object. */
public class ZQService {
    static {
        System.loadLibrary("qmdjni");
    }

    /** The port of a service of the services file into port[0] (0 when it is not there), and the outcome. */
    public static native ZQRC getPortByName(String service, int[] port);
}
