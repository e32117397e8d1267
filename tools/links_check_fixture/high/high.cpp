// What low/ declares, defined one layer above it.
int told_from_above() { return 41; }
