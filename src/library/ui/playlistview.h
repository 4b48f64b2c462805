#pragma once

#include "library/playlistdisplay.h"

#include <QPointer>
#include <QTimer>
#include <QTreeView>

#include <functional>
#include <vector>

class QFileDialog;
class QMimeData;
class SongLibrary;
class UserMessages;

// lvPlayList: the playlist in the main window's lower panel, in report view with the columns
// Title, Artist, Album, Genre and BPM. A header click sorts; the right button selects the row
// under the pointer and asks for the playlist menu; file lists dropped from any file manager are
// added; a row dragged within the list moves to the row it is dropped on. The list never keeps
// the keyboard focus: the main window's keys must go on working while the DJ uses it.
//
// The selected row is the playlist model's: a click selects it there, and a row the model
// selects (a deck's load, the keys) is selected here and scrolled into view.
class PlaylistView : public QTreeView, public PlaylistDisplay {
  Q_OBJECT
public:
  // Asks for the name of a playlist file to save; empty when the user cancels.
  using SaveFileChooser = std::function<QString(QWidget* parent)>;

  // messages: where the library's notices and save failures are shown.
  PlaylistView(SongLibrary& library, UserMessages& messages, QWidget* parent = nullptr);
  ~PlaylistView() override;

  // The widget that takes the keyboard focus whenever the list receives it (imgFocus).
  void SetFocusTarget(QWidget* target) { focusTarget_ = target; }
  void SetSaveFileChooser(SaveFileChooser chooser) { chooseSaveFile_ = std::move(chooser); }

  void FitColumns() override;
  // Measures kFitSliceRows rows at a time, the rows resizeColumnToContents would measure, and
  // fits the columns once all are measured. A fit asked for meanwhile starts it over, or ends
  // it when it is a whole fit.
  void FitColumnsBySlices() override;
  static constexpr int kFitSliceRows = 48;
  // A fit by slices has rows left to measure.
  bool IsFittingColumns() const { return fitSliceTimer_.isActive(); }

  // The playlist menu's entries.
  void SavePlaylistFile();
  void ClearRows();
  void RemoveSelectedRow();
  void RequestProperties();

  // A drag of the selected row out of the list: its data carry the row's key as plain text, and
  // the row is remembered as the dragged row until EndRowDrag. Null when no row is selected.
  QMimeData* BeginRowDrag();
  void EndRowDrag() { draggedKey_.clear(); }

signals:
  // The right button went down on the list: the playlist menu opens here.
  void menuRequested(const QPoint& globalPosition);
  // "&Properties" with a row selected.
  void propertiesRequested(const QString& key);

protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyboardSearch(const QString& search) override;
  void mousePressEvent(QMouseEvent* event) override;
  void startDrag(Qt::DropActions supportedActions) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  // Selects the row under the position in the model, when there is one; the list follows.
  void SelectRowAt(const QPoint& position);
  // The model's selection, shown: selected here and scrolled into view, or none.
  void ShowSelection(const QString& key);
  // The list's selection (a click), given to the model.
  void TakeSelection();
  bool TakesDrop(const QMimeData* mime) const;
  void MoveDraggedRowBefore(int row);
  void TellUser(const QString& text, bool warning);
  // Measures the next slice of rows of a fit by slices; the last one fits the columns.
  void FitNextSlice();

  SongLibrary& library_;
  UserMessages& messages_;
  QPointer<QWidget> focusTarget_;
  SaveFileChooser chooseSaveFile_;
  QString draggedKey_;
  // A fit by slices: the next row to measure and each column's widest cell so far.
  QTimer fitSliceTimer_;
  int fitRow_ = 0;
  std::vector<int> fitWidths_;
};

// Sets a file dialog up as dlgSave: "Save Play List", PlayList (*.pls), asking before an
// existing file is replaced, adding no extension to a name typed without one.
void ConfigureSaveDialog(QFileDialog& dialog);
