#pragma once

#include "properties/songcontext.h"

#include <QDialog>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTextEdit;
class QToolButton;
class QTreeWidget;
class ServerPlayer;
class SongProperties;
class TimeOfDay;
class UserMessages;
struct SongTexts;

// frmProperties: the song properties dialog, a view of SongProperties. It shows the song's
// texts in its boxes and the cue point editor ("SetPoints") with its preview player; OK saves
// through the logic and closes, Cancel (or Esc) closes without saving. A save that fails is
// told to the user and leaves the dialog open with everything typed.
//
// The dialog's keys (Q/A, W/S, E/D, X, Z, see CueEditor::ActionForKey) reach the editor before
// the focused control, except while a text or combo box has the focus, so typing is never taken
// as a command. "." in the punch lists resets the point, in the cue list removes the entry.
class frmProperties : public QDialog {
  Q_OBJECT
public:
  // preview: the dialog's own player (null: none could be made). clock: what the tempo meter
  // behind "|" measures taps with. messages: where a failed save is told.
  frmProperties(SongContext context, int songIndex, std::unique_ptr<ServerPlayer> preview,
                const TimeOfDay& clock, UserMessages& messages, QWidget* parent = nullptr);
  ~frmProperties() override;

  // Shows a new dialog modally over parent and hands the song to the preview once it shows; the
  // dialog deletes itself when closed.
  static frmProperties* Open(SongContext context, int songIndex,
                             std::unique_ptr<ServerPlayer> preview, const TimeOfDay& clock,
                             UserMessages& messages, QWidget* parent);

  SongProperties& Logic() { return *logic_; }
  // The boxes as typed.
  SongTexts Texts() const;

public slots:
  void accept() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void BuildFields();
  void BuildPoints();
  void Fill();
  void ShowEditor();
  void ShowCues();
  void OpenTempoMeter();
  bool TakesTyping(const QWidget* focused) const;
  bool ListKey(QObject* watched, const QString& text);

  std::unique_ptr<SongProperties> logic_;
  const TimeOfDay& clock_;
  UserMessages& messages_;
  SongContext context_;

  QLineEdit* txtTitle_ = nullptr;
  QComboBox* cmbArtist_ = nullptr;
  QComboBox* cmbAlbum_ = nullptr;
  QComboBox* cmbGender_ = nullptr;
  QLineEdit* txtYear_ = nullptr;
  QLineEdit* txtBPM_ = nullptr;
  QPushButton* cmdCalcBPM_ = nullptr;
  QTextEdit* txtComments_ = nullptr;
  QLabel* lblTimer_ = nullptr;
  QLabel* lblLoudness_ = nullptr;  // what the analysis found: loudness and true peak
  QToolButton* tbPlay_ = nullptr;
  QLineEdit* txtCueDescription_ = nullptr;
  QSlider* sldVol_ = nullptr;
  QListWidget* lstPI_ = nullptr;
  QListWidget* lstPO_ = nullptr;
  QTreeWidget* lvCP_ = nullptr;
  QPushButton* cmdOK_ = nullptr;
  QPushButton* cmdCancel_ = nullptr;
};
