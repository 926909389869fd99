// Vistrel - picture viewer and organiser.
#pragma once

#include <QList>
#include <QRect>
#include <QSize>

namespace vistrel {

// Where a window goes, given the geometry it wants (a stored placement or its default) and the
// available areas of the screens, the primary one first. It is made no larger than the screen
// it lands on, and moved to lie wholly on that screen; a placement that lies outside every
// screen (a monitor that was unplugged) is centred on the primary screen. With no screens
// known the wanted geometry stands.
QRect PlaceOnScreens(const QRect& wanted, const QList<QRect>& available);

// The smallest width a window may be made, within the available width of its screen.
int MinimumWidthOnScreen(int wanted, const QRect& available);

}  // namespace vistrel
