// A module that exists only to be found by name.
extern "C" int QvWinTestEntry() { return 4711; }
