/*
 * Shows one deck's area of the console as a widget of its own, placed from the deck's row of a
 * twip table: song lines, tempo, status word, mute, lamps, time digits, time bar, mark strip,
 * level lines, the time-mode box and three transport buttons. Bind links the console controls'
 * per-deck signals, filtered down to this deck, and the Deck's own signals to refresh lambdas,
 * then runs each one once so the view opens on the current state. The user's input goes back out
 * as signals carrying the deck number: time-mode changes and clicks, transport press, release and
 * click, and dropped media. paintEvent draws a built-in released key wherever a transport button
 * has no picture.
 */
#include "core/ui/deckview.h"

#include "core/ui/lamp.h"
#include "core/ui/levellines.h"
#include "core/ui/markstrip.h"
#include "core/ui/picturebutton.h"
#include "core/ui/svgcache.h"
#include "core/ui/timebar.h"
#include "core/ui/timedigits.h"
#include "widgets/consolecolours.h"
#include "widgets/twips.h"

#include <QCheckBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QPaintEvent>
#include <QPainter>
#include <QUrl>

#include <optional>

namespace {

// Places in the window's twips, deck A then deck B.
struct DeckPlaces {
  // area is in window twips; every other rectangle is also in window twips and is placed inside
  // area by PlaceInWindowTwips.
  QRect area, song, artist, gen, bpm, busy, mute, cue, playing, time, bar, marks, timeMode, levels;
  QRect transport[3];
};
// Deck A's level box spans y 1650 to 2250 (2220 - 570 plus a height of 600); deck B's starts at
// 1665.
const DeckPlaces kPlaces[kDeckCount] = {
    {QRect(735, 525, 4995, 2925),
     QRect(930, 705, 3960, 285),
     QRect(930, 945, 3960, 240),
     QRect(930, 1185, 3960, 240),
     QRect(1605, 1695, 735, 300),
     QRect(1005, 1695, 570, 165),
     QRect(1005, 1845, 570, 165),
     QRect(5310, 930, 210, 285),
     QRect(5310, 1170, 210, 285),
     QRect(2340, 1455, 2550, 675),
     QRect(1155, 2130, 3855, 180),
     QRect(1155, 2063, 3855, 300),
     QRect(1005, 2115, 180, 210),
     // Level line i at y = 2220 - 60 * i, from x 5130 to 5505.
     QRect(5130, 2220 - 570, 375, 600),
     {QRect(735, 2820, 600, 600), QRect(1350, 2820, 600, 600), QRect(2010, 2820, 600, 600)}},
    {QRect(5730, 525, 5070, 2925),
     QRect(5985, 705, 3885, 285),
     QRect(5985, 945, 3960, 240),
     QRect(5985, 1185, 3960, 240),
     QRect(6675, 1695, 735, 300),
     QRect(6075, 1695, 570, 165),
     QRect(6075, 1845, 570, 165),
     QRect(10290, 930, 210, 285),
     QRect(10290, 1170, 210, 285),
     QRect(7395, 1455, 2550, 675),
     QRect(6225, 2130, 3855, 180),
     QRect(6225, 2063, 3855, 300),
     QRect(6075, 2115, 180, 210),
     QRect(10185, 2235 - 570, 375, 600),
     {QRect(5730, 2820, 600, 600), QRect(6345, 2820, 600, 600), QRect(6990, 2820, 600, 600)}},
};

// The time-mode box: a click turns remaining (pressed or greyed) into elapsed and elapsed into
// remaining.
class TimeModeBox : public QCheckBox {
public:
  using QCheckBox::QCheckBox;

protected:
  // A click from unchecked goes to pressed, and from pressed or greyed goes to unchecked, so a
  // click never yields greyed; only BoxLook with mode 2 sets it.
  void nextCheckState() override {
    setCheckState(checkState() == Qt::Unchecked ? Qt::Checked : Qt::Unchecked);
  }
};

// The console's time modes and the box's looks: 0 elapsed (up), 1 remaining (pressed),
// 2 remaining (greyed). Qt numbers its check states otherwise (greyed is 1, pressed 2).
Qt::CheckState BoxLook(int timeMode) {
  switch (timeMode) {
    case 1:
      return Qt::Checked;
    case 2:
      return Qt::PartiallyChecked;
    default:
      return Qt::Unchecked;
  }
}

// The inverse of BoxLook: for example, mode 2 gives PartiallyChecked (Qt's 1), which maps back to
// 2.
int TimeModeOf(int checkState) {
  switch (checkState) {
    case Qt::Checked:
      return 1;
    case Qt::PartiallyChecked:
      return 2;
    default:
      return 0;
  }
}

// kNoPicture gives an empty path, which paintEvent treats as a button with no picture; 104 gives
// ":/transport/104.svg".
QString TransportSvg(int resourceNumber) {
  return resourceNumber == ConsoleControls::kNoPicture
             ? QString()
             : QStringLiteral(":/transport/%1.svg").arg(resourceNumber);
}

// palette() returns a copy, so the changed palette has to be set back on the widget.
void ColourText(QWidget* text, const QColor& colour) {
  QPalette palette = text->palette();
  palette.setColor(QPalette::WindowText, colour);
  text->setPalette(palette);
}

}  // namespace

