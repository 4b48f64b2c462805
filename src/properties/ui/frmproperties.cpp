/*
 * Builds the song properties dialog, fills it from SongProperties, and keeps its cue-point panel
 * in step with the CueEditor. Boxes and buttons are laid out in twips; each control's click or
 * edit is sent straight to the editor, which signals changed, and ShowEditor then redraws from the
 * editor. Signal blockers and compare-before-set keep that redraw from echoing back as new edits.
 * A key filter on the dialog and its children hands command keys to the editor unless a
 * text-taking control has the focus. OK saves through the logic and closes only when the save
 * worked.
 */
#include "properties/ui/frmproperties.h"

#include "library/songtable.h"
#include "platform/serverplayer.h"
#include "platform/usermessages.h"
#include "properties/songfields.h"
#include "properties/songproperties.h"
#include "properties/ui/frmbpm.h"
#include "widgets/consolecolours.h"
#include "widgets/showbusy.h"
#include "widgets/twips.h"

#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

using consolecolours::ConsoleFont;
using consolecolours::FromBgr;

namespace {

// The dialog's fixed size; the constructor converts it to pixels with TwipsToPixels.
constexpr int kWidthTwips = 6135;
constexpr int kHeightTwips = 4920;
// Labels sit this far above the box they name.
constexpr int kLabelRiseTwips = 225;
// Place of the SetPoints group box; every widget built in BuildPoints is a child of that box, so
// their twip rectangles count from the box's corner, not the dialog's.
const QRect kFramePlace(2595, 1215, 3495, 3240);

const QColor kEntryBackground = FromBgr(0xE0E0E0);
const QColor kTimerBackground = FromBgr(0x808080);

// Nudge buttons: the up row above the display, the down row below it.
struct NudgeButton {
  const char* name;
  int leftTwips;
  double stepSeconds;
};
// Each entry makes two buttons, one in each row. The up row adds stepSeconds and the down row
// subtracts it, so "cmdDec10_1" nudges by -0.1 seconds.
constexpr NudgeButton kNudges[] = {{"cmdMin1", 540, 60},
                                   {"cmdSec10", 900, 10},
                                   {"cmdSec1", 1125, 1},
                                   {"cmdDec10", 1485, 0.1},
                                   {"cmdDec1", 1710, 0.01}};
// Index 0 is the top of the up row and index 1 the top of the down row, matching the row loop in
// BuildPoints.
constexpr int kNudgeTopTwips[] = {315, 1005};
constexpr int kNudgeSizeTwips = 165;

void StyleEntry(QWidget* entry) {
  entry->setFont(ConsoleFont(9, true));
  QPalette palette = entry->palette();
  palette.setColor(QPalette::Base, kEntryBackground);
  entry->setPalette(palette);
}

// The label takes a strip kLabelRiseTwips tall just above the box, with the same left edge and
// width. For example, the Title box at y 270 gets its label at y 45, height 225.
QLabel* Caption(QWidget* parent, const QString& text, const QRect& boxTwips) {
  auto* label = new QLabel(text, parent);
  label->setFont(ConsoleFont(9, false));
  PlaceInTwips(label, QRect(boxTwips.x(), boxTwips.y() - kLabelRiseTwips, boxTwips.width(),
                            kLabelRiseTwips));
  return label;
}

QLineEdit* Entry(QWidget* parent, const char* name, const QRect& twips) {
  auto* entry = new QLineEdit(parent);
  entry->setObjectName(name);
  StyleEntry(entry);
  PlaceInTwips(entry, twips);
  return entry;
}

// NoInsert keeps typed text as the edit text without adding it to the drop-down list; Texts reads
// it back with currentText.
QComboBox* FreeTextCombo(QWidget* parent, const char* name, const QRect& twips) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  combo->setEditable(true);
  combo->setInsertPolicy(QComboBox::NoInsert);
  StyleEntry(combo);
  PlaceInTwips(combo, twips);
  return combo;
}

