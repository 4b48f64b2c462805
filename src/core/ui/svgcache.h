#pragma once

#include <QRectF>
#include <QString>

class QPainter;

// Draws an SVG resource into a rectangle, at the painter's resolution. Each resource is rendered
// once per size in device pixels and the picture kept for the run, so a repaint is a copy; a
// missing resource draws nothing.
void DrawSvg(QPainter& painter, const QString& svgPath, const QRectF& target);
