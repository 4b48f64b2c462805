#pragma once

#include <QWidget>

class CollectionResults;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

// The collection's search, shown in the playlist's place (Ctrl+F): the search field with the
// count of songs found and a button back to the playlist above, the results table below. Typing
// searches at once. In the field, Down or Enter moves to the results and Esc goes back to the
// playlist. In the results, Enter adds the selected song to the playlist, Esc goes back to the
// field, and every other key is the console's (1 and 2 load the selected song onto a deck as
// they load the playlist's). A result dragged out carries its file, as a file manager's does.
class CollectionSearchPanel : public QWidget {
  Q_OBJECT
public:
  CollectionSearchPanel(CollectionResults& results, QWidget* parent = nullptr);

  // Shows the panel with the keyboard in its field, the text selected.
  void OpenSearch();
  // Hides the panel: the playlist shows again.
  void CloseSearch();
  // Whether the key pressed on `target` is the panel's own to handle; the console takes every
  // other one.
  bool TakesKey(const QObject* target, const QKeyEvent& key) const;

signals:
  // Enter on a result.
  void addToPlaylistRequested(const QString& path);
  // The panel hid itself: the keys go back to the console.
  void closed();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void MoveToResults();
  void ShowSelection(int row);

  CollectionResults& results_;
  QLineEdit* txtSearch_;
  QLabel* lblCount_;
  QPushButton* cmdPlaylist_;
  QTableView* lvResults_;
};
