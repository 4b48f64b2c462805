#pragma once

#include <QString>

// How a recording is kept: lossless FLAC in 16 or 24 bits, or uncompressed 24-bit WAV written
// as RF64, so a long set never meets the 4 GB limit of a plain WAV file.
enum class RecordingFormat { Flac16, Flac24, Wav };

// The file name's extension without the dot ("flac", "wav").
QString RecordingExtension(RecordingFormat format);
// The format a stored choice names ("flac16", "flac24", "wav"); FLAC in 16 bits otherwise.
RecordingFormat RecordingFormatFromKey(const QString& key);
QString RecordingFormatKey(RecordingFormat format);
