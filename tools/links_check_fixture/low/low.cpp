// Declared here, defined in high/: the layer below leans on the one above.
int told_from_above();

int low_value() { return told_from_above() + 1; }