// Build has to run before Bind, because Bind's first refreshes write into the widgets that Build
// creates.
DeckView::DeckView(const Deck& deck, ConsoleControls& controls, QWidget* parent)
    : QWidget(parent), deck_(deck.Number()), controls_(controls) {
  setObjectName(QStringLiteral("imgPlayer1_%1").arg(deck_));
  setAcceptDrops(true);
  Place(this, kPlaces[deck_].area);
  Build();
  Bind(deck);
}

// Only the view itself is placed directly in the window; its children are placed relative to the
// deck's area.
void DeckView::Place(QWidget* widget, const QRect& twips) {
  if (widget == this) {
    PlaceInTwips(this, twips);
  } else {
    PlaceInWindowTwips(widget, kPlaces[deck_].area, twips);
  }
}

QLabel* DeckView::Label(const char* name, const QRect& twips, qreal pointSize, bool bold) {
  auto* text = new QLabel(this);
  text->setObjectName(name);
  // Titles, artists, folders and error texts come from files and players: never rich text.
  text->setTextFormat(Qt::PlainText);
  text->setFont(consolecolours::ConsoleFont(pointSize, bold));
  ColourText(text, consolecolours::Lit);
  Place(text, twips);
  return text;
}

void DeckView::Build() {
  const DeckPlaces& at = kPlaces[deck_];
  // The mark strip lies under the bar, so its marks show above and below it.
  picCuePoints_ = new MarkStrip(this);
  picCuePoints_->setObjectName("picCuePoints");
  Place(picCuePoints_, at.marks);
  picTime_ = new TimeBar(this);
  picTime_->setObjectName("picTime");
  Place(picTime_, at.bar);

  // Each label is given its name, its place, its point size and whether it is bold; all of them
  // start out in the lit colour.
  lblSong_ = Label("lblSong", at.song, 12, true);
  lblArtist_ = Label("lblArtist", at.artist, 9.75, false);
  lblGen_ = Label("lblGen", at.gen, 9.75, false);
  lblBPM_ = Label("lblBPM", at.bpm, 12, true);
  lblBusy_ = Label("lblBusy", at.busy, 8.25, false);
  ColourText(lblBusy_, consolecolours::Unlit);  // the status word is never lit
  lblMute_ = Label("lblMute", at.mute, 8.25, false);
  // The word stays fixed; refreshStatus lights it or greys it from the mute lamp.
  lblMute_->setText("MUTE");
  lblTime_ = new TimeDigits(this);
  lblTime_->setObjectName("lblTime");
  // The digits take the narrow cut of the face so that "00:00:00" fits its box.
  QFont digits = consolecolours::ConsoleFont(27.75, true);
  digits.setStretch(QFont::SemiCondensed);
  lblTime_->setFont(digits);
  ColourText(lblTime_, consolecolours::Lit);
  Place(lblTime_, at.time);

  shpCue_ = new Lamp("Q", this);
  shpCue_->setObjectName("shpCue");
  Place(shpCue_, at.cue);
  shpPlaying_ = new Lamp("P", this);
  shpPlaying_->setObjectName("shpPlaying");
  Place(shpPlaying_, at.playing);

  chkTimeMode_ = new TimeModeBox(this);
  chkTimeMode_->setObjectName("chkTimeMode");
  chkTimeMode_->setTristate(true);
  // With no focus policy, clicking the box does not take the keyboard focus.
  chkTimeMode_->setFocusPolicy(Qt::NoFocus);
  chkTimeMode_->setToolTip("Elapsed / Remaining");
  Place(chkTimeMode_, at.timeMode);

  levelLines_ = new LevelLines(this);
  levelLines_->setObjectName("lnVol");
  Place(levelLines_, at.levels);

  // The loop index is also read as ConsoleControls::TransportImage, so index 0, 1 and 2 must match
  // ImgCue, ImgPlay and ImgBack.
  static const char* const kTransportNames[3] = {"imgCue1", "imgPlay1", "imgBack1"};
  for (int image = 0; image < 3; ++image) {
    transport_[image] = new PictureButton(this);
    transport_[image]->setObjectName(kTransportNames[image]);
    Place(transport_[image], at.transport[image]);
  }
  // Deck A's first transport button is titled Cue and deck B's Stop.
  transport_[ConsoleControls::ImgCue]->setToolTip(deck_ == 0 ? "Cue" : "Stop");
  transport_[ConsoleControls::ImgPlay]->setToolTip("Play/Pause");
  transport_[ConsoleControls::ImgBack]->setToolTip("Back");
}

