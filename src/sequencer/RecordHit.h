// The trigger's recording step: while the Switch window records, a hit on a
// sample is written into the step grid.
#pragma once

#include <cstdint>

class Program;

void RecordHit(Program& p, const int16_t& Index);
