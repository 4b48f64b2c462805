#include "engine/output/portaudiooutput.h"

#include "engine/realtimeguard.h"

#include <alsa/asoundlib.h>
#include <pa_linux_alsa.h>
#include <portaudio.h>

#include <chrono>
#include <future>

namespace {

// PortAudio is one library-wide state: one device thread at a time may initialise, open, close
// or terminate it.
std::mutex& PortAudioMutex() {
  static std::mutex mutex;
  return mutex;
}

void SilentAlsaError(const char*, int, const char*, int, const char*, ...) {}

PaDeviceIndex FindDevice(const QString& wanted, int channels) {
  const auto named = [channels](const QString& name) -> PaDeviceIndex {
    for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
      const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
      if (info && info->maxOutputChannels >= channels && name == QString::fromUtf8(info->name)) {
        return i;
      }
    }
    return paNoDevice;
  };
  if (!wanted.isEmpty()) {
    return named(wanted);
  }
  for (const char* preferred : {"pulse", "default"}) {
    if (const PaDeviceIndex index = named(preferred); index != paNoDevice) {
      return index;
    }
  }
  return Pa_GetDefaultOutputDevice();
}

// Channels 3/4 must reach the card as they are. ALSA's plugins take four channels whatever the
// card has and say nothing of what they do with them: the sound server's plugin folds them into
// the first pair, into the room; "plug" on a two-channel card drops them. Only a card's own
// device (PortAudio names it after its "(hw:card,device)") and JACK's ports are taken at their
// word.
bool CarriesChannels34(const PaDeviceInfo& info) {
  const PaHostApiInfo* host = Pa_GetHostApiInfo(info.hostApi);
  return !host || host->type != paALSA || QString::fromUtf8(info.name).contains("(hw:");
}

// Sound servers reached through ALSA drop out below about 50 ms; devices of their own do not.
int DefaultBufferMs(const QString& deviceName) {
  return deviceName == "pulse" || deviceName == "default" ? 50 : 10;
}

// Through a sound server every period wakes the audio thread and the server's client thread:
// two periods of half the buffer each keep the same latency with the fewest wake-ups. A device
// of its own keeps the periods PortAudio picks for its short buffer.
unsigned long FramesPerPeriod(const QString& deviceName, int milliseconds, int sampleRate) {
  if (deviceName != "pulse" && deviceName != "default") {
    return paFramesPerBufferUnspecified;
  }
  return static_cast<unsigned long>(sampleRate) * milliseconds / 2000;
}

int StreamCallback(const void*, void* output, unsigned long frames, const PaStreamCallbackTimeInfo*,
                   PaStreamCallbackFlags, void* self) {
  static_cast<PortAudioOutput*>(self)->OnCallback(static_cast<float*>(output),
                                                  static_cast<int>(frames));
  return paContinue;
}

void StreamFinished(void* self) { static_cast<PortAudioOutput*>(self)->OnFinished(); }

}  // namespace

PortAudioOutput::PortAudioOutput(std::shared_ptr<Mixer> mixer, int outputId, const QString& device,
                                 int bufferMs, CueLayout layout)
    : DeviceOutput(std::move(mixer), outputId, layout) {
  thread_ = std::thread([this, device, bufferMs] { Run(device, bufferMs); });
}

PortAudioOutput::~PortAudioOutput() {
  KORVEL_ASSERT_NOT_REALTIME();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  requests_.notify_all();
  thread_.join();
}

void PortAudioOutput::Suspend() {
  SetSuspended(true);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    suspendWanted_ = true;
  }
  requests_.notify_all();
}

void PortAudioOutput::Resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    suspendWanted_ = false;
    if (!streamStopped_) {
      SetSuspended(false);  // the stream never stopped
    }
  }
  requests_.notify_all();
}

