// libtestdrv_noexport.so: a library that loads but has no SetupDBmsFunction, for the
// binding's "not a driver" path.
extern "C" __attribute__((visibility("default"))) int TestDrvNoExport() { return 0; }
