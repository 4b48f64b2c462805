#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Media files made at test time with the ffmpeg command-line tool (and a MIDI file written by
// hand), in a temporary folder that lives as long as the test program. Encoding is the slow part
// and every test runs in a process of its own, so what ffmpeg makes is kept in the build tree
// (KORVEL_MEDIA_CACHE) and made once per build; each process links it into its own folder.
// A linked file is the cache's own: a test that changes a fixture's bytes writes a copy of it
// (Write) and changes that, never the fixture in place.
namespace fixtures {

// The folder everything is made in.
QString Folder();
// Makes `name` in the folder with `ffmpeg -y <arguments> <path>` unless it exists, taking it from
// the cache when the same name was made with the same arguments before; returns its path, or an
// empty text when ffmpeg failed.
QString Ffmpeg(const QString& name, const QStringList& arguments);
// Writes `bytes` as `name` in the folder; returns its path.
QString Write(const QString& name, const QByteArray& bytes);

// A stereo 32-bit float WAV at `sampleRate` of a sine at `frequencyHz`, amplitude 0.5, starting
// at phase 0.
QString Sine(double frequencyHz, double seconds, int sampleRate = 48000);
// Silence, then from exactly 12.34 s (frame 592320 at 48 kHz) a 1 kHz sine starting at phase 0,
// to 14.34 s: where a sound starts is where a position must land.
QString ToneFrom1234();
// A Standard MIDI File: one note of about a second.
QByteArray OneNoteMidi();

}  // namespace fixtures
