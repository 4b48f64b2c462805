/*
 * Drives the controller-mapping page end to end over fake MIDI ports. One plugged pad is listed
 * under a generic mapping. A control chosen in the combo box is learned from a played note and
 * shows as the last mapping entry. Selecting that entry and pressing Remove takes it out again.
 * Start runs before the page is built, and the page's list is checked right away for exactly one
 * controller.
 */
#include "midi/ui/controllerspage.h"
#include "midi/midicontrollers.h"
#include "support/fakemidiports.h"
#include "support/waitfor.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Plug and every Play use this one name, so the played messages come from the plugged pad.
const QString kPad = QStringLiteral("Pad:Pad MIDI 1 24:0");

// Controls that stand where they are.
class StillControls : public ControlTarget {
public:
  // Set and Press ignore their input and Value always reads 0, so learning moves nothing on the
  // target side.
  void Set(const ControlAddress&, double) override {}
  void Press(const ControlAddress&) override {}
  double Value(const ControlAddress&) const override { return 0; }
};

// The page learns a control picked from the list from the hardware's messages, shows it in the
// controller's mapping, and removes it again.
TEST(ControllersPageTest, ALearnedControlIsShownAndRemoved) {
  QTemporaryDir user;
  FakeMidiPorts ports;
  ports.Plug(kPad);
  MappingLibrary mappings(user.path());
  StillControls controls;
  MidiControllers controllers(ports, mappings, controls, nullptr);
  controllers.Start();
  ControllersPage page(controllers);
  auto* controllerList = page.findChild<QListWidget*>("lstControllers");
  auto* entries = page.findChild<QListWidget*>("lstEntries");
  auto* control = page.findChild<QComboBox*>("cmbControl");
  auto* status = page.findChild<QLabel*>("lblStatus");
  ASSERT_TRUE(controllerList && entries && control && status);
  ASSERT_EQ(controllerList->count(), 1);
  EXPECT_TRUE(controllerList->item(0)->text().contains("Generic MIDI"));
  control->setCurrentText("B.keylock");
  ASSERT_EQ(control->currentText(), "B.keylock");
  page.findChild<QPushButton*>("cmdLearn")->click();
  // A MIDI note-on for note 9 at full velocity, then its note-off. Both Play results are asserted
  // before the status is awaited.
  ASSERT_TRUE(ports.Play(kPad, {0x95, 9, 127}));
  ASSERT_TRUE(ports.Play(kPad, {0x85, 9, 0}));
  // Learning can finish after the click returns, so the status is polled for up to 5000 ms and
  // printed if it never starts with "Learned".
  ASSERT_TRUE(WaitFor([&] { return status->text().startsWith("Learned"); }, 5000))
      << status->text().toStdString();
  ASSERT_GT(entries->count(), 0);
  EXPECT_TRUE(entries->item(entries->count() - 1)->text().startsWith("B.keylock"));
  // Counted before the removal, so the check is that exactly one entry goes.
  const int before = entries->count();
  entries->setCurrentRow(before - 1);
  page.findChild<QPushButton*>("cmdRemove")->click();
  EXPECT_EQ(entries->count(), before - 1);
}

}  // namespace