void DeckView::Bind(const Deck& deck) {
  const auto refreshLines = [this] {
    lblSong_->setText(controls_.SongLine(deck_));
    lblArtist_->setText(controls_.ArtistLine(deck_));
    lblGen_->setText(controls_.ThirdLine(deck_));
  };
  const auto refreshStatus = [this] {
    lblBusy_->setText(controls_.StatusWord(deck_));
    lblBPM_->setText(controls_.TempoText(deck_));
    ColourText(lblMute_, controls_.MuteLamp(deck_) ? consolecolours::Lit : consolecolours::Unlit);
  };
  const auto refreshLamps = [this] {
    shpCue_->SetLit(controls_.CueLamp(deck_));
    shpPlaying_->SetLit(controls_.PlayLamp(deck_));
  };
  // Captures the Deck by reference, so the Deck must outlive this view's connections.
  const auto refreshTimeMode = [this, &deck] {
    chkTimeMode_->setCheckState(BoxLook(deck.TimeMode()));
  };
  // update() repaints the view, so paintEvent can draw or drop a moulded key when a picture is
  // emptied or set.
  const auto refreshPictures = [this] {
    for (int image = 0; image < 3; ++image) {
      transport_[image]->SetPicture(TransportSvg(
          controls_.TransportPicture(deck_, static_cast<ConsoleControls::TransportImage>(image))));
    }
    update();
  };
  // Both decks' views receive every console signal; the wrapper runs the refresh only when the
  // signal's deck number is this view's.
  const auto forThisDeck = [this](auto refresh) {
    return [this, refresh](int changedDeck) {
      if (changedDeck == deck_) {
        refresh();
      }
    };
  };
  connect(&controls_, &ConsoleControls::deckLinesChanged, this, forThisDeck(refreshLines));
  connect(&controls_, &ConsoleControls::statusChanged, this, forThisDeck(refreshStatus));
  connect(&controls_, &ConsoleControls::lampsChanged, this, forThisDeck(refreshLamps));
  // Deck signals concern only this deck, so they need no filter.
  connect(&deck, &Deck::timeModeChanged, this, refreshTimeMode);
  connect(&controls_, &ConsoleControls::transportPictureChanged, this,
          forThisDeck(refreshPictures));
  connect(&controls_, &ConsoleControls::timeTextChanged, this,
          forThisDeck([this] { lblTime_->SetText(controls_.TimeText(deck_)); }));
  // The fill follows the song's length as the player measures it, and so do the ticks.
  connect(&controls_, &ConsoleControls::timeBarChanged, this, forThisDeck([this, &deck] {
    // The song's length is set before the fill, so the ticks and the fill use the same length.
    picTime_->SetSongSeconds(deck.DeckDuration);
    picTime_->SetFill(controls_.TimeBar(deck_));
  }));
  connect(&controls_, &ConsoleControls::waveformChanged, this,
          forThisDeck([this] { picTime_->SetWaveform(controls_.Waveform(deck_)); }));
  connect(&deck, &Deck::gridChanged, this, [this, &deck] { picTime_->SetGrid(deck.DeckGrid()); });
  connect(&controls_, &ConsoleControls::marksChanged, this,
          forThisDeck([this] { picCuePoints_->SetMarks(controls_.Marks(deck_)); }));
  connect(&controls_, &ConsoleControls::levelLinesChanged, this,
          forThisDeck([this] { levelLines_->SetLitLines(controls_.LitLevelLines(deck_)); }));

  // The box's three states are the three time modes: no state it reports is refused.
  connect(chkTimeMode_, &QCheckBox::stateChanged, this,
          [this](int state) { emit controlMoved(deck_, Control::TimeMode, TimeModeOf(state)); });
  // Unlike stateChanged, clicked fires only when the user clicks, not when refreshTimeMode sets
  // the state.
  connect(chkTimeMode_, &QCheckBox::clicked, this, [this] { emit timeModeClicked(deck_); });
  // Each button reports press, release and click separately with its image index, so a handler can
  // act on holding as well as on clicking.
  for (int image = 0; image < 3; ++image) {
    PictureButton* button = transport_[image];
    connect(button, &PictureButton::pressed, this,
            [this, image] { emit transportPressed(deck_, image); });
    connect(button, &PictureButton::released, this,
            [this, image] { emit transportReleased(deck_, image); });
    connect(button, &PictureButton::clicked, this,
            [this, image] { emit transportClicked(deck_, image); });
  }

  // Runs each refresh once so the view shows the current state before any signal arrives; the time
  // text, bar background and level lines are set directly.
  refreshLines();
  refreshStatus();
  refreshLamps();
  refreshTimeMode();
  refreshPictures();
  lblTime_->SetText(controls_.TimeText(deck_));
  picTime_->SetBackground(consolecolours::Unlit);
  levelLines_->SetLitLines(controls_.LitLevelLines(deck_));
}

