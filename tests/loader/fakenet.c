/* A network camera library without any of the operations the loader binds. */
__attribute__((visibility("default"))) int kx_unrelated_export(void) { return 0; }
