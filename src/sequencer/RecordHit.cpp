#include "sequencer/RecordHit.h"

#include "engine/DXMoudule.h"
#include "engine/Program.h"
#include "platform/forms/Conversions.h"
#include "sequencer/frmSwitch.h"

void RecordHit(Program& p, const int16_t& Index) {
  // Asking a Switch window that was never opened creates its object, not the
  // window, and finds it not recording.
  frmSwitch& sw = p.form<frmSwitch>();
  if (sw.Recording != -1) return;
  if (sw.StartedRecording == 0) sw.StartPositionRecord();
  sw.Instrument = Index;
  DXMoudule& e = p.engine();
  // The step the user hears as he hits: the last step boundary before the hit.
  const frmSwitch::StepPlace heard = sw.HeardPlace();
  e.RecordStep = vb::CInt(heard.step);
  const int bar = sw.hscPos().Value();
  // A hit never switches a cell off.
  if (e.SwitchGrid(Index, e.RecordStep, heard.bar) != 0) return;
  if (heard.bar == bar) sw.Switch_Click(e.RecordStep);
  else sw.SwitchOn(e.RecordStep, heard.bar);  // the bar before the one just shown
}
