/*
 * Finds the capture devices and gives each one a stable id and the ALSA PCM name that opens it.
 * The sound server is asked first, where libpulse was built in; ALSA's cards are walked when it
 * gives no full answer in time. The server's replies arrive through callbacks, which run inside
 * the loop in queryPulse and gather in a local PulseQuery that is moved into the survey at the
 * end.
 */
#include "platform/sound/DeviceList.h"

#include <alsa/asoundlib.h>

#include <chrono>
#include <cstdio>
#include <memory>

#ifdef THRUMMO_HAVE_PULSE
#include <pulse/pulseaudio.h>
#endif

namespace sound {
namespace {

// FNV-1a over the bytes of s, going on from the state h, so that one hash can seed another.
uint64_t fnv1a(const std::string& s, uint64_t h) {
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

#ifdef THRUMMO_HAVE_PULSE
struct PulseQuery {
  std::vector<CaptureEndpoint> sources;
  int32_t sinkRate = 0;
  // Requests still unanswered; each one's closing callback, or its failure to be sent, takes one
  // off.
  int pending = 0;
};

// ALSA's "pulse" PCM takes the source's name as its DEVICE argument.
std::string pulsePcm(const std::string& source) { return "pulse:DEVICE=\"" + source + "\""; }

// Returns false with the survey untouched when the server cannot be reached, breaks off or has not
// answered both requests within 1.5 seconds, connecting included; a partial list is thrown away.
bool queryPulse(DeviceSurvey& survey) {
  using namespace std::chrono;
  std::unique_ptr<pa_mainloop, void (*)(pa_mainloop*)> loop(pa_mainloop_new(), pa_mainloop_free);
  if (!loop) return false;
  std::unique_ptr<pa_context, void (*)(pa_context*)> ctx(
      pa_context_new(pa_mainloop_get_api(loop.get()), "Thrummo"), pa_context_unref);
  if (!ctx || pa_context_connect(ctx.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) return false;

  PulseQuery q;
  bool asked = false, ok = false;
  const auto deadline = steady_clock::now() + milliseconds(1500);
  while (steady_clock::now() < deadline) {
    const pa_context_state_t state = pa_context_get_state(ctx.get());
    if (!PA_CONTEXT_IS_GOOD(state)) break;
    if (state == PA_CONTEXT_READY && !asked) {
      asked = true;
      q.pending = 2;
      auto onSource = [](pa_context*, const pa_source_info* i, int eol, void* user) {
        auto* q = static_cast<PulseQuery*>(user);
        // A nonzero eol closes the list, at its end or on an error, and i must not be read then.
        if (eol) {
          --q->pending;
          return;
        }
        if (i->monitor_of_sink != PA_INVALID_INDEX) return;
        const std::string name = i->name ? i->name : "";
        q->sources.push_back({{i->description ? i->description : name, stableDeviceId("pulse:" + name)}, pulsePcm(name)});
      };
      auto onSink = [](pa_context*, const pa_sink_info* i, int eol, void* user) {
        auto* q = static_cast<PulseQuery*>(user);
        if (eol) {
          --q->pending;
          return;
        }
        q->sinkRate = static_cast<int32_t>(i->sample_spec.rate);
      };
      if (pa_operation* op = pa_context_get_source_info_list(ctx.get(), onSource, &q)) pa_operation_unref(op);
      else --q.pending;
      if (pa_operation* op = pa_context_get_sink_info_by_name(ctx.get(), "@DEFAULT_SINK@", onSink, &q))
        pa_operation_unref(op);
      else --q.pending;
    }
    if (asked && q.pending <= 0) {
      ok = true;
      break;
    }
    const auto left = duration_cast<microseconds>(deadline - steady_clock::now()).count();
    if (pa_mainloop_prepare(loop.get(), static_cast<int>(std::max<int64_t>(left, 0))) < 0 ||
        pa_mainloop_poll(loop.get()) < 0 || pa_mainloop_dispatch(loop.get()) < 0)
      break;
  }
  pa_context_disconnect(ctx.get());
  if (!ok) return false;
  survey.pulse = true;
  survey.pulseSinkRate = q.sinkRate;
  survey.capture = std::move(q.sources);
  return true;
}
#endif

// ALSA's capture devices, keyed by card id (stable, unlike card numbers).
void queryAlsa(DeviceSurvey& survey) {
  int card = -1;
  while (snd_card_next(&card) == 0 && card >= 0) {
    snd_ctl_t* ctl = nullptr;
    if (snd_ctl_open(&ctl, ("hw:" + std::to_string(card)).c_str(), 0) < 0) continue;
    snd_ctl_card_info_t* cardInfo;
    snd_ctl_card_info_alloca(&cardInfo);
    if (snd_ctl_card_info(ctl, cardInfo) == 0) {
      const std::string id = snd_ctl_card_info_get_id(cardInfo);
      const std::string cardName = snd_ctl_card_info_get_name(cardInfo);
      snd_pcm_info_t* pcmInfo;
      snd_pcm_info_alloca(&pcmInfo);
      int dev = -1;
      while (snd_ctl_pcm_next_device(ctl, &dev) == 0 && dev >= 0) {
        snd_pcm_info_set_device(pcmInfo, static_cast<unsigned>(dev));
        snd_pcm_info_set_subdevice(pcmInfo, 0);
        snd_pcm_info_set_stream(pcmInfo, SND_PCM_STREAM_CAPTURE);
        // A device with no capture stream, such as a playback-only one, answers with an error and
        // is left out.
        if (snd_ctl_pcm_info(ctl, pcmInfo) < 0) continue;
        // The plughw prefix below brings ALSA's own conversion of rate and format, which a plain
        // hw device lacks.
        const std::string where = "CARD=" + id + ",DEV=" + std::to_string(dev);
        survey.capture.push_back({{cardName + ": " + snd_pcm_info_get_name(pcmInfo),
                                   stableDeviceId("alsa:" + id + "," + std::to_string(dev))},
                                  "plughw:" + where});
      }
    }
    snd_ctl_close(ctl);
  }
}

}  // namespace

// Two chained 64-bit hashes make up the 128 bits, the second starting from the first one's result.
// Changing a constant or the order of steps here would change the ids that devices had on earlier
// runs.
std::string stableDeviceId(const std::string& key) {
  uint64_t hi = fnv1a(key, 0xcbf29ce484222325ull);
  uint64_t lo = fnv1a(key, hi ^ 0x9e3779b97f4a7c15ull);
  // Marked as a name-derived id of this program's own kind (version 8, RFC 4122 variant).
  hi = (hi & ~0xf000ull) | 0x8000ull;
  lo = (lo & ~(0xc000ull << 48)) | (0x8000ull << 48);
  char text[40];
  // If hi came out of the hash as 0x1122334455667788, the version mark turned its last group into
  // 8788 and the text begins {11223344-5566-8788.
  std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%04X-%012llX}", static_cast<unsigned>(hi >> 32),
                static_cast<unsigned>((hi >> 16) & 0xffff), static_cast<unsigned>(hi & 0xffff),
                static_cast<unsigned>(lo >> 48), static_cast<unsigned long long>(lo & 0xffffffffffffull));
  return text;
}

DeviceSurvey surveyDevices() {
  DeviceSurvey survey;
#ifdef THRUMMO_HAVE_PULSE
  // A server that answers ends the search even when it lists no sources.
  if (queryPulse(survey)) return survey;
#endif
  queryAlsa(survey);
  return survey;
}

}  // namespace sound
