// Ctrl+C and Ctrl+Break stop nothing: from the take-over to the exit, the
// handler that DOS calls for them (INT 23h) returns at once, so that no
// check DOS makes in a call of ours, the exit included, can end the program
// before everything is given back or with another exit status. DOS itself
// puts the handler found back when the program ends, from the copy in the
// PSP.
#pragma once

namespace sentrik::dos {

void take_break_interrupt();

}  // namespace sentrik::dos
