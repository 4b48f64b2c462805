/*
 * Shows a modal QMessageBox with a single OK button over the active window, always as plain text.
 */
#include "platform/ui/messageboxes.h"

#include <QApplication>
#include <QMessageBox>

void MessageBoxes::Show(const QString& title, const QString& text, Icon icon) {
  // Indexed by the Icon enum's order: None, Critical, Warning, Information.
  static constexpr QMessageBox::Icon kIcons[] = {QMessageBox::NoIcon, QMessageBox::Critical,
                                                 QMessageBox::Warning, QMessageBox::Information};
  QMessageBox box(kIcons[static_cast<int>(icon)], title, text, QMessageBox::Ok,
                  QApplication::activeWindow());
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
