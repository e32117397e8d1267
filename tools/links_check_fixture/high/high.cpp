int low_value();

int told_from_above() { return 41; }

// A use of the layer below, which the check allows.
int high_value() { return low_value(); }
