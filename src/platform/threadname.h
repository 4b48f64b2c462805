#pragma once

// Names the calling thread as the system shows it (top -H, /proc/<pid>/task/<tid>/comm), so the
// time each of Korvel's threads takes can be told apart. At most 15 characters are kept.
void NameThisThread(const char* name);
