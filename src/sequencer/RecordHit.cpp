#include "sequencer/RecordHit.h"

// Until the Switch window is part of the program nothing records.
void RecordHit(Program&, const int16_t&) {}
