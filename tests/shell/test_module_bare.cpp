// A shared object for the shell's tests without the host entry points.
extern "C" __attribute__((visibility("default"))) int shellTestNothingHere() { return 42; }
