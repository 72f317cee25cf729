/* The library the extension qvtestneedsgone needs; it is built where no
   loader looks, so that extension cannot load. */
int QvTestGoneValue(void) { return 7; }
