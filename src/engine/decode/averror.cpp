/*
 * Turns an FFmpeg error number into readable text, falling back to naming the number itself.
 */
#include "engine/decode/averror.h"

extern "C" {
#include <libavutil/error.h>
}

QString AvErrorText(int averror) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  if (av_strerror(averror, text, sizeof text) != 0) {
    return QString("error %1").arg(averror);
  }
  return QString::fromUtf8(text);
}
