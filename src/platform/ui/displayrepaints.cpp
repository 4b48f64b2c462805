/*
 * Sets QT_XCB_NO_MITSHM to 1 only when the environment leaves it unset.
 */
#include "platform/ui/displayrepaints.h"

#include <QByteArray>
#include <QtGlobal>

void SendRepaintsInline() {
  if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM")) {
    qputenv("QT_XCB_NO_MITSHM", QByteArray("1"));
  }
}
