/* A library with one initial-exec thread-local: few enough bytes for the
 * loader's spare room, so it loads, and the load check must refuse it for
 * its flag alone. */
static __thread int t_calls __attribute__((tls_model("initial-exec")));

int zqLibloadCalls(void) { return ++t_calls; }
