package com.jqz.kvt.common.objmodels.dbobjs;

/** The outcome of a native's client-API calls: the sqlca's code, state, module and message tokens. */
public class KVTSqlException extends Exception {
    private static final long serialVersionUID = 1L;

    private int sqlCode;
    private String sqlState = "";
    private String sqlErrp = "";
    private String[] sqlErrmcTokens = new String[0];

    public void setSqlCode(int code) {
        sqlCode = code;
    }

    public void setSqlState(String state) {
        sqlState = state;
    }

    public void setSqlErrp(String errp) {
        sqlErrp = errp;
    }

    public void setSqlErrmcTokens(String[] tokens) {
        sqlErrmcTokens = tokens;
    }

    public int getSqlCode() {
        return sqlCode;
    }

    public String getSqlState() {
        return sqlState;
    }

    public String getSqlErrp() {
        return sqlErrp;
    }

    public String[] getSqlErrmcTokens() {
        return sqlErrmcTokens;
    }
}
