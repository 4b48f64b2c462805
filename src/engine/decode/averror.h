#pragma once

#include <QString>

// The text FFmpeg gives for one of its error numbers (AVERROR codes), or a text naming the
// number when FFmpeg knows none.
QString AvErrorText(int averror);
