#pragma once

#include <QString>

// How a recording is kept: lossless FLAC in 16 or 24 bits, or uncompressed 24-bit WAV, a plain
// WAV file that becomes RF64 once it passes 4 GB, so a long set never meets the limit of WAV.
enum class RecordingFormat { Flac16, Flac24, Wav };

// The file name's extension without the dot ("flac", "wav").
QString RecordingExtension(RecordingFormat format);
// The format a stored choice names ("flac16", "flac24", "wav"); FLAC in 16 bits otherwise.
RecordingFormat RecordingFormatFromKey(const QString& key);
QString RecordingFormatKey(RecordingFormat format);
// The bytes a stereo frame takes in the file at most: FLAC takes less, how much less depends on
// the music.
int RecordingBytesPerFrame(RecordingFormat format);
