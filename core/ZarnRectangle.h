// An axis-aligned rectangle: a corner (x, y) and a size (w, h). Carries video
// modes (only w and h) and screen-entity drag limits. A plain aggregate with
// no constructor of its own; every field starts at zero.
#pragma once

#include "ZarnGlobals.h"

namespace Zarnock {

class Rectangle {
public:
    void setRect(Number newX, Number newY, Number newW, Number newH)
    {
        this->x = newX;
        this->y = newY;
        this->w = newW;
        this->h = newH;
    }

    Number x = 0;
    Number y = 0;
    Number w = 0;
    Number h = 0;
};

}  // namespace Zarnock
