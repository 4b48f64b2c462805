#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Draws an SVG resource into a rectangle, at the painter's resolution. Each resource is parsed
// once and kept for the run; a missing resource draws nothing.
void DrawSvg(QPainter& painter, const QString& svgPath, const QRectF& target);
