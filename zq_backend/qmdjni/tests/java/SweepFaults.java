import kvt_zq_com.ZQRC;

/**
 * Natives that break the sweep's rules, one rule each (their test registers them): the sweep must
 * report every one and nothing else.
 */
public class SweepFaults {
    int peer;
    int flags;

    /** A ZQRC result that owns no record. */
    native ZQRC rcWithoutRecord();

    /** A ZQRC result that does not own its record. */
    native ZQRC borrowedRc();

    /** An object result that owns its object. */
    native QmdjniProbe owningObject();

    /** A Java exception left pending. */
    native void throwsJava();

    /** A result that keeps the rules. */
    native QmdjniProbe none();
}
