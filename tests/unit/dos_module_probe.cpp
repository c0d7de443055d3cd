// A shared object the module test links, so that it is loaded when the test runs.
extern "C" int DosModuleProbeMarker() { return 1; }
