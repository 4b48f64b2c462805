#pragma once

#include "platform/windowshaper.h"

#include <QObject>
#include <QTimer>

#include <vector>

// The console's outline: the two oval deck areas, the top bar and, while they are shown, the
// lower panel and the title banner, as a list of tagged shapes handed to the window shaper.
// Shapes carrying the tag "shaper" are part of the outline.
class WindowOutline : public QObject {
  Q_OBJECT
public:
  static inline const QString kShaperTag = QStringLiteral("shaper");
  static constexpr int kTallPanelTwips = 5205;   // shpMixer2 with the playlist
  static constexpr int kShortPanelTwips = 2370;  // shpMixer2 with the mixer strips
  // What the short panel grows by below the mixer strips to hold the decks' detail waveforms.
  static constexpr int kDetailBandTwips = 1275;
  static constexpr int kBannerMs = 2000;

  explicit WindowOutline(WindowShaper& shaper, QObject* parent = nullptr);

  const std::vector<TaggedShape>& Shapes() const { return shapes_; }
  const TaggedShape* Shape(const QString& name) const;

  // Applies the shape for "shaper" again.
  void ApplyShape();
  // Opens or closes the lower panel: the panel's three shapes join or leave the outline, tall
  // while the playlist is visible, short (the mixer strips) otherwise.
  void SetLowerPanel(bool open, bool playlistVisible);
  // The decks' detail waveforms are shown in the lower panel: the short panel grows to hold them
  // (the tall one gives them room of its own).
  void SetDetailBand(bool shown);
  // Adds the title banner to the outline and starts tmrCloseBanner, which takes it out again
  // after two seconds; a banner shown again meanwhile gets its full two seconds.
  void ShowBannerShape();
  bool BannerShown() const;
  QTimer& CloseBannerTimer() { return tmrCloseBanner_; }

signals:
  // The outline changed: the window repaints its skin for it.
  void outlineChanged();

private:
  TaggedShape& Find(const QString& name);
  void SetTagged(const QString& name, bool tagged);
  void CloseBanner();
  // shpMixer2 at the height the panel's contents take.
  void FitPanel();

  WindowShaper& shaper_;
  std::vector<TaggedShape> shapes_;
  bool playlistVisible_ = false;
  bool detailBand_ = false;
  QTimer tmrCloseBanner_;
};
