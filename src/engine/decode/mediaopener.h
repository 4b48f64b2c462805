#pragma once

#include "engine/decode/openerror.h"
#include "platform/audiodecoder.h"

#include <atomic>
#include <memory>

// Opens every kind of media file Korvel plays: MIDI (plain or RIFF-wrapped) through
// FluidSynth, RealMedia and Windows Media metafiles through their first local entry, everything
// else through FFmpeg. Only existing, non-empty regular files are opened. Null with `error`
// set when the file cannot be played. `abort` may cut a slow open short.
std::unique_ptr<AudioDecoder> OpenMedia(const QString& path, const std::atomic<bool>* abort,
                                        OpenError& error);
