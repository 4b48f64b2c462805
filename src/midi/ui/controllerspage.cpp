/*
 * A Qt settings page listing the plugged-in controllers with their mappings, the selected
 * mapping's entries, and MIDI learn. The constructor builds the grid, fills the control combo and
 * wires buttons and controller signals. Learn is started through the controllers object; every
 * learnHeard restarts a single-shot quiet timer, so FinishLearn runs only after kLearnQuietMs with
 * no new message. Refresh rebuilds the controller list, keeping the selected row where it can, and
 * ShowEntries lists every stored mapping entry whose path equals the selected item's UserRole
 * data. Remove is enabled only while that mapping is not a shipped one.
 */
#include "midi/ui/controllerspage.h"

#include "midi/midicontrollers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

namespace {

QString MessageText(const MidiAddress& midi) {
  // The status low nibble is the channel 0..15, shown 1..16: status 0x92 reads as channel 3.
  const int channel = (midi.status & 0x0F) + 1;
  switch (midimapping::Kind(midi.status)) {
    case 0x90:
      return QStringLiteral("note %1 ch %2").arg(midi.data1).arg(channel);
    case 0xB0:
      return QStringLiteral("CC %1 ch %2").arg(midi.data1).arg(channel);
    case 0xE0:
      return QStringLiteral("pitch bend ch %1").arg(channel);
    // Other message kinds show their raw status and first data byte.
    default:
      return QStringLiteral("%1 %2").arg(midi.status).arg(midi.data1);
  }
}

QString EntryText(const MappingEntry& entry) {
  QString text =
      controltable::Name(entry.control) + QStringLiteral("  \u2190  ") + MessageText(entry.midi);
  // A 14-bit entry also names the CC that carries its low half.
  if (entry.lsb) {
    text += QStringLiteral(" + CC %1 (14-bit)").arg(*entry.lsb);
  }
  if (entry.encoding != MidiEncoding::Absolute) {
    text += QStringLiteral(", relative");
  }
  if (entry.touch) {
    text += QStringLiteral(", touch");
  }
  if (entry.shift) {
    text += QStringLiteral(", with shift");
  }
  return text;
}

}  // namespace

ControllersPage::ControllersPage(MidiControllers& controllers, QWidget* parent)
    : QWidget(parent), controllers_(controllers) {
  setObjectName("controllersPage");
  auto* layout = new QGridLayout(this);
  lstControllers_ = new QListWidget(this);
  lstControllers_->setObjectName("lstControllers");
  lstEntries_ = new QListWidget(this);
  lstEntries_->setObjectName("lstEntries");
  cmbControl_ = new QComboBox(this);
  cmbControl_->setObjectName("cmbControl");
  // Every control of the table, as it stands in this build.
  for (const ControlAddress& address : controltable::Addresses()) {
    cmbControl_->addItem(controltable::Name(address));
  }
  chkShiftLayer_ = new QCheckBox("With &shift", this);
  cmdLearn_ = new QPushButton("&Learn", this);
  cmdLearn_->setObjectName("cmdLearn");
  cmdLearnShift_ = new QPushButton("Learn s&hift button", this);
  cmdRemove_ = new QPushButton("&Remove", this);
  cmdRemove_->setObjectName("cmdRemove");
  lblStatus_ = new QLabel(this);
  lblStatus_->setObjectName("lblStatus");
  lblStatus_->setWordWrap(true);
  layout->addWidget(new QLabel("Controllers:", this), 0, 0, 1, 3);
  layout->addWidget(lstControllers_, 1, 0, 1, 3);
  layout->addWidget(new QLabel("Mapping:", this), 2, 0, 1, 3);
  layout->addWidget(lstEntries_, 3, 0, 1, 2);
  layout->addWidget(cmdRemove_, 3, 2, Qt::AlignTop);
  layout->addWidget(cmbControl_, 4, 0);
  layout->addWidget(chkShiftLayer_, 4, 1);
  layout->addWidget(cmdLearn_, 4, 2);
  layout->addWidget(lblStatus_, 5, 0, 1, 2);
  layout->addWidget(cmdLearnShift_, 5, 2);

  // Single-shot, and restarted by each heard message, so a learn ends 1200 ms after the last one.
  tmrLearnQuiet_.setSingleShot(true);
  tmrLearnQuiet_.setInterval(kLearnQuietMs);
  connect(&tmrLearnQuiet_, &QTimer::timeout, this, &ControllersPage::FinishLearn);
  connect(cmdLearn_, &QPushButton::clicked, this, [this] { StartLearn(false); });
  connect(cmdLearnShift_, &QPushButton::clicked, this, [this] { StartLearn(true); });
  connect(cmdRemove_, &QPushButton::clicked, this, &ControllersPage::RemoveEntry);
  connect(lstControllers_, &QListWidget::currentRowChanged, this, &ControllersPage::ShowEntries);
  // Plugging or unplugging a controller rebuilds the list and its entries.
  connect(&controllers_, &MidiControllers::controllersChanged, this, &ControllersPage::Refresh);
  connect(&controllers_, &MidiControllers::learnHeard, this, [this](int messages) {
    lblStatus_->setText(QStringLiteral("Heard %1 messages…").arg(messages));
    tmrLearnQuiet_.start();
  });
  // Fills both lists before the page is first shown.
  Refresh();
}