// Paints nothing of its own except the moulded keys; the child widgets draw themselves.
void DeckView::paintEvent(QPaintEvent* event) {
  // The console has its transport keys moulded in: a picture that has not been given one yet
  // (deck A's until their first press) shows the released key printed on the deck.
  // Most repaints are the time digits' and touch no key: they open no painter here.
  static const int kReleased[3] = {102, 104, 106};
  // The painter is opened only when a key has to be drawn, and at most once per paint.
  std::optional<QPainter> painter;
  for (int image = 0; image < 3; ++image) {
    // Draws a key only for a button with no picture that lies inside the region being repainted.
    if (transport_[image]->Picture().isEmpty() &&
        event->region().intersects(transport_[image]->geometry())) {
      if (!painter) {
        painter.emplace(this);
      }
      DrawSvg(*painter, TransportSvg(kReleased[image]), transport_[image]->geometry());
    }
  }
}

// Only URLs or text are accepted; any other drag is left unaccepted and can't be dropped here.
void DeckView::dragEnterEvent(QDragEnterEvent* event) {
  const QMimeData* mime = event->mimeData();
  if (mime->hasUrls() || mime->hasText()) {
    event->acceptProposedAction();
  }
}

// Only local-file URLs become paths, for example two dropped files give two paths and no text;
// text is passed on only when there are no paths.
void DeckView::dropEvent(QDropEvent* event) {
  const QMimeData* mime = event->mimeData();
  QStringList paths;
  for (const QUrl& url : mime->urls()) {
    if (url.isLocalFile()) {
      paths.append(url.toLocalFile());
    }
  }
  // With neither a path nor text there is nothing to hand on, and the drop is left unaccepted.
  if (paths.isEmpty() && !mime->hasText()) {
    return;
  }
  emit mediaDropped(deck_, paths, paths.isEmpty() ? mime->text() : QString(), event->modifiers());
  event->acceptProposedAction();
}
