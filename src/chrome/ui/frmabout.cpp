/*
 * Builds the modal about box as a column of centred labels over an OK button. Its size is fixed to
 * what the layout asks for, and it is centred on its screen each time it is shown. OpenHolding
 * creates a box that deletes itself on close, ties a timer to the box's lifetime through
 * HoldTimerWhileOpen, and opens it without blocking the caller.
 */
#include "chrome/ui/frmabout.h"

#include "widgets/timerhold.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

frmAbout::frmAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About Korvel");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(28, 22, 28, 18);
  layout->setSpacing(8);

  auto* name = new QLabel("KORVEL", this);
  // Given a list of families, Qt uses the first one installed.
  QFont title({"Tahoma", "DejaVu Sans", "sans-serif"}, 22, QFont::Bold);
  title.setLetterSpacing(QFont::AbsoluteSpacing, 6);
  name->setFont(title);
  name->setAlignment(Qt::AlignCenter);
  auto* what = new QLabel("Two-deck player for live mixing", this);
  what->setAlignment(Qt::AlignCenter);
  auto* version = new QLabel(VersionText(), this);
  version->setObjectName("lblVersion");
  version->setAlignment(Qt::AlignCenter);
  auto* licence = new QLabel(
      "Free software under the GNU General Public License,\nversion 2 or any later version.", this);
  licence->setObjectName("lblLicence");
  licence->setAlignment(Qt::AlignCenter);
  auto* ok = new QPushButton("OK", this);
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);

  layout->addWidget(name);
  layout->addWidget(what);
  layout->addWidget(version);
  layout->addWidget(licence);
  layout->addSpacing(6);
  layout->addWidget(ok, 0, Qt::AlignCenter);
  // The size is fixed only after every label has been added, so the box fits its text and can't be
  // resized.
  setFixedSize(sizeHint());
}

QString frmAbout::VersionText() {
  // KORVEL_VERSION is the project's major.minor.revision.
  return QStringLiteral("Version ") + QStringLiteral(KORVEL_VERSION);
}

void frmAbout::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The widget may not yet have a screen, so the primary screen is used; with no screen at all,
  // the box stays where the window system placed it.
  const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
  if (screen) {
    const QRect area = screen->geometry();
    // The box is centred on the whole screen's geometry, not on the parent window.
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
}

frmAbout* frmAbout::OpenHolding(QWidget* parent, QTimer& heldTimer) {
  auto* about = new frmAbout(parent);
  // Once the box closes, the returned pointer no longer refers to a live object.
  about->setAttribute(Qt::WA_DeleteOnClose);
  // Window-modal without a nested event loop: the timer comes back when the box finishes.
  HoldTimerWhileOpen(*about, heldTimer);
  about->open();
  return about;
}
