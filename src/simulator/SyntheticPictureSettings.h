#pragma once

#include <QString>

// How the synthetic picture is to look: each field is neutral at its default.
struct SyntheticPictureSettings {
    double brightness = 0.0; // added level, -1 .. 1 of full scale
    double contrast = 1.0;   // slope around mid grey
    double saturation = 1.0; // 0 = grey
    double hueDegrees = 0.0;
    double level = 1.0;      // overall light: gain and exposure time
    double gamma = 1.0;
    double warmth = 0.0;     // -1 (blue) .. 1 (orange): the white-balance setting against the light
    double zoom = 1.0;       // 1 = widest view
    double panX = 0.0;       // -1 .. 1 across the room
    double panY = 0.0;       // -1 .. 1, positive looks up
    double blur = 0.0;       // 0 = in focus .. 1 = far out of focus
    QString label;           // drawn on the picture when fonts are available
};
