// A shared object the module test finds on its search path but does not link.
extern "C" int DosModuleUnloadedMarker() { return 2; }
