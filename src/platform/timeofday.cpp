/*
 * Reads the local clock's milliseconds since midnight as seconds.
 */
#include "platform/timeofday.h"

#include <QTime>

double SystemTimeOfDay::SecondsSinceMidnight() const {
  return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}
