/*
 * Lays out two vertical sliders under a Headphones caption, each with its own caption below, and
 * ties them to HeadphoneCue both ways: a moved slider sets the cue's mix or level in thousandths,
 * and the cue's changed signal sends its values back through Refresh. Refresh blocks the sliders'
 * signals while it sets them, so the echo never writes the same values back into the cue.
 */
#include "core/ui/headphoneknobs.h"

#include "core/headphonecue.h"

#include <QGridLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSlider>

namespace {

QLabel* SmallCaption(const QString& text, QWidget* parent) {
  auto* caption = new QLabel(text, parent);
  caption->setAlignment(Qt::AlignCenter);
  QFont small = caption->font();
  small.setPointSizeF(5.5);
  caption->setFont(small);
  caption->setStyleSheet(QStringLiteral("color: #c8d2dc;"));  // as the strips' captions
  return caption;
}

}  // namespace

HeadphoneKnobs::HeadphoneKnobs(HeadphoneCue& cue, QWidget* parent) : QWidget(parent), cue_(cue) {
  setObjectName("HeadphoneKnobs");
  auto* layout = new QGridLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The title spans both columns of row 0; row 1 holds the knobs and takes all the stretch, row 2
  // their captions.
  layout->addWidget(SmallCaption("Headphones", this), 0, 0, 1, 2);
  sldMix_ = Knob("sldHeadphoneMix", "Mix",
                 "Headphone mix: the cue at the bottom, the master at "
                 "the top");
  sldLevel_ = Knob("sldHeadphoneLevel", "Level", "Headphone level");
  layout->addWidget(sldMix_, 1, 0, Qt::AlignHCenter);
  layout->addWidget(sldLevel_, 1, 1, Qt::AlignHCenter);
  layout->addWidget(SmallCaption("Mix", this), 2, 0);
  layout->addWidget(SmallCaption("Level", this), 2, 1);
  layout->setRowStretch(1, 1);
  connect(sldMix_, &QSlider::valueChanged, &cue_, &HeadphoneCue::SetMixThousandths);
  connect(sldLevel_, &QSlider::valueChanged, &cue_, &HeadphoneCue::SetLevelThousandths);
  connect(&cue_, &HeadphoneCue::changed, this, &HeadphoneKnobs::Refresh);
  Refresh();
}

QSlider* HeadphoneKnobs::Knob(const char* name, const QString& caption, const QString& toolTip) {
  auto* knob = new QSlider(Qt::Vertical, this);
  knob->setObjectName(name);
  knob->setAccessibleName(caption);
  knob->setToolTip(toolTip);
  knob->setRange(0, HeadphoneCue::kKnobMax);
  // The knob's range is 0 to kKnobMax, matching the thousandths the cue takes and reports.
  knob->setFocusPolicy(Qt::NoFocus);  // the deck keys keep working
  return knob;
}

void HeadphoneKnobs::Refresh() {
  const QSignalBlocker mixBlocker(sldMix_);
  const QSignalBlocker levelBlocker(sldLevel_);
  sldMix_->setValue(cue_.MixThousandths());
  sldLevel_->setValue(cue_.LevelThousandths());
  // Disabling the whole widget greys both knobs and all captions at once.
  setEnabled(cue_.Available());
}
