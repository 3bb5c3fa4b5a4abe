// The click-ring animation: 60 rings of pixel offsets from the click.
#pragma once

#include <QPoint>

#include <vector>

namespace Zolvex {
namespace Pindrel {

typedef std::vector<std::vector<QPoint>> CircleFrames;

// Fills the table once; later calls do nothing. Rings 0 to 49 grow from a
// radius of 6.48 to 30 pixels, rings 50 to 59 repeat the largest.
void FillCircleCoordFrames();
// Empty until filled; unchanged afterwards, so readers need no lock.
const CircleFrames& CircleCoordFrames();

} // namespace Pindrel
} // namespace Zolvex
