/*
 * Reports the screen geometries and the primary screen index, taken either from the live
 * QGuiApplication screen list or from a layout that SetLayout stores in file-level globals. That
 * override lasts until ResetLayout is called, and ScreenAt and Union both build on Geometries.
 */
#include "UI/Area/AreaScreens.h"

#include <QGuiApplication>
#include <QScreen>

namespace Zolvex {
namespace Pindrel {
namespace AreaScreens {

namespace {

bool g_override = false;
QVector<QRect> g_screens;
int g_primary = 0;

} // namespace

QVector<QRect> Geometries()
{
    if (g_override)
        return g_screens;
    QVector<QRect> result;
    for (QScreen* screen : QGuiApplication::screens())
        result.append(screen->geometry());
    return result;
}

int Primary()
{
    if (g_override)
        return g_primary;
    const QList<QScreen*> screens = QGuiApplication::screens();
    const int index = screens.indexOf(QGuiApplication::primaryScreen());
    // If the primary screen is not in the list, index 0 is reported.
    return index < 0 ? 0 : index;
}

int ScreenAt(const QPoint& point)
{
    const QVector<QRect> screens = Geometries();
    for (int i = 0; i < screens.size(); ++i)
        if (screens[i].contains(point))
            return i;
    // The first screen in index order that holds the point wins when screens overlap.
    return -1;
}

QRegion Union()
{
    QRegion region;
    for (const QRect& r : Geometries())
        region += r;
    return region;
}

void SetLayout(const QVector<QRect>& screens, int primary)
{
    // The primary index is stored as given and is not checked against the screens vector.
    g_override = true;
    g_screens = screens;
    g_primary = primary;
}

void ResetLayout()
{
    g_override = false;
    g_screens.clear();
    g_primary = 0;
}

} // namespace AreaScreens
} // namespace Pindrel
} // namespace Zolvex
