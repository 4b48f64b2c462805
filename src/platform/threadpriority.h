#pragma once

// Makes the calling thread yield to every other thread of the machine: the idle scheduling
// class where the system allows it, else the lowest niceness. Background work that may take
// minutes (analysing a library) runs so and never takes time from the sound.
void RunThisThreadAtIdlePriority();
