/*
 * Builds the mixer panel's widgets over a MixerStrips and keeps them in step with it. Each of the
 * four columns holds a caption label and a vertical fader. Fader moves go to
 * MixerStrips::SetLevel, and mouse presses on a column or fader reach MixerStrips::MouseButton
 * through the event filter. captionChanged redraws every column through Refresh, and
 * chooserChanged rebuilds and places the chooser box. filling_ marks the times the view sets
 * widget values itself, so those changes are not sent back.
 */
#include "mixer/ui/mixerpanelview.h"

#include "mixer/mixerstrips.h"

#include <QFrame>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Fader resolution: a level of 0.4567 shows as step 457, and step 457 sends 0.457.
constexpr int kFaderSteps = 1000;

// Numbers the buttons the way MixerStrips::MouseButton expects them, with 2 as the right button;
// any other button gives 0.
int MouseButtonNumber(Qt::MouseButton button) {
  switch (button) {
    case Qt::LeftButton:
      return 1;
    case Qt::RightButton:
      return 2;
    case Qt::MiddleButton:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

MixerPanelView::MixerPanelView(MixerStrips& strips, QWidget* parent)
    : QWidget(parent), strips_(strips) {
  setObjectName("MixerPanel");
  for (int strip = 0; strip < MixerStrips::kStripCount; ++strip) {
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("MixerStripCtrl%1").arg(strip));
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(column);
    caption->setObjectName(QStringLiteral("lblMixerLine%1").arg(strip));
    caption->setAlignment(Qt::AlignCenter);
    caption->setWordWrap(true);
    QFont small = caption->font();
    small.setPointSizeF(5.5);
    caption->setFont(small);
    caption->setStyleSheet(QStringLiteral("color: #c8d2dc;"));  // light on the console's dark
    auto* fader = new QSlider(Qt::Vertical, column);
    fader->setObjectName(QStringLiteral("sldMixer%1").arg(strip));
    fader->setRange(0, kFaderSteps);
    fader->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(caption);
    layout->addWidget(fader, 1, Qt::AlignHCenter);
    // Both the column and its fader are filtered, so a right press anywhere on the strip opens the
    // chooser.
    column->installEventFilter(this);
    fader->installEventFilter(this);
    connect(fader, &QSlider::valueChanged, this, [this, strip](int value) {
      // Refresh's setValue also fires valueChanged; filling_ keeps it from writing the shown level
      // back to the device.
      if (!filling_) {
        strips_.SetLevel(strip, static_cast<double>(value) / kFaderSteps);
      }
    });
    faders_[strip] = fader;
    captions_[strip] = caption;
  }
  BuildChooser();
  connect(&strips_, &MixerStrips::captionChanged, this, &MixerPanelView::ShowCaption);
  connect(&strips_, &MixerStrips::chooserChanged, this, &MixerPanelView::ShowChooser);
  Refresh();
}

void MixerPanelView::BuildChooser() {
  picLines_ = new QFrame(this);
  picLines_->setObjectName("picLines");
  picLines_->setFrameShape(QFrame::Box);
  picLines_->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(picLines_);
  layout->setContentsMargins(4, 4, 4, 4);
  auto* title = new QLabel(QStringLiteral("Mixer Lines"), picLines_);
  lstLines_ = new QListWidget(picLines_);
  lstLines_->setObjectName("lstLines");
  auto* buttons = new QHBoxLayout;
  auto* cmdDone = new QPushButton(QStringLiteral("\u2714"), picLines_);
  cmdDone->setObjectName("cmdDone");
  cmdDone->setToolTip(QStringLiteral("Done"));
  auto* cmdClose = new QPushButton(QStringLiteral("\u2716"), picLines_);
  cmdClose->setObjectName("cmdClose");
  cmdClose->setToolTip(QStringLiteral("Close"));
  buttons->addWidget(cmdDone);
  buttons->addWidget(cmdClose);
  layout->addWidget(title);
  layout->addWidget(lstLines_, 1);
  layout->addLayout(buttons);
  picLines_->hide();
  connect(lstLines_, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    // setCheckState during filling fires itemChanged too, and filling_ drops those calls; a user's
    // click goes to EntryTicked by row, which matches the entries' order.
    if (!filling_) {
      strips_.EntryTicked(lstLines_->row(item));
    }
  });
  connect(cmdDone, &QPushButton::clicked, &strips_, &MixerStrips::Done);
  connect(cmdClose, &QPushButton::clicked, &strips_, &MixerStrips::Close);
}

void MixerPanelView::Refresh() {
  filling_ = true;
  for (int strip = 0; strip < MixerStrips::kStripCount; ++strip) {
    // Four equal columns across the panel.
    faders_[strip]->parentWidget()->setGeometry(strip * width() / MixerStrips::kStripCount, 0,
                                                width() / MixerStrips::kStripCount, height());
    captions_[strip]->setText(strips_.Caption(strip));
    captions_[strip]->setToolTip(strips_.Caption(strip));
    const std::optional<double> level = strips_.Strip(strip).Level();
    // A strip with nothing bound shows a disabled fader at 0.
    faders_[strip]->setEnabled(level.has_value());
    faders_[strip]->setValue(level ? static_cast<int>(*level * kFaderSteps + 0.5) : 0);
  }
  filling_ = false;
}

void MixerPanelView::ShowCaption(int) { Refresh(); }

void MixerPanelView::ShowChooser() {
  filling_ = true;
  // The list is rebuilt from the entries on every chooserChanged, so after EntryTicked the ticks
  // show the model's single ticked entry.
  lstLines_->clear();
  for (const MixerStrips::ChooserEntry& entry : strips_.Entries()) {
    auto* item = new QListWidgetItem(entry.text, lstLines_);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
    item->setCheckState(entry.ticked ? Qt::Checked : Qt::Unchecked);
  }
  filling_ = false;
  const QWidget* column = faders_[strips_.LineStrip()]->parentWidget();
  // Over the strip, wide enough for the captions, inside the panel.
  const int chooserWidth = std::min(width(), std::max(width() / 2, 160));
  // At width 400 the box is 200 wide, and strip 3's column at x 300 moves it to x 200 so it stays
  // inside; at width 120 it takes the whole panel.
  picLines_->setGeometry(std::min(column->x(), width() - chooserWidth), 0, chooserWidth, height());
  picLines_->setVisible(strips_.ChooserOpen());
  picLines_->raise();
}

bool MixerPanelView::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::MouseButtonPress) {
    for (int strip = 0; strip < MixerStrips::kStripCount; ++strip) {
      if (watched == faders_[strip] || watched == faders_[strip]->parentWidget()) {
        const int button = MouseButtonNumber(static_cast<QMouseEvent*>(event)->button());
        strips_.MouseButton(strip, button);
        // Consuming the right press keeps the fader from jumping; any other button still reaches
        // MouseButton, and its press goes on to the slider.
        return button == 2;  // the right button opens the chooser and moves nothing
      }
    }
  }
  return QWidget::eventFilter(watched, event);
}

void MixerPanelView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Columns are laid out in Refresh, so a resize lays them out again.
  Refresh();
}
