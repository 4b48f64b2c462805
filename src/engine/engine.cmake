# Packages of the playback engine: FFmpeg decodes, FluidSynth renders MIDI, PortAudio plays.
# Speed changes use the engine's own resampler (resampler.h).
find_package(Threads REQUIRED)
pkg_check_modules(KORVEL_ENGINE_DEPS REQUIRED IMPORTED_TARGET
  libavformat libavcodec libavutil libswresample
  portaudio-2.0 alsa fluidsynth)
target_link_libraries(korvel_engine PUBLIC PkgConfig::KORVEL_ENGINE_DEPS Threads::Threads)
# The General MIDI sound font of Debian's timgm6mb-soundfont package.
target_compile_definitions(korvel_engine PUBLIC
  KORVEL_MIDI_SOUNDFONT="/usr/share/sounds/sf2/TimGM6mb.sf2")
