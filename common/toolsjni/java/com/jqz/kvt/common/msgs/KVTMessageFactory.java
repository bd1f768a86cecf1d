package com.jqz.kvt.common.msgs;

/** The product's messages and their help texts, from its message catalogues. */
public class KVTMessageFactory {
    static {
        System.loadLibrary("toolsjni");
    }

    /**
     * The text of message number of the catalogue of kind (its help text when
     * helpSelector is -1) with the tokens as its inserts (at most 11); "?" when
     * it cannot be had.
     */
    public static native String get(int kind, int number, int helpSelector, String[] tokens);
}
