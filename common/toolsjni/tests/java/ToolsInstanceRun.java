import com.jqz.kvt.common.objmodels.dbobjs.CommonInstanceImpl;
import com.jqz.kvt.common.objmodels.dbobjs.DefaultClientInstance;
import com.jqz.kvt.common.objmodels.dbobjs.KVTLevel;

/** What the tools ask of their environment, from a java launcher's program. */
public class ToolsInstanceRun {
    public static void main(String[] args) {
        CommonInstanceImpl instance = new CommonInstanceImpl();
        DefaultClientInstance client = new DefaultClientInstance();
        KVTLevel level = new KVTLevel();
        int rc = level.setKVTLevelInfo();
        System.out.println("instance=[" + instance.getKVTINSTANCE() + "] nodetype=" + instance.getNodeTypeFromCfg()
                + " install=[" + client.getKVTPath() + "] folder=[" + client.getKVTInstancePath() + "] level=" + rc
                + " product=" + level.productid);
    }
}