// An icon or a text is set only when one is given; text buttons get a small bold font so "In",
// "Cue" and "Out" fit.
QToolButton* ToolButton(QWidget* parent, const char* name, const QString& toolTip,
                        const QIcon& icon, const QString& text = QString()) {
  auto* button = new QToolButton(parent);
  button->setObjectName(name);
  button->setToolTip(toolTip);
  button->setAutoRaise(true);
  if (!icon.isNull()) {
    button->setIcon(icon);
  }
  if (!text.isEmpty()) {
    button->setText(text);
    button->setFont(ConsoleFont(7, true));
  }
  return button;
}

// Lays tool buttons side by side over a toolbar's place.
void RowOfButtons(QWidget* parent, const QRect& twips,
                  std::initializer_list<QToolButton*> buttons) {
  const QRect place = TwipRect(twips);
  // Integer division: any pixels left over from the split stay empty at the right end of the row.
  const int width = place.width() / static_cast<int>(buttons.size());
  int left = place.left();
  for (QToolButton* button : buttons) {
    button->setParent(parent);
    button->setGeometry(left, place.top(), width, place.height());
    left += width;
  }
}

// The single item must exist before the first ShowEditor, which writes item(0) without checking.
QListWidget* OnePointList(QWidget* parent, const char* name, const QRect& twips) {
  auto* list = new QListWidget(parent);
  list->setObjectName(name);
  StyleEntry(list);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list->addItem(QStringLiteral("00:00:00"));
  PlaceInTwips(list, twips);
  return list;
}

}  // namespace