void ControllersPage::Refresh() {
  // No current row (-1) is taken as the first row.
  const int row = std::max(0, lstControllers_->currentRow());
  lstControllers_->clear();
  for (const MidiControllers::Controller& controller : controllers_.Controllers()) {
    const QString mapping =
        controller.mapping.isEmpty() ? QStringLiteral("no mapping") : controller.mapping;
    auto* item = new QListWidgetItem(controller.port + QStringLiteral("  —  ") + mapping);
    // The mapping's path rides in UserRole; SelectedPath reads it back.
    item->setData(Qt::UserRole, controller.mappingPath);
    lstControllers_->addItem(item);
  }
  if (lstControllers_->count() == 0) {
    // This placeholder has no UserRole data, so SelectedPath gives an empty string while it is
    // selected.
    lstControllers_->addItem(QStringLiteral("No MIDI controller is plugged in"));
  }
  // Clamps the kept row when the list got shorter.
  lstControllers_->setCurrentRow(std::min(row, lstControllers_->count() - 1));
  const QStringList errors = controllers_.Mappings().Errors();
  // During a learn the status line keeps the learn prompt instead of mapping errors.
  if (!errors.isEmpty() && !controllers_.IsLearning()) {
    lblStatus_->setText(errors.join('\n'));
  }
  ShowEntries();
}

QString ControllersPage::SelectedPath() const {
  const QListWidgetItem* item = lstControllers_->currentItem();
  // With nothing selected the path is empty.
  return item ? item->data(Qt::UserRole).toString() : QString();
}

void ControllersPage::ShowEntries() {
  lstEntries_->clear();
  const QString path = SelectedPath();
  bool own = false;
  for (const StoredMapping& stored : controllers_.Mappings().Mappings()) {
    if (stored.path != path) {
      continue;
    }
    // If several stored mappings share the path, all their entries are listed and the last one
    // decides whether Remove is enabled.
    own = !stored.shipped;
    for (const MappingEntry& entry : stored.mapping.controls) {
      lstEntries_->addItem(EntryText(entry));
    }
  }
  cmdRemove_->setEnabled(own);
}

void ControllersPage::StartLearn(bool shiftButton) {
  if (shiftButton) {
    controllers_.BeginLearnShift();
    lblStatus_->setText(QStringLiteral("Press the controller's shift button…"));
  } else {
    // The control is looked up by its displayed name; a name the table cannot find starts no
    // learn.
    const std::optional<ControlAddress> control = controltable::Find(cmbControl_->currentText());
    if (!control) {
      return;
    }
    // The shift checkbox decides whether the learned entry joins the shift layer.
    controllers_.BeginLearn(*control, chkShiftLayer_->isChecked());
    lblStatus_->setText(
        QStringLiteral("Press or move the controller's %1 (a jog wheel: touch it and turn it "
                       "both ways)…")
            .arg(cmbControl_->currentText()));
  }
}

void ControllersPage::FinishLearn() {
  // The result text replaces the "Heard n messages" count on the status line.
  const MidiControllers::LearnResult result = controllers_.FinishLearn();
  lblStatus_->setText(result.text);
  Refresh();
}

void ControllersPage::RemoveEntry() {
  const int row = lstEntries_->currentRow();
  // No entry selected: nothing to remove.
  if (row < 0) {
    return;
  }
  if (const std::optional<QString> error =
          controllers_.TryRemoveEntry(SelectedPath(), static_cast<std::size_t>(row))) {
    // A refused removal explains itself on the status line; the list is rebuilt either way.
    lblStatus_->setText(*error);
  }
  Refresh();
}
