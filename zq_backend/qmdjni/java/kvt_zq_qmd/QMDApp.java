package kvt_zq_qmd;

/** Holds the application natives, all static; stands for no native object. */
public class QMDApp {
    static {
        System.loadLibrary("qmdjni");
    }
}