// logic_ is declared before context_, so it is built from the still-whole context before context_
// moves from it; reordering the members would hand the logic a moved-from context.
frmProperties::frmProperties(SongContext context, int songIndex,
                             std::unique_ptr<ServerPlayer> preview, const TimeOfDay& clock,
                             UserMessages& messages, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      logic_(std::make_unique<SongProperties>(context, songIndex, std::move(preview))),
      clock_(clock),
      messages_(messages),
      context_(std::move(context)) {
  ShowBusy(true);
  setObjectName("frmProperties");
  setWindowTitle("Properties");
  setModal(true);
  setFixedSize(TwipsToPixels(kWidthTwips), TwipsToPixels(kHeightTwips));
  BuildFields();
  BuildPoints();
  Fill();
  // Fill runs before this connect, so changes made while filling cannot redraw half-built
  // controls.
  connect(&logic_->Editor(), &CueEditor::changed, this, &frmProperties::ShowEditor);
  // Draws the editor's present state now instead of waiting for a first changed signal.
  ShowEditor();
  installEventFilter(this);
  // Only widgets that exist at this point get the filter; a child added later would pass its keys
  // straight to itself.
  for (QWidget* child : findChildren<QWidget*>()) {
    child->installEventFilter(this);
  }
  ShowBusy(false);
}

frmProperties::~frmProperties() = default;

frmProperties* frmProperties::Open(SongContext context, int songIndex,
                                   std::unique_ptr<ServerPlayer> preview, const TimeOfDay& clock,
                                   UserMessages& messages, QWidget* parent) {
  auto* dialog =
      new frmProperties(std::move(context), songIndex, std::move(preview), clock, messages, parent);
  // The dialog deletes itself when closed.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  // Closing stops and releases the preview at once, not when the dialog is deleted later.
  connect(dialog, &QDialog::finished, dialog, [dialog] { dialog->logic_->ClosePreview(); });
  // open() shows the dialog window-modally and returns at once, so the caller gets the pointer
  // back while the dialog is up.
  dialog->open();
  // The song goes to the preview once the dialog shows, so a slow file never holds it.
  QTimer::singleShot(0, dialog, [dialog] { dialog->logic_->StartPreview(); });
  return dialog;
}

void frmProperties::BuildFields() {
  const QRect titlePlace(45, 270, 2340, 315);
  Caption(this, "Title", titlePlace);
  txtTitle_ = Entry(this, "txtTitle", titlePlace);

  const QRect artistPlace(45, 855, 2340, 330), albumPlace(45, 1485, 2340, 330),
      genrePlace(45, 2100, 2340, 330);
  Caption(this, "Artist", artistPlace);
  cmbArtist_ = FreeTextCombo(this, "cmbArtist", artistPlace);
  Caption(this, "Album", albumPlace);
  cmbAlbum_ = FreeTextCombo(this, "cmbAlbum", albumPlace);
  Caption(this, "Genre", genrePlace);
  cmbGender_ = FreeTextCombo(this, "cmbGender", genrePlace);

  const QRect yearPlace(45, 2730, 750, 315), bpmPlace(1440, 2730, 750, 315);
  Caption(this, "Year", yearPlace);
  txtYear_ = Entry(this, "txtYear", yearPlace);
  Caption(this, "BPM", bpmPlace);
  txtBPM_ = Entry(this, "txtBPM", bpmPlace);
  // Placeholder until Fill puts the song's BPM text here.
  txtBPM_->setText("0.00");
  txtBPM_->setAlignment(Qt::AlignRight);
  cmdCalcBPM_ = new QPushButton("|", this);
  cmdCalcBPM_->setObjectName("cmdCalcBPM");
  cmdCalcBPM_->setToolTip("Calculate BPM");
  cmdCalcBPM_->setFont(ConsoleFont(8.25, true));
  // With auto-default off on every push button, Enter never clicks "|", OK or Cancel just because
  // one has the focus.
  cmdCalcBPM_->setAutoDefault(false);
  PlaceInTwips(cmdCalcBPM_, QRect(2160, 2745, 195, 300));
  connect(cmdCalcBPM_, &QPushButton::clicked, this, &frmProperties::OpenTempoMeter);
  lblLoudness_ = new QLabel(this);
  lblLoudness_->setObjectName("lblLoudness");
  lblLoudness_->setFont(ConsoleFont(8.25, false));
  PlaceInTwips(lblLoudness_, QRect(45, 3120, 2500, 240));

  const QRect commentsPlace(2595, 270, 3495, 930);
  Caption(this, "Comments", commentsPlace);
  txtComments_ = new QTextEdit(this);
  txtComments_->setObjectName("txtComments");
  txtComments_->setAcceptRichText(false);
  StyleEntry(txtComments_);
  PlaceInTwips(txtComments_, commentsPlace);

  cmdOK_ = new QPushButton("&OK", this);
  cmdOK_->setObjectName("cmdOK");
  cmdOK_->setAutoDefault(false);
  PlaceInTwips(cmdOK_, QRect(4380, 4545, 750, 345));
  // accept is overridden to save first, so OK closes only after a successful save.
  connect(cmdOK_, &QPushButton::clicked, this, &frmProperties::accept);
  cmdCancel_ = new QPushButton("&Cancel", this);
  cmdCancel_->setObjectName("cmdCancel");
  cmdCancel_->setAutoDefault(false);
  PlaceInTwips(cmdCancel_, QRect(5340, 4545, 750, 345));
  connect(cmdCancel_, &QPushButton::clicked, this, &frmProperties::reject);
}

void frmProperties::BuildPoints() {
  CueEditor& editor = logic_->Editor();
  auto* frame = new QGroupBox("SetPoints", this);
  frame->setObjectName("Frame1");
  PlaceInTwips(frame, kFramePlace);

  lblTimer_ = new QLabel("00:00:00", frame);
  lblTimer_->setObjectName("lblTimer");
  lblTimer_->setAlignment(Qt::AlignCenter);
  lblTimer_->setFrameStyle(QFrame::Box | QFrame::Plain);
  lblTimer_->setAutoFillBackground(true);
  // Wrapping lets the longer error text, drawn at 8 points in ShowEditor, fit inside the box.
  lblTimer_->setWordWrap(true);
  PlaceInTwips(lblTimer_, QRect(150, 495, 1905, 495));

  for (int row = 0; row < 2; ++row) {
    for (const NudgeButton& nudge : kNudges) {
      auto* button = new QToolButton(frame);
      // Names look like "cmdSec10_0" for the up row and "cmdSec10_1" for the down row.
      button->setObjectName(QStringLiteral("%1_%2").arg(nudge.name).arg(row));
      button->setArrowType(row == 0 ? Qt::UpArrow : Qt::DownArrow);
      // Clicking a nudge leaves the focus where it was.
      button->setFocusPolicy(Qt::NoFocus);
      PlaceInTwips(button,
                   QRect(nudge.leftTwips, kNudgeTopTwips[row], kNudgeSizeTwips, kNudgeSizeTwips));
      const double step = row == 0 ? nudge.stepSeconds : -nudge.stepSeconds;
      // The editor belongs to logic_, which the dialog owns; using the editor as the connection's
      // context drops the connection if the editor goes first.
      connect(button, &QToolButton::clicked, &editor, [&editor, step] { editor.Nudge(step); });
    }
  }

  QStyle* look = style();
  auto* tbStop = ToolButton(frame, "tbStop", "Stop/Cue", look->standardIcon(QStyle::SP_MediaStop));
  tbPlay_ = ToolButton(frame, "tbPlay", "Play/Pause", look->standardIcon(QStyle::SP_MediaPlay));
  auto* tbBack = ToolButton(frame, "tbBack", "Seek to Beginning",
                            look->standardIcon(QStyle::SP_MediaSkipBackward));
  RowOfButtons(frame, QRect(555, 1320, 1080, 330), {tbStop, tbPlay_, tbBack});
  connect(tbStop, &QToolButton::clicked, &editor, &CueEditor::StopCue);
  connect(tbPlay_, &QToolButton::clicked, &editor, &CueEditor::PlayPause);
  connect(tbBack, &QToolButton::clicked, &editor, &CueEditor::Back);

  const QRect descriptionPlace(150, 1935, 1905, 315);
  Caption(frame, "CuePoint Description", descriptionPlace);
  txtCueDescription_ = Entry(frame, "txtCueDescription", descriptionPlace);
  // textEdited fires only on user typing, not on setText, so ShowEditor rewriting the box does not
  // call SetDescription again.
  connect(txtCueDescription_, &QLineEdit::textEdited, &editor, &CueEditor::SetDescription);

  auto* tbPI = ToolButton(frame, "tbPI", "Punch In", {}, "In");
  auto* tbCP = ToolButton(frame, "tbCP", "Cue Point", {}, "Cue");
  auto* tbPO = ToolButton(frame, "tbPO", "Punch Out", {}, "Out");
  auto* tbRemove =
      ToolButton(frame, "tbRemove", "Remove", look->standardIcon(QStyle::SP_DialogDiscardButton));
  RowOfButtons(frame, QRect(315, 2370, 1560, 330), {tbPI, tbCP, tbPO, tbRemove});
  connect(tbPI, &QToolButton::clicked, &editor, &CueEditor::SetPunchIn);
  connect(tbCP, &QToolButton::clicked, &editor, [&editor] { editor.AddCuePoint(); });
  connect(tbPO, &QToolButton::clicked, &editor, &CueEditor::SetPunchOut);
  connect(tbRemove, &QToolButton::clicked, &editor, &CueEditor::RemoveSelectedCue);

  sldVol_ = new QSlider(Qt::Horizontal, frame);
  sldVol_->setObjectName("sldVol");
  sldVol_->setRange(0, kVolumeSliderMax);
  sldVol_->setSingleStep(10);
  sldVol_->setPageStep(100);
  sldVol_->setTickInterval(1000);
  sldVol_->setTickPosition(QSlider::TicksBelow);
  PlaceInTwips(sldVol_, QRect(45, 2775, 2115, 375));
  // valueChanged also fires on setValue, which is why Fill and ShowEditor block the slider's
  // signals when they set it.
  connect(sldVol_, &QSlider::valueChanged, &editor, &CueEditor::SetVolumePosition);

  lstPI_ = OnePointList(frame, "lstPI", QRect(2175, 210, 1215, 270));
  lstPO_ = OnePointList(frame, "lstPO", QRect(2175, 2850, 1215, 270));
  connect(lstPI_, &QListWidget::itemDoubleClicked, &editor, &CueEditor::GoToPunchIn);
  connect(lstPO_, &QListWidget::itemDoubleClicked, &editor, &CueEditor::GoToPunchOut);

  lvCP_ = new QTreeWidget(frame);
  lvCP_->setObjectName("lvCP");
  lvCP_->setHeaderLabels({"Time"});
  lvCP_->setRootIsDecorated(false);
  lvCP_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  PlaceInTwips(lvCP_, QRect(2160, 480, 1245, 2370));
  // Turns the tree's selection into a row index for the editor, or -1 when nothing is selected.
  connect(lvCP_, &QTreeWidget::itemSelectionChanged, &editor, [this, &editor] {
    const QList<QTreeWidgetItem*> selected = lvCP_->selectedItems();
    editor.SelectCue(selected.isEmpty() ? -1 : lvCP_->indexOfTopLevelItem(selected.first()));
  });
  connect(lvCP_, &QTreeWidget::itemDoubleClicked, &editor, &CueEditor::GoToSelectedCue);
}

void frmProperties::Fill() {
  const SongTexts& texts = logic_->OpenedTexts();
  txtTitle_->setText(texts.title);
  cmbArtist_->setEditText(texts.artist);
  cmbAlbum_->setEditText(texts.album);
  cmbGender_->setEditText(texts.genre);
  txtYear_->setText(texts.year);
  txtBPM_->setText(texts.bpm);
  txtComments_->setPlainText(texts.comments);
  // When the song is not found, the loudness label stays empty.
  if (const SongRecord* song = context_.songs.Find(logic_->SongIndex())) {
    lblLoudness_->setText(LoudnessText(*song));
  }
  // Blocked so that setting the starting position is not sent back to the editor as a user move.
  const QSignalBlocker quiet(sldVol_);
  sldVol_->setValue(logic_->Editor().Points().volumePosition);
}

SongTexts frmProperties::Texts() const {
  return {txtTitle_->text(),          cmbArtist_->currentText(), cmbAlbum_->currentText(),
          cmbGender_->currentText(),  txtYear_->text(),          txtBPM_->text(),
          txtComments_->toPlainText()};
}

void frmProperties::ShowEditor() {
  const CueEditor& editor = logic_->Editor();
  lblTimer_->setText(editor.TimerText());
  // 8 points when the editor reports an error, 18 points otherwise.
  lblTimer_->setFont(ConsoleFont(editor.HasError() ? 8 : 18, true));
  QPalette palette = lblTimer_->palette();
  palette.setColor(QPalette::Window, kTimerBackground);
  // Black text once the editor is ready; consolecolours::Lit until then.
  palette.setColor(QPalette::WindowText, editor.IsReady() ? Qt::black : consolecolours::Lit);
  lblTimer_->setPalette(palette);
  tbPlay_->setIcon(style()->standardIcon(editor.PlayShowsPause() ? QStyle::SP_MediaPause
                                                                 : QStyle::SP_MediaPlay));
  lstPI_->item(0)->setText(editor.Points().punchIn);
  lstPO_->item(0)->setText(editor.Points().punchOut);
  // Setting text in a box the user is typing in would move the cursor. Typing reaches the editor
  // and comes back through changed, so the text is written only when it differs.
  if (txtCueDescription_->text() != editor.Description()) {
    txtCueDescription_->setText(editor.Description());
  }
  // The same guard as for the description box: the slider is only moved when it differs from the
  // editor, and with its signals blocked.
  if (sldVol_->value() != editor.Points().volumePosition) {
    const QSignalBlocker quiet(sldVol_);
    sldVol_->setValue(editor.Points().volumePosition);
  }
  ShowCues();
}

// Rows are reused, not rebuilt. With 5 rows and 3 cues, rows 4 and 3 are deleted and rows 0 to 2
// get new text. With 3 rows and 5 cues, two rows are added.
void frmProperties::ShowCues() {
  // Blocked so that clearing and setting the selection below does not fire itemSelectionChanged
  // back into SelectCue.
  const QSignalBlocker quiet(lvCP_);
  const std::vector<CueEntry>& cues = logic_->Editor().Points().cues;
  while (lvCP_->topLevelItemCount() > static_cast<int>(cues.size())) {
    delete lvCP_->takeTopLevelItem(lvCP_->topLevelItemCount() - 1);
  }
  for (int entry = 0; entry < static_cast<int>(cues.size()); ++entry) {
    QTreeWidgetItem* item = lvCP_->topLevelItem(entry);
    if (!item) {
      item = new QTreeWidgetItem(lvCP_);
    }
    item->setText(0, cues[static_cast<size_t>(entry)].time);
    item->setToolTip(0, cues[static_cast<size_t>(entry)].description);
  }
  const int selected = logic_->Editor().SelectedCue();
  lvCP_->clearSelection();
  if (selected >= 0) {
    QTreeWidgetItem* item = lvCP_->topLevelItem(selected);
    item->setSelected(true);
    lvCP_->setCurrentItem(item);
    lvCP_->scrollToItem(item);
  }
}

void frmProperties::accept() {
  // Saves what is typed in the boxes now, not what Fill loaded.
  const FileSaveResult result = logic_->Save(Texts());
  if (!result.saved) {
    messages_.Show("Korvel",
                   QStringLiteral("The song's properties could not be saved.\n%1\nNothing was "
                                  "changed; the dialog stays open.")
                       .arg(result.error),
                   UserMessages::Icon::Warning);
    // On failure the dialog stays open and keeps everything typed, so the user can try again or
    // cancel.
    return;
  }
  QDialog::accept();
}

void frmProperties::OpenTempoMeter() {
  // The meter opens over this dialog. Its applied text only fills the BPM box; nothing is stored
  // until OK saves.
  frmBPM* meter =
      frmBPM::Open(context_, logic_->SongIndex(), TempoOrigin::Properties, clock_, this);
  connect(meter, &frmBPM::applied, txtBPM_, &QLineEdit::setText);
}

// Walks from the focused widget up through its parents, stopping at the dialog. Any line edit,
// text edit or combo box on the way counts, which also covers the line edit inside an editable
// combo. A null focus gives false.
bool frmProperties::TakesTyping(const QWidget* focused) const {
  for (const QWidget* widget = focused; widget && widget != this; widget = widget->parentWidget()) {
    if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QTextEdit*>(widget) ||
        qobject_cast<const QComboBox*>(widget)) {
      return true;
    }
  }
  return false;
}

// Handles only "."; returning true means the key was used and must not reach the control.
bool frmProperties::ListKey(QObject* watched, const QString& text) {
  if (text != QLatin1String(".")) {
    return false;
  }
  CueEditor& editor = logic_->Editor();
  if (watched == lstPI_) {
    editor.ClearPunchIn();
  } else if (watched == lstPO_) {
    editor.ClearPunchOut();
  } else if (watched == lvCP_ || watched == lvCP_->viewport()) {
    editor.RemoveSelectedCue();
  } else {
    return false;
  }
  return true;
}

// Order: non-key events go to the base class, then a focused text-taking control gets the key
// untouched, then "." in the lists, then the editor's key map. A key the map does not know goes on
// to the control as usual.
bool frmProperties::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) {
    return QDialog::eventFilter(watched, event);
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (TakesTyping(focusWidget())) {
    return false;
  }
  if (ListKey(watched, key->text())) {
    return true;
  }
  const CueEditor::KeyAction action = CueEditor::ActionForKey(key->key(), key->modifiers());
  if (action == CueEditor::KeyAction::None) {
    return false;
  }
  logic_->Editor().DoKeyAction(action);
  return true;
}
