#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <array>
#include <cstdint>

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

// A test scene (colour bars, a grey ramp, fine detail, shapes and a moving ball) seen through a
// camera's settings. The scene is drawn once per frame size; each frame only crops and scales
// it, draws the ball, and runs one pass of a colour matrix and three lookup tables over the
// pixels, so a 640x360 frame costs a few milliseconds.
class SyntheticPicture {
public:
    QImage render(QSize size, int64_t frameNumber, const SyntheticPictureSettings& settings);

private:
    void buildScene(QSize frameSize);
    void buildTables(const SyntheticPictureSettings& settings);
    void applyColour(QImage& image) const;

    QImage m_scene;
    QSize m_sceneFrameSize;
    std::array<std::array<uint8_t, 256>, 3> m_tables{};
    std::array<int, 9> m_matrix{}; // fixed point, 1024 = 1.0
    bool m_identityMatrix = true;
};
