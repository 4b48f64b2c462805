#pragma once

#include <QRect>
#include <QString>

#include <vector>

// One shape laid out on a window, in twips from the window's top-left corner. A window's
// outline is made of the shapes that carry a given tag.
struct TaggedShape {
  enum Kind { Rectangle, RoundedRectangle, Oval };
  QString name;
  QRect twips;
  Kind kind = Rectangle;
  QString tag;
};

// Gives a window the outline of its tagged shapes: the visible (and clickable) area becomes the
// union of the shapes whose tag equals the given tag; everything else is hidden and lets clicks
// through to what lies behind.
class WindowShaper {
public:
  virtual ~WindowShaper() = default;
  virtual void ApplyShape(const std::vector<TaggedShape>& shapes, const QString& tag) = 0;
};