void PortAudioOutput::Run(QString device, int bufferMs) {
  std::unique_lock<std::mutex> library(PortAudioMutex());
  snd_lib_error_set_handler(&SilentAlsaError);
  if (Pa_Initialize() != paNoError) {
    Fail("the sound system could not be started");
    return;
  }
  PaStream* stream = nullptr;
  const PaDeviceIndex index = FindDevice(device, Channels());
  const PaDeviceInfo* info = index == paNoDevice ? nullptr : Pa_GetDeviceInfo(index);
  if (!info || info->maxOutputChannels < Channels()) {
    const QString wanted =
        Channels() > 2 ? QString(" with %1 output channels").arg(Channels()) : QString();
    Fail(device.isEmpty() ? QString("no sound device%1 was found").arg(wanted)
                          : QString("the sound device \"%1\"%2 was not found").arg(device, wanted));
    Pa_Terminate();
    return;
  }
  const QString name = QString::fromUtf8(info->name);
  if (Layout() == CueLayout::Channels34 && !CarriesChannels34(*info)) {
    Refuse(QString("the sound device \"%1\" is one of ALSA's plugins, which may fold channels "
                   "3/4 into the room: choose the card itself (hw) or the default device")
               .arg(name));
    Pa_Terminate();
    return;
  }
  const int milliseconds = bufferMs > 0 ? bufferMs : DefaultBufferMs(name);
  PaStreamParameters parameters{};
  parameters.device = index;
  parameters.channelCount = Channels();
  parameters.sampleFormat = paFloat32;
  parameters.suggestedLatency = milliseconds / 1000.0;
  PaError error = Pa_OpenStream(&stream, nullptr, &parameters, SampleRate(),
                                FramesPerPeriod(name, milliseconds, SampleRate()), paClipOff,
                                &StreamCallback, this);
  if (error == paNoError) {
    Pa_SetStreamFinishedCallback(stream, &StreamFinished);
    // ALSA's callback thread asks for real-time scheduling itself when told to; it keeps its
    // normal priority where that is not allowed.
    if (const PaHostApiInfo* host = Pa_GetHostApiInfo(info->hostApi);
        host && host->type == paALSA) {
      PaAlsa_EnableRealtimeScheduling(stream, 1);
    }
    error = Pa_StartStream(stream);
  }
  if (error != paNoError) {
    Fail(QString("the sound device \"%1\" could not be opened (%2)")
             .arg(name, Pa_GetErrorText(error)));
    if (stream) {
      Pa_CloseStream(stream);
    }
    Pa_Terminate();
    return;
  }
  MarkRunning(QString("%1, %2 ms").arg(name).arg(milliseconds));
  library.unlock();

  ServeRequests(stream, library);

  library.lock();
  Pa_AbortStream(stream);
  Pa_CloseStream(stream);
  Pa_Terminate();
}

// Stops and starts the stream as the engine asks, until the output is closed. A stop may drop
// what is queued, so the engine stops only a stream that plays silence; a start primes the
// device with silence, so the first sound comes one buffer later, as it always does.
void PortAudioOutput::ServeRequests(void* stream, std::unique_lock<std::mutex>& library) {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    requests_.wait(lock, [this] { return stop_ || suspendWanted_ != streamStopped_; });
    if (stop_) {
      return;
    }
    const bool stopped = streamStopped_ = suspendWanted_;
    lock.unlock();
    library.lock();
    PaError error = paNoError;
    if (stopped) {
      stopping_.store(true);
      Pa_StopStream(stream);
    } else {
      stopping_.store(false);
      MarkCallback();
      error = Pa_StartStream(stream);
    }
    library.unlock();
    if (!stopped) {
      if (error != paNoError && error != paStreamIsNotStopped) {
        Fail(QString("the sound device could not be started again (%1)")
                 .arg(Pa_GetErrorText(error)));
      } else {
        SetSuspended(false);
      }
    }
    lock.lock();
  }
}

void PortAudioOutput::OnFinished() {
  if (stopping_.load()) {
    return;
  }
  MarkEnded();
}

std::future<QStringList> PortAudioOutput::OutputDeviceNames() {
  auto names = std::make_shared<std::promise<QStringList>>();
  std::future<QStringList> found = names->get_future();
  std::thread([names] {
    QStringList list;
    std::lock_guard<std::mutex> library(PortAudioMutex());
    snd_lib_error_set_handler(&SilentAlsaError);
    if (Pa_Initialize() == paNoError) {
      for (PaDeviceIndex i = 0; i < Pa_GetDeviceCount(); ++i) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(i);
        if (info && info->maxOutputChannels >= 2) {
          list << QString::fromUtf8(info->name);
        }
      }
      Pa_Terminate();
    }
    names->set_value(list);
  }).detach();
  return found;
}

namespace {

struct LibraryHold {
  bool started = false;
  ~LibraryHold() {
    if (started) {
      std::lock_guard<std::mutex> library(PortAudioMutex());
      Pa_Terminate();
    }
  }
};

}  // namespace

std::future<std::shared_ptr<void>> PortAudioOutput::HoldLibrary() {
  auto held = std::make_shared<std::promise<std::shared_ptr<void>>>();
  std::future<std::shared_ptr<void>> ready = held->get_future();
  std::thread([held] {
    auto hold = std::make_shared<LibraryHold>();
    {
      std::lock_guard<std::mutex> library(PortAudioMutex());
      snd_lib_error_set_handler(&SilentAlsaError);
      hold->started = Pa_Initialize() == paNoError;
    }
    held->set_value(std::move(hold));
  }).detach();
  return ready;
}
