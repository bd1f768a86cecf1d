/** An exception class with the three required setters and no token setter. */
public class ToolsPlainSqlException {
    public int code;
    public String state;
    public String errp;

    public void setSqlCode(int value) {
        code = value;
    }

    public void setSqlState(String value) {
        state = value;
    }

    public void setSqlErrp(String value) {
        errp = value;
    }
}
