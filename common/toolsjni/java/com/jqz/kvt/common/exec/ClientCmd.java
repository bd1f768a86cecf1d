package com.jqz.kvt.common.exec;

/** A command script run on the local instance, with its output. */
public class ClientCmd {
    static {
        System.loadLibrary("toolsjni");
    }

    private String outputData = "";

    /**
     * Writes scriptText into scriptFile, runs it (kind 6: a command line
     * script, any other kind: a shell script) with its output into
     * outputFile, hands that output to setOutputData and the run's outcome to
     * exception. Answers -1 when the client layer cannot start, else the
     * close of the output file (0).
     */
    public native int executeScript(String scriptFile, String scriptText, int kind, boolean flag1, boolean flag2,
            boolean flag3, String outputFile, String extraText, Object exception, int number);

    public void setOutputData(String data) {
        outputData = data;
    }

    public String getOutputData() {
        return outputData;
    }
}
