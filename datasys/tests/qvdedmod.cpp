// A stand-in data sheet editor for the adapter tests: each factory answers
// the column it was given, so the test can see which one ran and with what.
extern "C" __attribute__((visibility("default"))) void* NEWDATAEDFLOATCOL(void* asker, void* column) {
  return asker ? column : nullptr;
}
extern "C" __attribute__((visibility("default"))) void* NEWDATAEDSTRINGCOL(void* asker, void* column) {
  return asker ? static_cast<char*>(column) + 1 : nullptr;
}
