// Ctrl+C and Ctrl+Break stop nothing and leave nothing behind, from the
// take-over to the exit:
// - the handler that DOS calls for them (INT 23h) returns at once, so that
//   no check DOS makes in a call of ours, the exit included, can end the
//   program before everything is given back or with another exit status.
//   DOS itself puts the handler found back when the program ends, from the
//   copy in the PSP;
// - the handler that the BIOS calls for Ctrl+Break (INT 1Bh) returns at
//   once too, so that DOS's own never marks a break to come, which would
//   stop the batch file that started the lock ("Terminate batch job")
//   once the program has ended. The key itself, a word 0000h, comes to the
//   lock, which ignores it. It is given back at the end of run.
#pragma once

namespace sentrik::dos {

void take_break_interrupts();
void give_back_break_interrupts();

}  // namespace sentrik::dos
